/*
 * Runs the camera stage's worker: each pass takes a free frame from the pool, has the camera fill
 * it under the CaptureStop protocol, and then either forwards it as an Image event or gives it
 * back to the pool. One retry counter is shared between pool exhaustion and capture time-outs, and
 * a forwarded frame or end of data clears it. wakeup clears the stop request before the worker
 * starts, and shutdown sends it before ending the worker. capturing and fpsReset are atomics that
 * other threads set and the loop reads.
 */
#include "pipeline/cam_thread.h"

#include "pipeline/frame_buffer.h"
#include "pipeline/log.h"

#include <sorrel/properties.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace qor {

namespace {
// retryCapture gives up on the sixth consecutive failure: the count is raised first, so 1 to 5
// still retry and 6 exceeds this limit.
constexpr unsigned kMaxRetries = 5;          // restarts after time-outs before giving up
// The stop at this count fires only once, because the counter is compared for equality and is
// cleared only by a successful capture.
constexpr unsigned kSlaveWaitMax = 86400;    // time-outs tolerated while waiting for a trigger
constexpr auto kRestartPause = std::chrono::milliseconds(10);
// Pause between attempts while the pool has no free frame; a stop request
// ends it at once.
constexpr auto kPoolRetryPause = std::chrono::milliseconds(10);
constexpr auto kNotReadyPause = std::chrono::microseconds(10);

// The clock is monotonic, so wall-clock adjustments cannot distort the frame-rate steps.
TimeStamp monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return TimeStamp{ts.tv_sec, static_cast<std::int32_t>(ts.tv_nsec)};
}
}  // namespace

CamThread::CamThread(std::shared_ptr<Camera> cam, CameraType type, std::shared_ptr<FrameBuffer> framePool)
    : camera(std::move(cam)), camType(type), pool(std::move(framePool)) {}

Result CamThread::wakeup() {
    if (isAwake()) {
        return Success;
    }
    // A worker left behind by a failed shutdown still needs the request
    // that ends it.
    joinStray();
    // The reset comes before the base wakeup, so the new worker does not find the previous request
    // and end at once.
    stop.reset();
    return EvtThread::wakeup();
}

Result CamThread::shutdown() {
    if (!isAwake()) {
        return Success;
    }
    // The request comes first so that a worker blocked in a capture or in the pool wait leaves its
    // loop.
    interruptLoop();
    return EvtThread::shutdown();
}

void CamThread::interruptLoop() {
    stop.request([this] { camera->cancel(); });
}

// Gives the meter cycle for the current mode's frame rate; a failed query or a mode id missing
// from the list falls back to 15.
std::uint32_t CamThread::getFpsCalcCycle() {
    std::vector<ModeInfo> modes;
    Result r = camera->getProperty(CMD_MODE_LIST, &modes);
    if (r != Success) {
        SORREL_LOG("Failed to get Mode list : %d\n", r);
        return 15;
    }
    std::uint8_t mode = 0;
    r = camera->getProperty(CMD_MODE, &mode);
    if (r != Success) {
        SORREL_LOG("Failed to get Mode : %d\n", r);
        return 15;
    }
    for (const auto& m : modes) {
        if (m.id == mode) {
            return FpsMeter::cycleFor(m.fps);
        }
    }
    return 15;
}

void CamThread::getPlayTime(PlayBack::PlayTime& playTime, unsigned short& fps) {
    if (camera->getProperty(CMD_PLAY_TIME, &playTime) != Success) {
        SORREL_LOG("get PlayTime is failed\n");
        playTime = PlayBack::PlayTime{};
    }
    PlayStatus status;
    status.state = PlayBack::Pause;
    if (camera->getProperty(CMD_PLAY_STATUS, &status) != Success) {
        SORREL_LOG("get PlayStatus is failed\n");
    }
    // The state starts as Pause, so an unreadable status is treated like a pause: fps becomes
    // unknown and the next frame restarts the measurement.
    if (status.state == PlayBack::Pause) {
        fps = kFpsUnknown;
        fpsReset.store(true);
    }
}

Result CamThread::stopCamera() {
    return camera->stopCapture();
}

// Returns true when the caller should give up. The count saturates at 0xFF. Without restart,
// failures 1 to 5 just return false and the sixth reports Empty; with restart, each retry stops
// and starts the camera, and a failure of either step gives up at once with Timeout.
bool CamThread::retryCapture(unsigned char& count, bool restart) {
    if (count < 0xFF) {
        ++count;
    }
    if (count <= kMaxRetries) {
        if (!restart) {
            return false;
        }
        Result r = camera->stopCapture();
        if (r != Success) {
            SORREL_LOG("Give up retry(failed stop) : %d\n", r);
            notifyStatus(Timeout);
            return true;
        }
        std::this_thread::sleep_for(kRestartPause);
        r = camera->startCapture();
        if (r != Success) {
            SORREL_LOG("Give up retry(failed restart) : %d\n", r);
            notifyStatus(Timeout);
            return true;
        }
        return false;
    }
    SORREL_LOG("Give up retry(%u)\n", kMaxRetries);
    notifyStatus(restart ? Timeout : Empty);
    return true;
}

