/*
 * Shared capture logic: it checks received formats and opens the platform stream at the derived
 * image size, runs a start/stop/cancel queue that a waiting capture sleeps on, and decodes each
 * received image into a Frame. startCapture needs a stream left open by setRcvImgFmt. capture then
 * either looks once or loops between fetching requests and waitForFrame, which reads through
 * recvData into generateOutData. The request deque and frameSignal are guarded by queMutex and
 * signalled on queCond.
 */
#include "camera/usb/cap_base.h"

#include "pipeline/log.h"

#include <chrono>
#include <cstring>

namespace qor {

namespace {

// Poll period used when the mode reports no frame rate, microseconds.
constexpr std::int64_t kDefaultPollUs = 10000;

// A RAW slot counts only below rawCount: with rawCount 2, slot RawG1 + 2 gives 2, which is not
// below 2, so it is unused.
bool slotUsed(ImgOutKind k, int slot, unsigned rawCount) {
    switch (slot) {
    case Depth: return k == DepthOnly || k == DepthIr || k == DepthIrRaw;
    case Ir: return k == IrOnly || k == DepthIr || k == DepthIrRaw;
    default: return (k == DepthIrRaw || k == RawOnly) && static_cast<unsigned>(slot - RawG1) < rawCount;
    }
}

}  // namespace

CapBase::CapBase() = default;

CapBase::~CapBase() = default;

// Planes are stacked, so width is the first plane's and height the sum: depth 640x240 over IR
// 640x240 gives 640x480. Later widths and zero sizes are not checked here; validFormats does that.
bool CapBase::imageSize(ImgOutKind k, const RcvImgFmts& f, unsigned raws, unsigned& width, unsigned& height) {
    unsigned rawRows = 0;
    for (unsigned i = 0; i < raws && i < 4; ++i) {
        rawRows += f[RawG1 + i].height;
    }
    switch (k) {
    case DepthOnly:
        width = f[Depth].width;
        height = f[Depth].height;
        return true;
    case IrOnly:
        width = f[Ir].width;
        height = f[Ir].height;
        return true;
    case DepthIr:
        width = f[Depth].width;
        height = f[Depth].height + f[Ir].height;
        return true;
    case DepthIrRaw:
        width = f[Depth].width;
        height = f[Depth].height + f[Ir].height + rawRows;
        return true;
    case RawOnly:
        width = f[RawG1].width;
        height = rawRows;
        return true;
    default:
        return false;
    }
}

bool CapBase::validFormats(ImgOutKind k, const RcvImgFmts& f) const {
    unsigned w = 0;
    unsigned h = 0;
    imageSize(k, f, motion.raw_count, w, h);
    if (w == 0 || h == 0 || motion.raw_count > 4) {
        SORREL_LOG("Invalid received image size(w:%u, h:%u, raw:%u)\n", w, h, motion.raw_count);
        return false;
    }
    std::uint64_t total = 0;
    for (int s = 0; s < static_cast<int>(kImageKinds); ++s) {
        if (!slotUsed(k, s, motion.raw_count)) {
            continue;
        }
        const RcvImgFmt& p = f[s];
        const HeaderItem& num = p.items[kHeaderFrameNo];
        const HeaderItem& tmp = p.items[kHeaderTemperature];
        // Every sample the decoder reads must lie inside its plane, and a
        // depth or IR plane must have an image area to deliver.
        const bool area = s >= RawG1 || (p.active_w > 0 && p.active_h > 0);
        // pixels must equal width x height because generateOutData steps between planes by pixels;
        // the header bounds cover the three frame-number and two temperature samples readHeader
        // reads.
        const bool ok = area && p.width > 0 && p.height > 1 &&
                        p.pixels == static_cast<std::uint32_t>(p.width) * p.height &&
                        p.active_start[0] + p.active_w <= p.width && p.active_start[1] + p.active_h <= p.height &&
                        num.column + 3u <= p.width && num.row < p.height && tmp.column + 2u <= p.width &&
                        tmp.row < p.height;
        if (!ok) {
            SORREL_LOG("Invalid received image format(slot:%d)\n", s);
            return false;
        }
        total += p.pixels;
    }
    // Planes are read back to back by pixel count, so their sum, not their widths, must fit the W
    // x H image.
    if (total > static_cast<std::uint64_t>(w) * h) {
        SORREL_LOG("Invalid received image size(w:%u, h:%u)\n", w, h);
        return false;
    }
    return true;
}

// Nothing is stored until the checks and any reopen succeed, so a failure leaves kind, formats and
// rawCount unchanged.
Result CapBase::setRcvImgFmt(ImgOutKind k, const RcvImgFmts& fmts) {
    unsigned w = 0;
    unsigned h = 0;
    if (!imageSize(k, fmts, motion.raw_count, w, h)) {
        SORREL_LOG("Invalid image kind(%d)\n", static_cast<int>(k));
        return InvalidArgument;
    }
    if (!validFormats(k, fmts)) {
        return InvalidArgument;
    }
    // Only a new size or a closed stream reopens it; a changed motion.fps alone does not.
    if (w != capW || h != capH || !opened) {
        const Result r = reopenStream(w, h);
        if (r != Success) {
            return r;
        }
    }
    // fps is in 0.01 frame/s and the wait looks three times per frame: fps 3000 gives 1000000 / 30
    // / 3 = 11111 us; fps 0 would divide by zero, so the default is used.
    pollUs = motion.fps == 0 ? kDefaultPollUs
                             : static_cast<std::int64_t>(1000000.0 / (motion.fps / 100.0) / 3.0);
    kind = k;
    rcvFmts = fmts;
    rawCount = motion.raw_count;
    return Success;
}

// On failure the previous stream is reopened at its stored size and fps, rcvBuf keeps that
// stream's size, and the new error is still returned. Only when that fails too are capW and capH
// zeroed and the buffer emptied, so the next setRcvImgFmt opens afresh.
Result CapBase::reopenStream(unsigned w, unsigned h) {
    const bool wasOpen = opened;
    if (opened) {
        const Result r = closeStream();
        if (r != Success) {
            SORREL_LOG("Failed to close device\n");
            return r;
        }
        opened = false;
    }
    const Result r = openStream(w, h, motion.fps);
    if (r == Success) {
        capW = w;
        capH = h;
        capFps = motion.fps;
        opened = true;
        rcvBuf.assign(static_cast<std::size_t>(w) * h, 0);
        return Success;
    }
    // The formats in use stay; so must the stream they were decoded from.
    if (wasOpen && openStream(capW, capH, capFps) == Success) {
        opened = true;
        return r;
    }
    if (wasOpen) {
        SORREL_LOG("Failed to open the previous stream(w:%u, h:%u) again\n", capW, capH);
    }
    capW = capH = 0;
    rcvBuf.clear();
    return r;
}

// A failing closeStream returns Failed with opened still true, so a later call tries again; a
// failing halt is ignored.
Result CapBase::closeDevice() {
    if (!opened) {
        return Success;
    }
    if (running) {
        haltStream();
        running = false;
    }
    const Result r = closeStream();
    if (r != Success) {
        SORREL_LOG("Failed to close stream : %d\n", r);
        return Failed;
    }
    rcvBuf.clear();
    rcvBuf.shrink_to_fit();
    opened = false;
    capW = capH = 0;
    return Success;
}

// Errors are only logged and both flags always cleared; capW, capH and rcvBuf stay as they are.
void CapBase::shutdownStream() {
    if (running && haltStream() != Success) {
        SORREL_LOG("Failed to stop stream\n");
    }
    running = false;
    if (opened && closeStream() != Success) {
        SORREL_LOG("Failed to close stream\n");
    }
    opened = false;
}

// Frames queued before the start are dropped so no stale image is decoded. The Start request wakes
// a capture blocked in fetchRequests.
Result CapBase::startCapture() {
    if (!opened) {
        SORREL_LOG("Video stream is not open\n");
        return InvalidState;
    }
    while (framesWaiting() > 0) {
        const Result r = takeFrame(nullptr);
        if (r != Success) {
            SORREL_LOG("Failed to drop frame : %d\n", r);
            return Failed;
        }
    }
    const Result r = runStream();
    if (r != Success) {
        SORREL_LOG("Failed to run stream : %d\n", r);
        return Failed;
    }
    firstFrame = true;
    skipCount = 0;
    running = true;
    pushRequest(ReqMsg::Start);
    return Success;
}

// firstFrame is set so the number gap across a stop and restart is not reported as lost; Stop
// sends a waiting capture back to capture's loop, which blocks until the next request.
Result CapBase::stopCapture() {
    if (!opened) {
        return Success;
    }
    const Result r = haltStream();
    if (r != Success) {
        SORREL_LOG("Failed to stop stream : %d\n", r);
        return Failed;
    }
    firstFrame = true;
    running = false;
    pushRequest(ReqMsg::Stop);
    return Success;
}

// Only queued; applyRequests turns it into Canceled for whichever waiting capture takes it.
Result CapBase::cancel() {
    pushRequest(ReqMsg::Cancel);
    return Success;
}

void CapBase::pushRequest(ReqMsg msg) {
    {
        std::lock_guard lock(queMutex);
        requests.push_back(msg);
    }
    queCond.notify_one();
}

// Set under queMutex so waitForFrame's predicate sees it and ends its poll early.
void CapBase::frameArrived() {
    {
        std::lock_guard lock(queMutex);
        frameSignal = true;
    }
    queCond.notify_one();
}

std::deque<CapBase::ReqMsg> CapBase::fetchRequests(bool block) {
    std::unique_lock lock(queMutex);
    if (block) {
        queCond.wait(lock, [this] { return !requests.empty(); });
    }
    std::deque<ReqMsg> out;
    out.swap(requests);
    return out;
}

// Applied in queue order, so Start then Stop leaves running false; a cancel does not stop later
// entries applying.
bool CapBase::applyRequests(const std::deque<ReqMsg>& reqs) {
    bool canceled = false;
    for (const ReqMsg m : reqs) {
        switch (m) {
        case ReqMsg::Start:
            skipCount = 0;
            running = true;
            break;
        case ReqMsg::Stop:
            running = false;
            break;
        case ReqMsg::Cancel:
            canceled = true;
            break;
        }
    }
    return canceled;
}

// With kSkipLimit 2 the first frame after a start is read and dropped (skipCount 0 to 1) and the
// second decoded (1 to 2); at the limit the check is passed over, so the counter stops growing.
Result CapBase::recvData(Frame& frame) {
    const Result r = takeFrame(rcvBuf.data());
    if (r == NotAvailable) {
        return NotAvailable;  // the platform discarded a damaged frame
    }
    if (r != Success) {
        SORREL_LOG("Failed to get image : %d\n", r);
        return Failed;
    }
    if (skipCount < kSkipLimit) {
        ++skipCount;
        if (skipCount < kSkipLimit) {
            return NotAvailable;
        }
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return generateOutData(rcvBuf.data(), now, frame);
}

Result CapBase::captureNoWait(Frame& frame, std::recursive_mutex& deviceMutex) {
    fetchRequests(false);  // a non-waiting caller does not take part in the handshake
    if (!running) {
        return NotAvailable;
    }
    std::lock_guard lock(deviceMutex);
    if (opened && framesWaiting() > 0) {
        return recvData(frame);
    }
    return NotAvailable;
}

// Each pass checks for a frame under deviceMutex, then releases it and sleeps on queCond for at
// most pollUs. A skipped frame sets again. Applied requests return Canceled, or Success with again
// set and no frame, so capture re-reads running.
Result CapBase::waitForFrame(Frame& frame, std::recursive_mutex& deviceMutex, bool& again) {
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    again = false;
    for (;;) {
        {
            std::lock_guard lock(deviceMutex);
            if (opened && framesWaiting() > 0) {
                const Result r = recvData(frame);
                again = r == NotAvailable;
                return r;
            }
        }
        std::deque<ReqMsg> reqs;
        {
            std::unique_lock lock(queMutex);
            if (requests.empty()) {
                queCond.wait_for(lock, std::chrono::microseconds(pollUs),
                                 [this] { return !requests.empty() || frameSignal; });
                frameSignal = false;
            }
            reqs.swap(requests);
        }
        // The timeout counts from this call's start, so wakes without a frame do not extend it,
        // but each new call from capture restarts it.
        if (reqs.empty()) {
            const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin);
            if (waited.count() > kFrameTimeoutUs) {
                SORREL_LOG("Timeout happen\n");
                return Timeout;
            }
            continue;
        }
        std::lock_guard lock(deviceMutex);
        if (applyRequests(reqs)) {
            return Canceled;
        }
        again = true;
        return Success;
    }
}

// While not running, only a request can change that, so the loop blocks for one; any waitForFrame
// result without again is returned.
Result CapBase::capture(Frame& frame, std::recursive_mutex& deviceMutex, bool wait) {
    if (!wait) {
        return captureNoWait(frame, deviceMutex);
    }
    for (;;) {
        // Not running: nothing will arrive, so sleep until a request does.
        const std::deque<ReqMsg> reqs = fetchRequests(!running);
        if (!reqs.empty()) {
            std::lock_guard lock(deviceMutex);
            if (applyRequests(reqs)) {
                return Canceled;
            }
        }
        if (!running) {
            continue;
        }
        bool again = false;
        const Result r = waitForFrame(frame, deviceMutex, again);
        if (!again) {
            return r;
        }
    }
}

// ---- decoding -------------------------------------------------------------

bool CapBase::planesFit(const Frame& frame) const {
    // Depth and IR need only their active area, which the crops pack tightly; RAW planes are
    // copied whole.
    for (int s = 0; s < static_cast<int>(kImageKinds); ++s) {
        if (!slotUsed(kind, s, rawCount)) {
            continue;
        }
        const RcvImgFmt& f = rcvFmts[s];
        // Depth and IR deliver their image area, RAW planes the whole plane.
        const std::size_t need = s < RawG1 ? static_cast<std::size_t>(f.active_w) * f.active_h : f.pixels;
        const std::size_t have = frame.img[s].data.size();
        if (have < need) {
            SORREL_LOG("Image[%d] buffer is too small(%zu/%zu)\n", s, have, need);
            return false;
        }
    }
    return true;
}

// p advances by each plane's pixel count and ends at the first RAW plane. firstFrame is cleared
// only after every header is read, so all planes of a first frame carry frm_err 0.
Result CapBase::generateOutData(const std::uint16_t* image, const timespec& time, Frame& frame) {
    // Checked once per frame, so that the loops below write without checks.
    if (!planesFit(frame)) {
        return Empty;
    }
    const TimeStamp stamp{time.tv_sec, static_cast<std::int32_t>(time.tv_nsec)};
    const bool camFiltered = motion.cam_med_filt;
    const bool depth = kind == DepthOnly || kind == DepthIr || kind == DepthIrRaw;
    const bool ir = kind == IrOnly || kind == DepthIr || kind == DepthIrRaw;
    const std::uint16_t* p = image;
    const std::uint16_t* depthPlane = nullptr;
    const std::uint16_t* irPlane = nullptr;
    if (depth) {
        depthPlane = p;
        p += rcvFmts[Depth].pixels;
    }
    if (ir) {
        irPlane = p;
        p += rcvFmts[Ir].pixels;
    }
    // Depth and IR together: converted, copied and cut in one pass.
    if (depth && ir) {
        decodeDepthIr(depthPlane, irPlane, frame);
    } else if (depth) {
        cropActvDepth(depthPlane, rcvFmts[Depth], frame.img[Depth].data.data());
    } else if (ir) {
        cropActvImage(irPlane, rcvFmts[Ir], frame.img[Ir].data.data());
    }
    if (depth) {
        ImageData& d = frame.img[Depth];
        readHeader(depthPlane, rcvFmts[Depth], Depth, camFiltered, d.info);
        d.info.time = stamp;
        lastNumber[Depth] = d.info.number;
    }
    if (ir) {
        ImageData& d = frame.img[Ir];
        readHeader(irPlane, rcvFmts[Ir], Ir, camFiltered, d.info);
        d.info.time = stamp;
        lastNumber[Ir] = d.info.number;
    }
    if (kind == DepthIrRaw || kind == RawOnly) {
        copyRaw(p, frame);
        for (unsigned i = 0; i < rawCount; ++i) {
            ImageData& raw = frame.img[RawG1 + i];
            raw.info.time = stamp;
            lastNumber[RawG1 + i] = raw.info.number;
        }
    }
    firstFrame = false;
    return Success;
}

// Samples 0x345, 0x012 and 0x001 give 0x01012345; s[2] needs no mask, since shifting it by 24 in
// 32 bits drops its upper 8 bits.
void CapBase::readHeader(const std::uint16_t* plane, const RcvImgFmt& fmt, ImageKind slot, bool camFiltered,
                         FrameInfo& info) {
    const HeaderItem& num = fmt.items[kHeaderFrameNo];
    const std::uint16_t* s = plane + static_cast<std::size_t>(num.row) * fmt.width + num.column;
    // 8 + 12 + 12 bits, high part last.
    const std::uint32_t number = (static_cast<std::uint32_t>(s[2]) << 24) +
                                 ((static_cast<std::uint32_t>(s[1]) & 0xFFF) << 12) + (s[0] & 0xFFFu);
    info.number = number;

    // Modular difference, so that the wrap from 0xFFFFFFFF also holds for
    // steps above 1; a wrap to exactly 0 is accepted for any step.
    const std::uint32_t prev = lastNumber[slot];
    // With frame_step 2 and prev 10, number 12 is in sequence and 14 is flagged lost, except on a
    // first frame.
    const bool inSequence = number - prev == motion.frame_step || (prev == 0xFFFFFFFFu && number == 0);
    info.frm_err = (!inSequence && !firstFrame) ? kFrmErrLost : 0;

    const HeaderItem& tmp = fmt.items[kHeaderTemperature];
    const std::uint16_t* t = plane + static_cast<std::size_t>(tmp.row) * fmt.width + tmp.column;
    // The cast to 16 bits keeps only t[0]'s low byte: 0x0012 and 0x0034 give 0x1234.
    info.temperature = static_cast<std::uint16_t>((t[0] << 8) + (t[1] & 0xFF));
    info.light_cnt = getLightTimes();
    info.conv_stat = camFiltered ? kConvStatCapture : 0;
}

void CapBase::cropActvDepth(const std::uint16_t* plane, const RcvImgFmt& fmt, std::uint16_t* out) const {
    for (unsigned y = 0; y < fmt.active_h; ++y) {
        depthRow(plane + static_cast<std::size_t>(fmt.active_start[1] + y) * fmt.width + fmt.active_start[0],
                 out + static_cast<std::size_t>(y) * fmt.active_w, fmt.active_w);
    }
}

void CapBase::depthRow(const std::uint16_t* src, std::uint16_t* dst, unsigned n) const {
    decode::depthRow(depthRule(), src, dst, n);
}

decode::DepthRule CapBase::depthRule() const {
    return decode::DepthRule{motion.invalid_upper, motion.invalid_lower, motion.depth_scale, motion.ir_low_lv};
}

void CapBase::cropActvImage(const std::uint16_t* plane, const RcvImgFmt& fmt, std::uint16_t* out) const {
    const std::size_t rowBytes = static_cast<std::size_t>(fmt.active_w) * sizeof(std::uint16_t);
    for (unsigned y = 0; y < fmt.active_h; ++y) {
        std::memcpy(out + static_cast<std::size_t>(y) * fmt.active_w,
                    plane + static_cast<std::size_t>(fmt.active_start[1] + y) * fmt.width + fmt.active_start[0],
                    rowBytes);
    }
}

// Works on the packed, cropped buffers as one span, so both crops must run first; empty or unequal
// sample counts leave depth uncut.
void CapBase::cutLowSignal(const std::uint16_t* ir, std::uint16_t* depth) const {
    const std::size_t n = static_cast<std::size_t>(rcvFmts[Depth].active_w) * rcvFmts[Depth].active_h;
    if (n == 0 || n != static_cast<std::size_t>(rcvFmts[Ir].active_w) * rcvFmts[Ir].active_h) {
        return;
    }
    cutRow(ir, depth, n);
}

void CapBase::cutRow(const std::uint16_t* ir, std::uint16_t* depth, std::size_t n) const {
    decode::cutRow(depthRule(), ir, depth, n);
}

void CapBase::decodeDepthIr(const std::uint16_t* depthPlane, const std::uint16_t* irPlane, Frame& frame) const {
    const RcvImgFmt& df = rcvFmts[Depth];
    const RcvImgFmt& rf = rcvFmts[Ir];
    std::uint16_t* depth = frame.img[Depth].data.data();
    std::uint16_t* ir = frame.img[Ir].data.data();
    const bool sameArea = df.active_w == rf.active_w && df.active_h == rf.active_h;
    if (!sameArea) {
        // Areas of another shape: when they hold the same number of samples,
        // sample i of the one still lies under sample i of the other.
        cropActvDepth(depthPlane, df, depth);
        cropActvImage(irPlane, rf, ir);
        cutLowSignal(ir, depth);
        return;
    }
    // Row by row in one pass: the result equals cropping both planes and
    // then cutting.
    const decode::DepthRule rule = depthRule();
    const unsigned w = df.active_w;
    for (unsigned y = 0; y < df.active_h; ++y) {
        decode::depthIrRow(
            rule, depthPlane + static_cast<std::size_t>(df.active_start[1] + y) * df.width + df.active_start[0],
            irPlane + static_cast<std::size_t>(rf.active_start[1] + y) * rf.width + rf.active_start[0],
            depth + static_cast<std::size_t>(y) * w, ir + static_cast<std::size_t>(y) * w, w);
    }
}

// readHeader reads the received plane with camFiltered false, so conv_stat is 0 for every RAW
// plane.
void CapBase::copyRaw(const std::uint16_t* image, Frame& frame) {
    const std::uint16_t* p = image;
    for (unsigned i = 0; i < rawCount; ++i) {
        const int slot = RawG1 + static_cast<int>(i);
        const RcvImgFmt& fmt = rcvFmts[slot];
        std::memcpy(frame.img[slot].data.data(), p, static_cast<std::size_t>(fmt.pixels) * sizeof(std::uint16_t));
        readHeader(p, fmt, static_cast<ImageKind>(slot), false, frame.img[slot].info);
        p += fmt.pixels;
    }
}

}  // namespace qor
