// The viewer's drawing stage.
#include "render/draw_thread.h"

#include "common/log.h"
#include "render/draw_image.h"
#include "render/draw_pcd.h"

namespace qor {

namespace {

constexpr std::size_t kPlaneRenderers = kImageKinds;  // [0]..[5] take the six planes

}  // namespace

DrawThread::DrawThread(const RendererArray& renderers)
    : renderers(renderers), pcd(std::dynamic_pointer_cast<DrawPcd>(renderers[kDrawPcd])) {}

ProcKind DrawThread::getKind() { return OtherStage; }

std::uint8_t DrawThread::getMaxQueuingFrames() { return 8; }

bool DrawThread::enableFrameDrop() { return true; }

Result DrawThread::exeBefore() { return Success; }

Result DrawThread::exeAfter() { return Success; }

Result DrawThread::recvChgProp(const CameraProperty& prop) {
    // A display that falls behind drops frames instead of showing old ones.
    // Written only when it changes: the controller also runs this hook on
    // its own thread (resetProp) while the worker may be reading the limit.
    if (selfMax != 1) {
        selfMax = 1;
    }
    for (std::size_t i = 0; i < kPlaneRenderers; ++i) {
        if (renderers[i]) {
            renderers[i]->setAverageFrames(prop.mode.fps);
        }
    }
    return Success;
}

Result DrawThread::recvChgFmt(const ImageFormats& formats) {
    // After a reset that kept the pictures, a renderer whose format stays
    // keeps its picture until the next frame replaces it.
    const bool keep = keepAtFormats.exchange(false);
    const auto apply = [keep](DrawImage& r, const ImageFormat& f) {
        if (!keep || !r.sizedFor(f)) {
            r.setImageFormat(f);
        }
    };
    for (std::size_t i = 0; i < kPlaneRenderers; ++i) {
        if (renderers[i]) {
            apply(*renderers[i], formats[i]);
        }
    }
    if (renderers[kDrawPcd]) {
        apply(*renderers[kDrawPcd], formats[Depth]);
    }
    return Success;
}

Result DrawThread::recvImage(FrameData& frame) {
    if (snapshot.load()) {
        bool completed = false;
        for (std::size_t i = 0; i < kPlaneRenderers; ++i) {
            if (renderers[i] && renderers[i]->addSnapshotFrame(frame.img[i])) {
                completed = true;
            }
        }
        if (pcd && pcd->addSnapshotPoints(frame.pcd)) {
            completed = true;
        }
        return completed ? EndOfData : Success;
    }
    for (std::size_t i = 0; i < kPlaneRenderers; ++i) {
        if (renderers[i]) {
            renderers[i]->draw(frame.img[i]);
        }
    }
    if (pcd) {
        pcd->drawPoints(frame.pcd);
    }
    return Success;
}

void DrawThread::recvReset() {
    // keepPictures lasts for one reset, whatever it finds.
    const bool keep = keepAtReset.exchange(false);
    keepAtFormats.store(keep);
    // A snapshot outlives the stop of streaming (a finished one waits to be
    // saved); the application clears the renderers when it leaves it.
    if (snapshot.load() || keep) {
        return;
    }
    for (const auto& r : renderers) {
        if (r) {
            r->clear();
        }
    }
}

Result DrawThread::recvUserEvent(unsigned char code, void* payload) {
    switch (code) {
    case kBeginSnapshot: {
        if (payload == nullptr) {
            VIEWER_LOG("Snapshot frame count is null\n");
            return NullPointer;
        }
        const std::uint8_t frames = *static_cast<const std::uint8_t*>(payload);
        for (const auto& r : renderers) {
            if (r) {
                r->beginSnapshot(frames);
            }
        }
        snapshot.store(true);
        return Success;
    }
    case kEndSnapshot:
        for (const auto& r : renderers) {
            if (r) {
                r->endSnapshot();
            }
        }
        snapshot.store(false);
        return Success;
    default:
        VIEWER_LOG("Unknown event code : %u\n", code);
        return InvalidArgument;
    }
}

}  // namespace qor