Result CamThread::takeFrame(FrameData*& frame, unsigned char& retries) {
    // Empty is reported once per exhaustion: an application that keeps its
    // frames would otherwise get one more event (and one more camera stop)
    // every few attempts, without bound.
    bool reported = false;
    for (;;) {
        const Result got = pool->getUnusedBuf(&frame);
        if (got != Empty) {
            return got;
        }
        // After a give-up the camera is stopped and the count starts again at 0, while reported
        // keeps later give-ups in this call silent.
        if (!reported && retryCapture(retries, false)) {
            stopCamera();
            retries = 0;
            reported = true;
        }
        // This wait both paces the attempts and returns as soon as a stop is requested.
        if (stop.waitRequest(kPoolRetryPause)) {
            return Canceled;
        }
    }
}

Result CamThread::capture(FrameData& frame) {
    if (!stop.enterCapture()) {
        return Canceled;
    }
    Result r;
    // The capture repeats while a cancel that was sent is still unanswered, so no cancel stays
    // pending in the device; r is the result of the last capture.
    do {
        r = camera->capture(frame, true);
    } while (stop.leaveCapture(r));
    return r;
}

void CamThread::giveBack(FrameData* frame) {
    pool->releaseUsedBuf(&frame, false);
}

void CamThread::execute() {
    fpsReset.store(true);
    meter.setCycle(getFpsCalcCycle());
    unsigned char retries = 0;
    unsigned slaveWait = 0;
    ExtTriggerType trigger = Standalone;
    // A device without a trigger input (a recording) answers Unsupported:
    // it runs free, which is no failure.
    if (const Result r = camera->getProperty(CMD_EXT_TRG_TYPE, &trigger); r != Success) {
        if (r != Unsupported) {
            SORREL_LOG("get Extension Trigger Type is failed\n");
        }
        trigger = Standalone;
    }

    for (;;) {
        FrameData* frame = nullptr;
        if (const Result got = takeFrame(frame, retries); got != Success) {
            if (got != Canceled) {
                SORREL_LOG("Failed to get buffer : %d\n", got);
            }
            return;
        }
        const Result r = capture(*frame);
        switch (r) {
        case Success: {
            if (trigger == Slave) {
                slaveWait = 0;
            }
            // Frames captured while capture is switched off are returned rather than forwarded.
            if (!capturing.load()) {
                giveBack(frame);
                break;
            }
            if (fpsReset.exchange(false)) {
                meter.reset();
            }
            frame->fps = meter.step(monotonicNow());
            retries = 0;
            // While the next stage's queue holds more than nextMax, frames are dropped; the first
            // frame forwarded afterwards is marked with addDroppedFrame.
            if (nextQue && nextQue->getQueNum() > nextMax) {
                giveBack(frame);
                dropping = true;
                break;
            }
            if (dropping) {
                addDroppedFrame(frame);
                dropping = false;
            }
            if (camType == CameraType::Playback) {
                getPlayTime(frame->play_time, frame->fps);
            }
            MsgData msg{makeEvent(Image), frame, Success};
            notifyNextPl(msg, true);
            break;
        }
        case Canceled:
            giveBack(frame);
            return;
        // At end of data the status is reported, the camera is stopped and the rate measurement
        // restarts with the next frame.
        case EndOfData:
            retries = 0;
            notifyStatus(EndOfData);
            if (const Result stop = stopCamera(); stop != Success) {
                notifyStatus(stop);
            }
            fpsReset.store(true);
            giveBack(frame);
            break;
        // After a short pause the next pass takes a new frame and captures again.
        case NotAvailable:
            std::this_thread::sleep_for(kNotReadyPause);
            giveBack(frame);
            break;
        case Timeout:
            if (!capturing.load()) {
                // Capture is being stopped: restarting the camera now would
                // undo the stop.
                giveBack(frame);
                break;
            }
            // A slave camera waits for an external trigger, so its time-outs are only counted and
            // do not restart the camera.
            if (trigger == Slave) {
                if (++slaveWait == kSlaveWaitMax) {
                    notifyStatus(Timeout);
                    SORREL_LOG("Slave wait count exceeded fixed maximum (%u)\n", kSlaveWaitMax);
                    stopCamera();
                }
            } else if (retryCapture(retries, true)) {
                stopCamera();
            }
            giveBack(frame);
            break;
        default:
            SORREL_LOG("Other error : %d\n", r);
            giveBack(frame);
            break;
        }
    }
}

}  // namespace qor
