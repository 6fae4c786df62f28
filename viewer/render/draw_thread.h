// The viewer's drawing stage, the last stage of each pipeline: on its own
// thread it turns every frame into the renderers' pictures (renderers
// [0]..[5] take the six planes, [6] the point cloud), or, in snapshot mode,
// collects a fixed number of frames into per-pixel mean and deviation.
//
// User events (PlFw::notifyEvent to this stage's id, or the typed commands
// BeginSnapshot and EndSnapshot with qor::notify):
//   0  payload: std::uint8_t* frame count (1-255): begin a snapshot;
//      a null payload is refused with NullPointer.
//   1  no payload: end the snapshot.
//   other codes are refused with InvalidArgument.
// The frame that completes a snapshot makes recvImage return EndOfData,
// which reaches the application as an event with this stage's id.
#pragma once

#include "render/renderers.h"

#include <sorrel/evt_thread.h>
#include <sorrel/stage_command.h>

#include <atomic>
#include <memory>

namespace qor {

class DrawPcd;

class DrawThread : public EvtThread {
public:
    static constexpr unsigned char kBeginSnapshot = 0;
    static constexpr unsigned char kEndSnapshot = 1;
    // Collects this many frames (1-255) into a snapshot.
    using BeginSnapshot = StageSetting<DrawThread, kBeginSnapshot, std::uint8_t>;
    // Ends the snapshot and returns to live pictures.
    using EndSnapshot = StageSignal<DrawThread, kEndSnapshot>;

    // Keeps shared owners of the seven renderers (null entries are skipped).
    explicit DrawThread(const RendererArray& renderers);

    ProcKind getKind() override;
    std::uint8_t getMaxQueuingFrames() override;

    // Whether a snapshot is being collected or held (events 0 and 1).
    bool inSnapshot() const { return snapshot.load(); }

    // The pictures stay through the next stop of streaming (the reset) and,
    // for the renderers whose format stays the same, through the format
    // broadcast of the start after it: the last frame of a recording stays
    // on screen, and a recording played again from its start shows no black
    // picture in between. Any thread; call it before stopping the pipeline.
    void keepPictures() { keepAtReset.store(true); }

protected:
    bool enableFrameDrop() override;
    Result exeBefore() override;
    Result exeAfter() override;
    // The stage keeps at most one frame queued from now on, and the display
    // average spans half a second of the mode's frame rate.
    Result recvChgProp(const CameraProperty& prop) override;
    Result recvChgFmt(const ImageFormats& formats) override;
    Result recvImage(FrameData& frame) override;
    // Clears the renderers, except while a snapshot is collected or held or
    // the pictures are kept (keepPictures).
    void recvReset() override;
    Result recvUserEvent(unsigned char code, void* payload) override;

private:
    RendererArray renderers;
    std::shared_ptr<DrawPcd> pcd;  // renderer [6] when it is a point-cloud view
    std::atomic<bool> snapshot{false};
    std::atomic<bool> keepAtReset{false};    // keepPictures: the next reset clears nothing
    std::atomic<bool> keepAtFormats{false};  // a kept reset: the next formats clear only what changed
};

}  // namespace qor
