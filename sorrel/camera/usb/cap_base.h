// Image capture of the USB camera: frame decoding and the request queue.
//
// The camera streams every frame as one raw 16-bit image of W x H samples in
// which the planes of the current image kinds (depth, IR, RAW 1..n) are
// stacked top to bottom, each with a small header (frame number,
// temperature) outside its image area. This class cuts the planes into a
// Frame, converts depth, cuts weak depth pixels, reads the headers and
// checks the frame-number sequence. It also owns the request queue through
// which start, stop and cancel reach a capture that waits for a frame.
//
// A platform capture derives from it and supplies the stream itself: open
// the video device, open a stream of W x H samples, run and halt it, count
// the frames waiting, and copy (or drop) the oldest one into a buffer. Its
// streaming thread may call frameArrived() to wake a waiting capture at once;
// without it, a waiting capture looks again every third of a frame period.
#pragma once

#include "camera/usb/depth_rows.h"
#include "camera/usb/motion_info.h"
#include "camera/usb/xu_protocol.h"

#include <sorrel/types.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <vector>

namespace qor {

using RcvImgFmts = std::array<RcvImgFmt, kImageKinds>;

class CapBase {
public:
    // A capture gives up after this long without a frame, microseconds.
    static constexpr std::int64_t kFrameTimeoutUs = 1000000;
    // Frames dropped after every start before the first one is delivered
    // (the first frame after a start may be partial).
    static constexpr std::uint8_t kSkipLimit = 2;

    CapBase();
    virtual ~CapBase();

    CapBase(const CapBase&) = delete;
    CapBase& operator=(const CapBase&) = delete;

    // Selects the video device `slot` (the transport's capture index). The
    // stream itself is opened once the format is known.
    virtual Result openDevice(unsigned short slot) = 0;
    // Halts and closes the stream; the device is forgotten.
    virtual Result closeDevice();
    // Configures the capture for `kind` with the six received formats
    // (slot 0 depth, 1 IR, 2-5 RAW) and the RAW plane count of the current
    // motion parameters. A new image size reopens the stream. Refused
    // formats (InvalidArgument) or a stream that cannot be opened leave the
    // formats and the stream in use as they were; only when even the old
    // stream cannot be opened again is the capture left without a stream.
    virtual Result setRcvImgFmt(ImgOutKind kind, const RcvImgFmts& fmts);
    // InvalidState when no stream is open (none was configured, or the last
    // reopen failed): nothing could ever arrive.
    virtual Result startCapture();
    virtual Result stopCapture();
    // Decodes the next frame into `frame`, whose planes the caller sized to
    // the configured formats. `deviceMutex` is taken only for short moments.
    // With `wait`: Success, Canceled after cancel(), Timeout after a second
    // without a frame, Failed when a frame cannot be read. Without `wait`:
    // NotAvailable unless exactly one frame is ready.
    virtual Result capture(Frame& frame, std::recursive_mutex& deviceMutex, bool wait);
    // Makes a waiting (or the next) capture return Canceled, once.
    virtual Result cancel();

    // Parameters of the current mode; set by the device under its locks
    // while no capture decodes.
    void setMotionInfo(const MotionInfo& info) { motion = info; }
    const MotionInfo& motionInfo() const { return motion; }
    // Light times reported in every plane's light_cnt. Written by the
    // device's back-command thread while the capture thread decodes.
    void setLightTimes(std::uint32_t value) { lightTimes.store(value, std::memory_order_relaxed); }
    std::uint32_t getLightTimes() const { return lightTimes.load(std::memory_order_relaxed); }

    ImgOutKind imageKind() const { return kind; }
    const RcvImgFmts& formats() const { return rcvFmts; }

protected:
    enum class ReqMsg : std::uint8_t { Start = 1, Stop = 2, Cancel = 3 };

