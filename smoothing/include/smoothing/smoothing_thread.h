// SmoothingThread: a pipeline stage that filters the depth plane of every
// frame in place, in the order median -> bilateral -> flying-pixel removal,
// and passes the frame on.
//
// User events (PlFw::notifyEvent(stage id, code, payload), or the typed
// commands below with qor::notify, <sorrel/stage_command.h>):
//   0, 1, 2  bool* out  whether the median / bilateral / flying-pixel filter
//                       may be applied here (false: the camera applies it)
//   3, 4, 5  bool* in   switch the median / bilateral / flying-pixel filter
//   6        SmoothingParams* in  all parameters; copied by the stage
// A null payload answers NullPointer, an unknown code InvalidArgument and
// parameters outside their ranges OutOfRange (the stage keeps the old ones).
#pragma once

#include <smoothing/export.h>
#include <smoothing/smoothing_params.h>

#include <sorrel/evt_thread.h>
#include <sorrel/stage_command.h>

#include <cstdint>

#include <memory>

namespace qor {

// The three post-filters, in the order they run.
enum class SmoothingFilter : std::uint8_t {
    Median = 0,
    Bilateral = 1,
    FlyingPixel = 2,
};

class SMOOTHING_API SmoothingThread : public EvtThread {
public:
    // Initial enables of the three filters; parameters start at their defaults.
    SmoothingThread(bool median, bool bilateral, bool flyingPixel);
    ~SmoothingThread() override;

    // Threads that filter a frame: 1 (the default: the stage's worker alone;
    // 0 is taken as 1) or 2 (any larger value: the worker filters the top
    // half of the plane and a helper thread of the stage, started on first
    // use, the bottom half). The results are the same. Safe to call at any
    // time; takes effect with the next frame.
    void setThreadCount(unsigned count);

    // User event codes.
    static constexpr unsigned char kQueryMedian = 0;
    static constexpr unsigned char kQueryBilateral = 1;
    static constexpr unsigned char kQueryFlyingPixel = 2;
    static constexpr unsigned char kEnableMedian = 3;
    static constexpr unsigned char kEnableBilateral = 4;
    static constexpr unsigned char kEnableFlyingPixel = 5;
    static constexpr unsigned char kSetParams = 6;

    // The events as typed commands for qor::notify.
    // Written into `out`: whether `filter` may be applied here (false: the
    // camera applies it already). Codes 0, 1, 2.
    struct QueryFilter {
        using stage_type = SmoothingThread;
        SmoothingFilter filter;
        bool* out;
        constexpr unsigned char code() const {
            return static_cast<unsigned char>(kQueryMedian + static_cast<unsigned>(filter));
        }
        void* payload() { return out; }
    };
    // Switches `filter` on or off. Codes 3, 4, 5.
    struct EnableFilter {
        using stage_type = SmoothingThread;
        SmoothingFilter filter;
        bool on;
        constexpr unsigned char code() const {
            return static_cast<unsigned char>(kEnableMedian + static_cast<unsigned>(filter));
        }
        void* payload() { return &on; }
    };
    // All parameters; the stage copies them. Code 6.
    using SetParams = StageSetting<SmoothingThread, kSetParams, SmoothingParams>;

protected:
    Result recvChgProp(const CameraProperty& prop) override;
    Result recvChgFmt(const ImageFormats& formats) override;
    Result recvImage(FrameData& frame) override;
    Result recvUserEvent(unsigned char code, void* payload) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace qor
