// Stage 0 of every pipeline: pulls frames from the camera into the pipeline.
//
// Its worker takes free frames from the pool, lets the camera fill them,
// stamps the measured frame rate (and the playback position for a
// recording) and sends them to stage 1. It retries and reports capture
// failures as error events of stage 0. It runs only while capture is on.
#pragma once

#include "pipeline/capture_stop.h"
#include "pipeline/fps_meter.h"

#include <sorrel/camera.h>
#include <sorrel/evt_thread.h>

#include <atomic>
#include <memory>

namespace qor {

class FrameBuffer;

class CamThread final : public EvtThread {
public:
    CamThread(std::shared_ptr<Camera> camera, CameraType type, std::shared_ptr<FrameBuffer> pool);

    ProcKind getKind() override { return CamStage; }
    // Starts the worker with a fresh stop request.
    Result wakeup() override;
    // Asks the loop to end (cancelling a blocked capture), then ends the worker.
    Result shutdown() override;
    // Whether the worker runs (a stop that failed leaves it running).
    bool running() const { return isAwake(); }

    // Set by the controller around the camera's start and stop.
    void setCapturing(bool on) { capturing.store(on); }
    // The next frame restarts the frame-rate measurement.
    void resetFpsCount() { fpsReset.store(true); }

protected:
    void execute() override;
    void interruptLoop() override;

private:
    std::uint32_t getFpsCalcCycle();
    void getPlayTime(PlayBack::PlayTime& playTime, unsigned short& fps);
    bool retryCapture(unsigned char& count, bool restart);
    // Takes a free frame, waiting while the pool is exhausted: Success,
    // Canceled at a stop request, or the pool's failure.
    Result takeFrame(FrameData*& frame, unsigned char& retries);
    // The camera's capture into `frame`, within the stop protocol.
    Result capture(FrameData& frame);
    Result stopCamera();
    void giveBack(FrameData* frame);

    std::shared_ptr<Camera> camera;
    CameraType camType;
    std::shared_ptr<FrameBuffer> pool;
    std::atomic<bool> capturing{false};
    std::atomic<bool> fpsReset{true};
    FpsMeter meter;
    CaptureStop stop;
};

}  // namespace qor