    // Platform hooks. openStream prepares W x H samples at `fps` (0.01
    // frame/s); takeFrame copies the oldest waiting frame of W x H samples
    // into `dst` or, with a null `dst`, drops it.
    virtual Result openStream(unsigned width, unsigned height, std::uint16_t fps) = 0;
    virtual Result closeStream() = 0;
    virtual Result runStream() = 0;
    virtual Result haltStream() = 0;
    virtual unsigned framesWaiting() = 0;
    virtual Result takeFrame(std::uint16_t* dst) = 0;

    // Called by a platform streaming thread when a frame has arrived.
    void frameArrived();
    // Halts a running and closes an open stream; platform destructors call
    // it, because the hooks are gone by the time this destructor runs.
    void shutdownStream();
    bool streamOpen() const { return opened; }

    // Decoding. `image` holds one received image of the configured formats.
    // Empty (nothing written) when a plane of `frame` holds fewer samples
    // than the formats put into it.
    Result generateOutData(const std::uint16_t* image, const timespec& time, Frame& frame);
    void readHeader(const std::uint16_t* plane, const RcvImgFmt& fmt, ImageKind slot, bool camFiltered,
                    FrameInfo& info);
    void cropActvDepth(const std::uint16_t* plane, const RcvImgFmt& fmt, std::uint16_t* out) const;
    void cropActvImage(const std::uint16_t* plane, const RcvImgFmt& fmt, std::uint16_t* out) const;
    void cutLowSignal(const std::uint16_t* ir, std::uint16_t* depth) const;
    void copyRaw(const std::uint16_t* image, Frame& frame);

    // One row of depth conversion, one span of the low-signal cut, and
    // depth + IR decoded together row by row (kernels in depth_rows.h).
    decode::DepthRule depthRule() const;
    void depthRow(const std::uint16_t* src, std::uint16_t* dst, unsigned n) const;
    void cutRow(const std::uint16_t* ir, std::uint16_t* depth, std::size_t n) const;
    void decodeDepthIr(const std::uint16_t* depthPlane, const std::uint16_t* irPlane, Frame& frame) const;

    // Received-image size of `k` with these formats and `rawCount` RAW
    // planes; false for an unknown kind.
    static bool imageSize(ImgOutKind k, const RcvImgFmts& fmts, unsigned rawCount, unsigned& width,
                          unsigned& height);

private:
    void pushRequest(ReqMsg msg);
    // Takes all queued requests; blocks for one when `block`.
    std::deque<ReqMsg> fetchRequests(bool block);
    // Applies requests in order; true when one of them was a cancel.
    bool applyRequests(const std::deque<ReqMsg>& reqs);
    Result recvData(Frame& frame);
    Result captureNoWait(Frame& frame, std::recursive_mutex& deviceMutex);
    Result waitForFrame(Frame& frame, std::recursive_mutex& deviceMutex, bool& again);
    bool validFormats(ImgOutKind k, const RcvImgFmts& fmts) const;
    // Opens the stream for W x H; when that fails, the stream in use before
    // is opened again.
    Result reopenStream(unsigned width, unsigned height);
    // Every plane of `frame` the configured formats fill is large enough.
    bool planesFit(const Frame& frame) const;

    // Configuration (written under the device mutex).
    ImgOutKind kind = DepthIr;
    RcvImgFmts rcvFmts{};
    unsigned rawCount = 0;  // RAW planes the formats were accepted with, 0-4
    MotionInfo motion;
    std::atomic<std::uint32_t> lightTimes{0};

    // Decoding state (touched under the device mutex).
    std::uint8_t skipCount = 0;
    std::array<std::uint32_t, kImageKinds> lastNumber{};
    bool firstFrame = true;

    // Stream state (under the device mutex).
    std::vector<std::uint16_t> rcvBuf;  // one received image, W x H samples
    unsigned capW = 0;
    unsigned capH = 0;
    std::uint16_t capFps = 0;  // 0.01 frame/s the stream was opened with
    bool opened = false;
    std::atomic<bool> running{false};
    std::int64_t pollUs = 33333;  // a third of a frame period

    // Request queue; frameArrived() signals the same condition.
    std::mutex queMutex;
    std::condition_variable queCond;
    std::deque<ReqMsg> requests;
    bool frameSignal = false;
};

}  // namespace qor
