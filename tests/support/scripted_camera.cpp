/*
 * Implements a fake camera device whose answers come from a CameraScript. Each operation returns
 * its scripted result and increments a public counter, and capture() hands out frames on a
 * steady-clock schedule. startCapture opens the schedule. capture then waits on the condition
 * variable until the next frame is due, a cancel arrives or the idle deadline passes, and only
 * after that stamps the frame with the next number. The mutex guards the started and cancel flags,
 * the injected timeouts, the numbering, the schedule and the results the setters change while
 * other threads capture; startCapture and cancel wake a waiting capture.
 */
#include "scripted_camera.h"

#include <algorithm>
#include <ctime>

namespace qor::test {

// Depth and Ir get the same layout at 2 bytes per sample, so 640 x 480 gives 307200 pixels and
// 614400 bytes. Every other kind stays zero-initialised.
ImageFormats vgaDepthIrFormats(std::uint16_t width, std::uint16_t height) {
    ImageFormats f{};
    for (int k : {Depth, Ir}) {
        f[k].width = width;
        f[k].height = height;
        f[k].active_w = width;
        f[k].active_h = height;
        // Casting before the multiply makes the product 32-bit.
        f[k].pixels = static_cast<std::uint32_t>(width) * height;
        f[k].bpp = 2;
        f[k].size = static_cast<std::uint64_t>(f[k].pixels) * 2;
    }
    return f;
}

ModeInfo defaultMode(std::uint8_t id, std::uint16_t fps) {
    ModeInfo m;
    m.id = id;
    m.description = "test mode";
    m.img_kinds = {DepthOnly, DepthIr, DepthIrRaw};
    m.range = {100, 4000};
    m.fps = fps;
    m.thin_w = 1;
    m.thin_h = 1;
    return m;
}

ScriptedCamera::ScriptedCamera(CameraScript s) : script(std::move(s)) {
    modeList = script.modes;
    modeId = script.mode;
    imgFormats = script.formats;
    lensInfo.sens_w = 640;
    lensInfo.sens_h = 480;
    lensInfo.focal_len = 1;
    lensInfo.thin_w = 1;
    lensInfo.thin_h = 1;
    fov = {9000, 6800};
    // Frame numbers start at script.firstNumber and rise by one with each delivered frame.
    nextNumber = script.firstNumber;
}

ScriptedCamera::~ScriptedCamera() = default;

void ScriptedCamera::injectTimeouts(unsigned n) {
    std::lock_guard lock(mtx);
    timeoutsLeft = n;
}

void ScriptedCamera::setPlayState(PlayBack::PlayState state) {
    std::lock_guard lock(mtx);
    playState = state;
}

void ScriptedCamera::setStartResult(Result r) {
    std::lock_guard lock(mtx);
    script.startResult = r;
}

void ScriptedCamera::setStopResult(Result r) {
    std::lock_guard lock(mtx);
    script.stopResult = r;
}

Result ScriptedCamera::getDeviceList(std::vector<ConnDevice>& list) {
    if (script.listResult != Success) {
        return script.listResult;
    }
    // A successful listing always holds this single device, at index 0.
    list = {ConnDevice{0, "Scripted"}};
    return Success;
}

// The index is ignored; the scripted result is returned.
Result ScriptedCamera::openDevice(unsigned short) {
    ++opens;
    return script.openResult;
}

Result ScriptedCamera::closeDevice() {
    ++closes;
    return script.closeResult;
}

Result ScriptedCamera::startCapture() {
    std::lock_guard lock(mtx);
    ++starts;
    if (script.startResult != Success) {
        return script.startResult;
    }
    started = true;
    // The first frame is due at once after a start, and later ones follow every script.interval.
    nextDue = std::chrono::steady_clock::now();
    // Wakes a capture that is waiting while stopped, so it can deliver now.
    cond.notify_all();
    return Success;
}

Result ScriptedCamera::stopCapture() {
    std::lock_guard lock(mtx);
    ++stops;
    // A failing stop leaves `started` true, so captures keep delivering frames.
    if (script.stopResult != Success) {
        return script.stopResult;
    }
    started = false;
    return Success;
}

Result ScriptedCamera::cancel() {
    std::lock_guard lock(mtx);
    ++cancels;
    // The flag is used up by the single capture that sees it next. A cancel with no capture
    // waiting makes the next capture return Canceled at once.
    cancelPending = true;
    cond.notify_all();
    return Success;
}

Result ScriptedCamera::getExtTrgType(ExtTriggerType& type) {
    if (script.triggerResult != Success) {
        return script.triggerResult;
    }
    type = script.trigger;
    return Success;
}

Result ScriptedCamera::getExtProperty(unsigned short id, void* value) {
    if (!script.servesPlayback) {
        return Unsupported;
    }
    std::lock_guard lock(mtx);
    if (id == CMD_PLAY_TIME) {
        auto* t = static_cast<PlayBack::PlayTime*>(value);
        t->total = script.endAfter;
        // `total` is the scripted end (0 for endless) and `current` is the number of frames
        // delivered so far.
        t->current = delivered.load();
        return Success;
    }
    if (id == CMD_PLAY_STATUS) {
        auto* s = static_cast<PlayStatus*>(value);
        s->state = playState;
        s->rate = 3000;
        return Success;
    }
    return Unsupported;
}

// Writes data tests can recompute: sample i of plane k holds number + i + k, wrapped to 16 bits.
// For frame 40, plane 1, sample 2 that is 43. Each plane's temperature field holds its plane
// index.
void ScriptedCamera::fillPattern(Frame& frame, std::uint32_t number) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        auto& plane = frame.img[k];
        plane.info = FrameInfo{};
        plane.info.number = number;
        plane.info.time = TimeStamp{ts.tv_sec, static_cast<std::int32_t>(ts.tv_nsec)};
        plane.info.temperature = static_cast<std::uint16_t>(k);
        plane.info.light_cnt = 100;
        for (std::size_t i = 0; i < plane.data.size(); ++i) {
            plane.data[i] = static_cast<std::uint16_t>(number + i + k);
        }
    }
}

