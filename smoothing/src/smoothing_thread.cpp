// SmoothingThread: the depth post-filter stage.
//
// The enables, parameters and filters are used only on the stage's worker
// (user events and frames both arrive there). The camera-side filter flags
// also arrive through resetProp() on the controller's thread, so they sit
// behind a mutex; the thread count is an atomic that the application may
// change at any time.
#include <smoothing/smoothing_thread.h>

#include "filter_chain.h"
#include "log.h"

#include <atomic>
#include <mutex>

namespace qor {

struct SmoothingThread::Impl {
    Impl(bool median, bool bilateral, bool flyingPixel) : chain(median, bilateral, flyingPixel) {}

    smoothing::FilterChain chain;
    ImageFormat depthFormat;  // from the last format broadcast
    std::mutex camMtx;
    CamFilterInfo camFilters;  // filters the camera applies itself
    std::atomic<unsigned> threads{1};
};

SmoothingThread::SmoothingThread(bool median, bool bilateral, bool flyingPixel)
    : impl(std::make_unique<Impl>(median, bilateral, flyingPixel)) {}

SmoothingThread::~SmoothingThread() = default;

void SmoothingThread::setThreadCount(unsigned count) { impl->threads = count < 2 ? 1 : 2; }

Result SmoothingThread::recvChgProp(const CameraProperty& prop) {
    std::lock_guard lock(impl->camMtx);
    impl->camFilters = prop.filters;
    return Success;
}

Result SmoothingThread::recvChgFmt(const ImageFormats& formats) {
    impl->depthFormat = formats[Depth];
    return Success;
}

Result SmoothingThread::recvImage(FrameData& frame) {
    auto& depth = frame.img[Depth].data;
    if (depth.empty()) {
        return Success;  // the output kind has no depth plane
    }
    const ImageFormat& fmt = impl->depthFormat;
    if (depth.size() != static_cast<std::size_t>(fmt.width) * fmt.height) {
        SMOOTHING_LOG("Depth plane of %zu samples does not match the format %ux%u\n", depth.size(),
                      static_cast<unsigned>(fmt.width), static_cast<unsigned>(fmt.height));
        return InvalidArgument;
    }
    const auto& ir = frame.img[Ir].data;
    const std::uint16_t* guide = ir.size() == depth.size() ? ir.data() : nullptr;
    impl->chain.apply(depth, guide, fmt.width, fmt.height, impl->threads.load());
    return Success;
}

Result SmoothingThread::recvUserEvent(unsigned char code, void* payload) {
    if (code > kSetParams) {
        SMOOTHING_LOG("Unknown user event : %u\n", static_cast<unsigned>(code));
        return InvalidArgument;
    }
    if (payload == nullptr) {
        SMOOTHING_LOG("Invalid Argument(nullptr) : event %u\n", static_cast<unsigned>(code));
        return NullPointer;
    }
    auto& chain = impl->chain;
    bool* flag = static_cast<bool*>(payload);
    switch (code) {
    case kQueryMedian:
    case kQueryBilateral:
    case kQueryFlyingPixel: {
        std::lock_guard lock(impl->camMtx);
        const CamFilterInfo& cam = impl->camFilters;
        *flag = !(code == kQueryMedian ? cam.cam_med_filt : code == kQueryBilateral ? cam.cam_bil_filt : cam.cam_fly_p_filt);
        return Success;
    }
    case kEnableMedian:
        chain.enableMedian(*flag);
        return Success;
    case kEnableBilateral:
        chain.enableBilateral(*flag);
        return Success;
    case kEnableFlyingPixel:
        chain.enableFlyingPixel(*flag);
        return Success;
    default: {
        const auto& params = *static_cast<const SmoothingParams*>(payload);
        const char* why = nullptr;
        if (!smoothing::paramsValid(params, why)) {
            SMOOTHING_LOG("Invalid parameter : %s\n", why);
            return OutOfRange;
        }
        chain.setParams(params);
        return Success;
    }
    }
}

}  // namespace qor
