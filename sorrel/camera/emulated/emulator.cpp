/*
 * Simulates the camera's video function on top of its firmware model. startStream builds a
 * RawStream for the firmware's current configuration and resets the queue. Frames then become due
 * from elapsed time (real-time clock) or from pushFrames (manual clock), counted in waiting up to
 * kQueueDepth, and takeFrame renders the oldest. The mutex guards the script and the queue;
 * firmware queries run outside it, and the listener is called after it is released.
 */
#include "camera/emulated/emulator.h"

#include <algorithm>

namespace qor::emu {

Emulator::Emulator(FirmwareConfig config) : fw(std::move(config)) {}

void Emulator::setModelName(std::string name) {
    std::lock_guard lock(mtx);
    model = std::move(name);
}

void Emulator::setConnected(bool on) {
    std::lock_guard lock(mtx);
    present = on;
}

bool Emulator::connected() const {
    std::lock_guard lock(mtx);
    return present;
}

void Emulator::setClock(Clock c) {
    std::lock_guard lock(mtx);
    clock = c;
}

void Emulator::setFirstFrameNumber(std::uint32_t number) {
    std::lock_guard lock(mtx);
    nextNumber = number;
}

void Emulator::injectGap(unsigned frames) {
    std::lock_guard lock(mtx);
    gap += frames;
}

void Emulator::setTemperature(std::uint16_t value) {
    std::lock_guard lock(mtx);
    temperature = value;
}

void Emulator::setStaticPattern(bool on) {
    std::lock_guard lock(mtx);
    staticPattern = on;
}

void Emulator::setFrameListener(std::function<void()> l) {
    std::lock_guard lock(mtx);
    listener = std::move(l);
}

void Emulator::pushFrames(unsigned n) {
    std::function<void()> notify;
    {
        std::lock_guard lock(mtx);
        if (!stream) {
            return;  // nothing arrives while the stream is off
        }
        for (unsigned i = 0; i < n; ++i) {
            // A full queue keeps its count, and moving nextNumber past the lost frame keeps later
            // numbers where they would have been.
            if (waiting == kQueueDepth) {
                // The oldest frame is overwritten: its number is lost.
                nextNumber += stream->config().mode.frame_step;
            } else {
                ++waiting;
            }
        }
        // The listener is copied under the lock and called after the lock is released, so it can
        // call framesWaiting without deadlocking on the non-recursive mutex.
        notify = listener;
    }
    if (notify) {
        notify();
    }
}

StreamConfig Emulator::streamConfig() const {
    StreamConfig c;
    const FirmwareConfig s = fw.state();
    c.mode = fw.currentMode();
    const FirmwareModel::Exposure e = fw.exposure();
    c.mode.light_times.value = e.light_times;  // auto exposure's choice while it is on
    c.focal_len = s.identity.focal_len;
    c.dist = s.identity.dist;
    c.out_kind = s.out_kind;
    c.invalid_upper = s.identity.depth_invalid_upper;
    c.invalid_lower = s.identity.depth_invalid_lower;
    std::lock_guard lock(mtx);
    c.temperature = temperature;
    c.static_pattern = staticPattern;
    return c;
}

bool Emulator::startStream(unsigned width, unsigned height) {
    const StreamConfig config = streamConfig();
    if (RawStream::imageSize(config) != std::array<unsigned, 2>{width, height}) {
        return false;
    }
    RawStream next(config);
    {
        std::lock_guard lock(mtx);
        const std::uint16_t fps = std::max<std::uint16_t>(next.config().mode.fps, 1);
        // fps is in 0.01 frame/s, so 100e9 / fps is the period in nanoseconds: 3000 gives
        // 33,333,333 ns. The floor of 1 avoids a division by zero.
        period = std::chrono::nanoseconds(static_cast<std::int64_t>(100e9 / fps));
        stream.emplace(std::move(next));
        // A restart drops the previous stream's frames and counts due frames from now. nextNumber
        // is kept, so numbering continues.
        waiting = 0;
        due = 0;
        started = std::chrono::steady_clock::now();
    }
    fw.setStreaming(true);
    return true;
}

void Emulator::stopStream() {
    {
        std::lock_guard lock(mtx);
        stream.reset();
        waiting = 0;
    }
    fw.setStreaming(false);
}

bool Emulator::streaming() const {
    std::lock_guard lock(mtx);
    return stream.has_value();
}

void Emulator::advanceLocked() {
    if (!stream || clock != Clock::RealTime) {
        return;
    }
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // This is the number of whole periods since start. For example, 100 ms at 33,333,333 ns per
    // frame makes 3 frames due.
    const std::uint64_t nowDue = static_cast<std::uint64_t>(elapsed / period);
    const std::uint8_t step = stream->config().mode.frame_step;
    for (; due < nowDue; ++due) {
        if (waiting == kQueueDepth) {
            nextNumber += step;
        } else {
            ++waiting;
        }
    }
}

unsigned Emulator::framesWaiting() {
    std::lock_guard lock(mtx);
    advanceLocked();
    return waiting;
}

bool Emulator::takeFrame(std::uint16_t* dst) {
    // Light times and thresholds may change while streaming.
    const FirmwareModel::Exposure now = fw.exposure();
    std::unique_lock lock(mtx);
    advanceLocked();
    if (!stream || waiting == 0) {
        return false;
    }
    const EmulatedMode& m = stream->config().mode;
    // When the firmware's exposure differs from the stream's, the stream is rebuilt with the new
    // light times and thresholds before this frame renders.
    if (FirmwareModel::Exposure{m.light_times.value, m.ir_dark.value, m.raw_sat.value} != now) {
        StreamConfig exposed = stream->config();
        exposed.mode.light_times.value = now.light_times;
        exposed.mode.ir_dark.value = now.ir_dark;
        exposed.mode.raw_sat.value = now.raw_sat;
        stream.emplace(std::move(exposed));
    }
    const std::uint8_t step = stream->config().mode.frame_step;
    // Example: after injectGap(2) in the fast mode (step 2), a next number of 10 becomes 14 for
    // this frame and 16 for the next.
    nextNumber += static_cast<std::uint32_t>(gap) * step;
    gap = 0;
    const std::uint32_t number = nextNumber;
    nextNumber += step;
    --waiting;
    ++taken;
    // A null dst still uses up the frame and advances the numbers.
    if (dst != nullptr) {
        stream->render(number, dst);
    }
    return true;
}

GroundTruth Emulator::truth(std::uint32_t number) const {
    // A fresh RawStream is built from the firmware's current configuration; the running stream is
    // not used.
    return RawStream(streamConfig()).truth(number);
}

std::uint64_t Emulator::framesTaken() const {
    std::lock_guard lock(mtx);
    return taken;
}

}  // namespace qor::emu