// Checks run in this order: a pending cancel, then injected timeouts, then end of data, then
// waiting. A cancel therefore wins over an injected timeout.
Result ScriptedCamera::capture(Frame& frame, std::recursive_mutex&, bool wait) {
    // Counted before any check, so calls that fail are counted too.
    ++captures;
    std::unique_lock lock(mtx);
    if (cancelPending) {
        cancelPending = false;
        return Canceled;
    }
    if (timeoutsLeft > 0) {
        --timeoutsLeft;
        return Timeout;
    }
    // Applies only while started. With endAfter 5, the sixth capture gets EndOfData. A stopped
    // camera waits and times out instead.
    if (script.endAfter != 0 && delivered.load() >= script.endAfter && started) {
        return EndOfData;
    }
    // The deadline is fixed once per call, so repeated wakeups do not extend it.
    const auto giveUp = std::chrono::steady_clock::now() + script.idleTimeout;
    for (;;) {
        if (cancelPending) {
            cancelPending = false;
            return Canceled;
        }
        // With interval 0, nextDue never moves ahead of the clock, so frames come as fast as they
        // are asked for.
        if (started && std::chrono::steady_clock::now() >= nextDue) {
            break;
        }
        // A non-waiting capture returns NotAvailable while stopped or before the next frame is
        // due.
        if (!wait) {
            return NotAvailable;
        }
        const auto until = started ? std::min(nextDue, giveUp) : giveUp;
        // Returns Timeout only once giveUp has passed. Reaching nextDue, or any other wakeup, goes
        // back to the checks above.
        if (cond.wait_until(lock, until) == std::cv_status::timeout && std::chrono::steady_clock::now() >= giveUp) {
            return Timeout;
        }
    }
    // The schedule advances from the previous due time and not from now. With a 10 ms interval,
    // frames fall due at 0, 10 and 20 ms, so a late capture is followed by immediate ones until
    // the schedule is caught up.
    nextDue += script.interval;
    const std::uint32_t number = nextNumber++;
    // The frame is filled outside the lock, so cancel, the setters and the playback properties are
    // not held up while it is filled.
    lock.unlock();
    if (script.fillPlanes) {
        fillPattern(frame, number);
    } else {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        for (auto& plane : frame.img) {
            plane.info = FrameInfo{};
            plane.info.number = number;
            plane.info.time = TimeStamp{ts.tv_sec, static_cast<std::int32_t>(ts.tv_nsec)};
        }
    }
    // Incremented after the frame is complete, so endAfter and CMD_PLAY_TIME count finished frames
    // only.
    ++delivered;
    return Success;
}

}  // namespace qor::test
