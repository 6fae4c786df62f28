// Playback device: lifecycle, properties and playback control.
#include "playback/playback_device.h"

#include "pipeline/log.h"

#include <chrono>

namespace qor::PlayBack {

namespace {
// Factor of each speed step; step 3 is the recorded rate.
constexpr std::uint8_t kSpeedFactor[7] = {4, 3, 2, 1, 2, 3, 4};
// The index into kSpeedFactor where the factor is 1. speed_step stays between 0 and 6 around it:
// steps above it multiply the recorded rate, and steps below it divide it.
constexpr std::uint8_t kNormalStep = 3;
constexpr std::uint16_t kMinRate = 1000;   // 10.00 frame/s
constexpr std::uint16_t kMaxRate = 12000;  // 120.00 frame/s

// Uses the steady clock, so changes to the wall clock cannot shift the pacing schedule anchored at
// ref_time.
std::int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Pause and Stop are excluded, so speed changes are refused with InvalidState unless frames are
// flowing.
bool isPlaying(PlayState s) { return s == Play || s == FastPlay || s == SlowPlay; }
}  // namespace

PlayBack::PlayBack(const ConfigParam& param) : target(param.target) {}

PlayBack::~PlayBack() = default;

Result PlayBack::getDeviceList(std::vector<ConnDevice>& list) {
    list = {ConnDevice{0, "PlayBack"}};
    return Success;
}

// Only index 0 exists, matching the single entry that getDeviceList returns.
Result PlayBack::openDevice(unsigned short index) {
    if (index != 0) {
        SORREL_LOG("Invalid Device : %u\n", index);
        return NotAvailable;
    }
    state = Stop;
    rate = 0;
    total = 0;
    current = 0;
    std::error_code ec;
    // A target given in ConfigParam that fails to load is cleared, so startCapture and setPlayTime
    // then report NotAvailable. The error_code overload makes is_directory return false instead of
    // throwing.
    if (!target.empty() && std::filesystem::is_directory(target, ec) && readInfoFile(target) != Success) {
        target.clear();
    }
    return Success;
}

Result PlayBack::closeDevice() {
    closeImgFile();
    return Success;
}

Result PlayBack::startCapture() {
    std::error_code ec;
    // file_count is nonzero only after readInfoFile has accepted a recording with at least one
    // playable file.
    if (target.empty() || !std::filesystem::is_directory(target, ec) || file_count == 0) {
        SORREL_LOG("Target is Not exist\n");
        return NotAvailable;
    }
    requests.clear();  // whatever is left belongs to an earlier run
    file_index = 0;
    frame_index = 0;
    readFailed = false;
    rate = base_rate;
    interval = static_cast<std::int64_t>(base_interval);
    state = Play;
    speed_step = kNormalStep;
    // The reference time for capture's pacing is taken before the file opens.
    ref_time = steadyNowNs();
    // Closes any image file still open from an earlier run before the first file of this run is
    // opened.
    closeImgFile();
    const Result r = openImgFile();
    if (r == Success) {
        requests.sendRequest(ReqMsg::ReqStart);
    }
    return r;
}

// Returns to the recorded rate before Stop, so the status read next reports the base rate. The
// capturing thread learns of the stop only through ReqStop.
Result PlayBack::stopCapture() {
    resetPlaySpeed();
    state = Stop;
    requests.sendRequest(ReqMsg::ReqStop);
    return Success;
}

// Only posts the request. The waiting capture() then returns Canceled.
Result PlayBack::cancel() {
    requests.sendRequest(ReqMsg::ReqCancel);
    return Success;
}

std::uint32_t PlayBack::position() const {
    // file_index and frame_index are advanced by the capturing thread. The position is packing ×
    // file_index + frame_index, computed in 64 bits so the product cannot wrap. For example,
    // packing 100, file 2 and frame 5 give 205. The result is clamped to total.
    const std::uint64_t pos = std::uint64_t{packing} * file_index.load() + frame_index.load();
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(pos, total));
}

Result PlayBack::getExtProperty(unsigned short id, void* value) {
    if (value == nullptr) {
        SORREL_LOG("Invalid Argument(nullptr)\n");
        return NullPointer;
    }
    switch (id) {
    case CMD_PLAY_TARGET:
        *static_cast<std::filesystem::path*>(value) = target;
        return Success;
    case CMD_PLAY_TIME:
        // current is refreshed only here, and the FORWARD and BACKWARD steps count from this
        // stored value.
        current = position();
        *static_cast<PlayTime*>(value) = PlayTime{total, current};
        return Success;
    case CMD_PLAY_STATUS:
        *static_cast<PlayStatus*>(value) = PlayStatus{state.load(), rate.load()};
        return Success;
    default:
        SORREL_LOG("Unknown Property : %u\n", id);
        return Unsupported;
    }
}

Result PlayBack::setExtProperty(unsigned short id, const CamState& camState, const void* value) {
    // Only these four ids read `value`, so pause, fast and slow accept a null pointer.
    const bool needsValue = id == CMD_PLAY_TARGET || id == CMD_PLAY_TIME || id == CMD_PLAY_FORWARD ||
                            id == CMD_PLAY_BACKWARD;
    if (needsValue && value == nullptr) {
        SORREL_LOG("Invalid Argument(nullptr)\n");
        return NullPointer;
    }
    switch (id) {
    case CMD_PLAY_TARGET:
        return setTargetDirectory(*static_cast<const std::filesystem::path*>(value), camState);
    case CMD_PLAY_TIME:
        return setPlayTime(*static_cast<const PlayTime*>(value));
    case CMD_PLAY_PAUSE:
        return setPause();
    case CMD_PLAY_FAST:
        return setFast();
    case CMD_PLAY_SLOW:
        return setSlow();
    case CMD_PLAY_FORWARD: {
        // The sum is taken in 64 bits so it cannot wrap. For example, total 500, current 450 and a
        // step of 100 give 550, which is clamped to 499. With total 0 the result is 0, and
        // setPlayTime then rejects it as OutOfRange.
        const std::uint64_t to = std::uint64_t{current} + *static_cast<const std::uint32_t*>(value);
        PlayTime t{total, static_cast<std::uint32_t>(to)};
        if (to >= total) {
            t.current = total > 0 ? total - 1 : 0;
        }
        return setPlayTime(t);
    }
    case CMD_PLAY_BACKWARD: {
        const std::uint32_t n = *static_cast<const std::uint32_t*>(value);
        // The step back is clamped at the first frame. For example, current 10 and n 25 give 0.
        return setPlayTime(PlayTime{total, n > current ? 0 : current - n});
    }
    default:
        SORREL_LOG("Unknown Property : %u\n", id);
        return Unsupported;
    }
}

void PlayBack::resetPlaySpeed() {
    rate = base_rate;
    interval = static_cast<std::int64_t>(base_interval);
    speed_step = kNormalStep;
}

Result PlayBack::changePlaySpeed(bool faster) {
    const int step = speed_step + (faster ? 1 : -1);
    if (step < 0 || step > 6) {
        return OutOfRange;
    }
    // Rates are computed in 32 bits so that base_rate × 4 cannot overflow 16 bits. For example,
    // base_rate 3000 at step 4 (factor 2) gives 6000. At step 0 (factor 4) it gives 750, which is
    // below kMinRate, so the call is refused and rate and step stay unchanged.
    const std::uint32_t k = kSpeedFactor[step];
    std::uint32_t candidate = base_rate;
    if (step > kNormalStep) {
        candidate = base_rate * k;
    } else if (step < kNormalStep) {
        candidate = base_rate / k;
    }
    if (candidate < kMinRate || candidate > kMaxRate) {
        return OutOfRange;
    }
    rate = static_cast<std::uint16_t>(candidate);
    speed_step = static_cast<std::uint8_t>(step);
    // The frame interval scales inversely to the rate. At factor 2, a base_interval of 33333 µs
    // becomes 16666 µs for fast play, or 66666 µs for slow play.
    if (step > kNormalStep) {
        interval = static_cast<std::int64_t>(base_interval / k);
        state = FastPlay;
    } else if (step == kNormalStep) {
        interval = static_cast<std::int64_t>(base_interval);
        state = Play;
    } else {
        interval = static_cast<std::int64_t>(base_interval * k);
        state = SlowPlay;
    }
    return Success;
}

Result PlayBack::setFast() {
    const PlayState s = state;
    // A step of 6 is refused before changePlaySpeed, which would refuse it too. Pause or Stop
    // gives InvalidState.
    if ((s == Play || s == FastPlay) && speed_step == 6) {
        return OutOfRange;
    }
    return isPlaying(s) ? changePlaySpeed(true) : InvalidState;
}

Result PlayBack::setSlow() {
    const PlayState s = state;
    if ((s == Play || s == SlowPlay) && speed_step == 0) {
        return OutOfRange;
    }
    return isPlaying(s) ? changePlaySpeed(false) : InvalidState;
}

// Toggles between playing and Pause, always returning to the recorded rate. In Stop it gives
// InvalidState.
Result PlayBack::setPause() {
    const PlayState s = state;
    if (isPlaying(s)) {
        resetPlaySpeed();
        state = Pause;
        requests.sendRequest(ReqMsg::ReqPause);
        return Success;
    }
    if (s == Pause) {
        resetPlaySpeed();
        state = Play;
        requests.sendRequest(ReqMsg::ReqResume);
        return Success;
    }
    return InvalidState;
}

Result PlayBack::setPlayTime(const PlayTime& t) {
    if (target.empty()) {
        SORREL_LOG("Target directory is not exist\n");
        return NotAvailable;
    }
    if (t.current >= total) {
        SORREL_LOG("Target time is over total time(set:%u, total:%u)\n", t.current, total);
        return OutOfRange;
    }
    if (state == Stop) {
        return InvalidState;
    }
    // seek_target is stored before ReqSeek is posted, so the capturing thread finds the new target
    // when it handles the request.
    seek_target = t.current;
    requests.sendRequest(ReqMsg::ReqSeek);
    return Success;
}

}  // namespace qor::PlayBack
