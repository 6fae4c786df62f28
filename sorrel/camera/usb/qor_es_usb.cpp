/*
 * Implements the USB time-of-flight camera on top of a control transport (ctrl) and an image
 * capture (cap). Opening runs ctrl first, then cap, then openSequence, which settles the module's
 * processing mode, reads device, lens and mode tables through updateDeviceInfo and readModes,
 * gives the capture the current mode's MotionInfo and receive formats, and starts the back-command
 * thread. modeIndex maps a mode id to a position shared by modeList and motions, and currentMotion
 * resolves modeId through it. While auto exposure is on, capture counts frames and every
 * aeIntervalValue frames queues a message; the back-command thread then reads the camera's light
 * times and hands them to the capture.
 */
#include "camera/usb/qor_es_usb.h"

#include "pipeline/log.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace qor {

namespace {
// Up to 10 checks 20 ms apart, so startCapture waits at most about 200 ms for the module to report
// streaming before it returns success anyway.
constexpr unsigned kStartChecks = 10;  // module-state checks after a start
constexpr auto kStartCheckPause = std::chrono::milliseconds(20);
// Pause between attempts of the back-command thread to take the property lock, so it keeps
// rechecking backStop instead of blocking on the lock.
constexpr auto kLockRetryPause = std::chrono::milliseconds(1);
// Bits 20-25 of the serial number name the product line; 14 is the one whose
// camera applies a median filter itself.
constexpr std::uint32_t kMedFiltLine = 14;
}  // namespace

// Validation is reported through `result`, not thrown. Only operation mode 0 passes, and the mode
// check runs first, so a bad mode gives InvalidArgument even when a pointer is also null. No
// thread is started here, so destroying a failed object is harmless.
QorEsUsb::QorEsUsb(const OpInfo& options, std::recursive_mutex* propertyMutex, std::unique_ptr<CtrlBase> control,
                   std::unique_ptr<CapBase> capture, Result& result)
    : opInfo(options), cap(std::move(capture)), ctrl(std::move(control)), propMutex(propertyMutex) {
    if (opInfo.op_mode > 0) {
        SORREL_LOG("Invalid Operation Mode(%u)\n", static_cast<unsigned>(opInfo.op_mode));
        result = InvalidArgument;
        return;
    }
    if (!cap || !ctrl || propMutex == nullptr) {
        result = NullPointer;
        return;
    }
    result = Success;
}

// Joins the back-command thread if one is still running; cap and ctrl are released by their
// unique_ptrs after this body.
QorEsUsb::~QorEsUsb() {
    endBackThread();
}

// Any SDK kind not listed, DepthIr included, falls through to the module's DepthIr.
ModOutKind QorEsUsb::convImgOutKindToMod(ImgOutKind kind) {
    switch (kind) {
    case DepthOnly: return ModOutKind::DepthOnly;
    case IrOnly: return ModOutKind::IrOnly;
    case DepthIrRaw: return ModOutKind::DepthIrRaw;
    case RawOnly: return ModOutKind::RawOnly;
    default: return ModOutKind::DepthIr;
    }
}

// The module value is cast straight to the SDK enum, so both are used with the same numbering up
// to RawOnly; a larger value returns false and leaves `kind` untouched.
bool QorEsUsb::convImgOutKindToSdk(ModOutKind mod, ImgOutKind& kind) {
    const auto v = static_cast<std::uint8_t>(mod);
    if (v > static_cast<std::uint8_t>(ModOutKind::RawOnly)) {
        return false;
    }
    kind = static_cast<ImgOutKind>(v);
    return true;
}

// Operation mode 1 selects Special processing; every other value, 0 included, maps to Normal.
ModProcMode QorEsUsb::convOpModeToMod(OperationMode mode) {
    return mode == 1 ? ModProcMode::Special : ModProcMode::Normal;
}

// Null both for an id missing from modeIndex and for a position past the end of motions, e.g.
// after updateModeList cleared the tables.
const MotionInfo* QorEsUsb::currentMotion() const {
    const auto it = modeIndex.find(modeId);
    if (it == modeIndex.end() || it->second >= motions.size()) {
        return nullptr;
    }
    return &motions[it->second];
}

Result QorEsUsb::getDeviceList(std::vector<ConnDevice>& list) {
    return ctrl->getDeviceList(list);
}

// Only firmware 3.1.x is accepted; the revision is logged but never compared.
Result QorEsUsb::checkFirmVersion() {
    const Version& v = devInfo.firm_ver;
    if (v.major != 3 || v.minor != 1) {
        SORREL_LOG("This firm is not supported(%u.%u.%u)\n", v.major, v.minor, v.revision);
        return Unsupported;
    }
    return Success;
}

// captureIndex is produced by the control transport and names the capture device that belongs to
// the opened USB device. Each later failure undoes the earlier steps, so the object is left closed
// unless every step succeeded.
Result QorEsUsb::openDevice(unsigned short index) {
    unsigned int captureIndex = 0;
    Result r = ctrl->openUsbDevice(index, captureIndex);
    if (r != Success) {
        return r;
    }
    r = cap->openDevice(static_cast<unsigned short>(captureIndex));
    if (r != Success) {
        ctrl->closeDevice();
        return r;
    }
    r = openSequence(index);
    if (r != Success) {
        closeDevice();  // all or nothing
    }
    return r;
}

// The back-command thread is started only after the processing mode is settled and every device
// read has succeeded.
Result QorEsUsb::openSequence(unsigned short) {
    ModState state = ModState::Standby;
    Result r = ctrl->getModState(state);
    if (r != Success) {
        SORREL_LOG("Failed to get Module state\n");
        return r;
    }
    // Standby is refused with NotAvailable before any mode change is tried.
    if (state == ModState::Standby) {
        SORREL_LOG("Module is still standby\n");
        return NotAvailable;
    }
    // A module still streaming is stopped first; if that fails the open ends with Failed.
    if (state == ModState::Streaming && stopCapture() != Success) {
        return Failed;
    }

    ModProcMode proc = ModProcMode::PowerUp;
    r = ctrl->getOperationMode(proc);
    if (r != Success) {
        return r;
    }
    const ModProcMode wanted = convOpModeToMod(opInfo.op_mode);
    // PowerUp: the firmware is checked before the wanted mode is set. Normal: accepted only when
    // mode 0 is wanted. Special: when mode 1 is not wanted, the module goes back through PowerUp
    // and then into the wanted mode. Any other state is InvalidState.
    switch (proc) {
    case ModProcMode::PowerUp:
        r = ctrl->getDevInfo(devInfo);
        if (r != Success) {
            return r;
        }
        if (checkFirmVersion() != Success) {
            return Unsupported;
        }
        r = ctrl->setOperationMode(wanted);
        if (r != Success) {
            return r;
        }
        break;
    case ModProcMode::Normal:
        if (opInfo.op_mode != 0) {
            return InvalidState;
        }
        break;
    case ModProcMode::Special:
        if (opInfo.op_mode != 1) {
            r = ctrl->setOperationMode(ModProcMode::PowerUp);
            if (r == Success) {
                r = ctrl->setOperationMode(wanted);
            }
            if (r != Success) {
                return r;
            }
        }
        break;
    default:
        return InvalidState;
    }

    r = updateDeviceInfo();
    if (r != Success) {
        return r;
    }
    endBackThread();  // a second open without a close must not orphan a thread
    backThread = std::make_unique<std::thread>(&QorEsUsb::backCmdThread, this);
    return Success;
}

// Reads are grouped; each group stops at its first failing call and returns that result. modeIndex
// is cleared on entry, so currentMotion returns null until a full read has succeeded.
Result QorEsUsb::updateDeviceInfo() {
    modeIndex.clear();
    Result r = ctrl->getHwKind(devInfo.hw_kind);
    if (r == Success) {
        r = ctrl->getDevInfo(devInfo);
    }
    if (r != Success) {
        return r;
    }
    filters = CamFilterInfo{};
    // The product line is in serial bits 20-25: shift right by 20 and keep six bits. Serial
    // 0x00E00000 gives 0x0E = 14, which sets the median-filter flag.
    filters.cam_med_filt = ((devInfo.serial_no >> 20) & 0x3F) == kMedFiltLine;
    // Checked again because getDevInfo has just refreshed devInfo.
    if (checkFirmVersion() != Success) {
        return Unsupported;
    }

    unsigned short sensW = 0;
    unsigned short sensH = 0;
    Point2d point;
    unsigned short last = 0;
    std::uint64_t dist1[4] = {};
    std::uint64_t dist2[5] = {};
    unsigned int focal = 0;
    CamFov camFov;
    r = ctrl->getLdInfo(devInfo);
    if (r == Success) r = ctrl->getSensInfo(sensW, sensH, point, last);
    if (r == Success) r = ctrl->getFovInfo(camFov);
    if (r == Success) r = ctrl->getFocalLength(focal);
    if (r == Success) r = ctrl->getDistPrm1(dist1);
    if (r == Success) r = ctrl->getDistPrm2(dist2);
    if (r == Success) r = ctrl->getDepthInvalid(depthInvalidUpper, depthInvalidLower);
    if (r != Success) {
        return r;
    }
    lensInfo.sens_w = sensW;
    lensInfo.sens_h = sensH;
    fov = camFov;
    lensInfo.focal_len = focal;
    // The lens distortion array takes the four first-set parameters at positions 0-3 and the five
    // second-set ones at positions 4-8.
    std::copy(std::begin(dist1), std::end(dist1), lensInfo.dist.begin());
    std::copy(std::begin(dist2), std::end(dist2), lensInfo.dist.begin() + 4);
    lensInfo.cam_dist = false;

    std::vector<unsigned char> enabled;
    r = ctrl->getModeEnables(enabled);
    if (r != Success) {
        return r;
    }
    // Positions follow the order in which the camera lists enabled modes: enabled {3, 7} gives
    // modeIndex {3:0, 7:1}.
    for (std::size_t k = 0; k < enabled.size(); ++k) {
        modeIndex[enabled[k]] = static_cast<std::uint8_t>(k);
    }

    bool ae = false;
    AEIntervalInfo interval;
    unsigned char value = 0;
    r = ctrl->getAEState(ae);
    if (r == Success) r = ctrl->getAEIntervalInfo(interval);
    if (r == Success) r = ctrl->getAEInterval(value);
    if (r != Success) {
        return r;
    }
    aeOn = ae;
    aeMin = interval.min;
    aeMax = interval.max;
    aeIntervalValue = value;

    r = updateModeList();
    if (r != Success) {
        modeIndex.clear();
    }
    return r;
}

// Sizes modeList and motions to modeIndex and fills each position from the camera. It then reads
// the current mode, output kind, light times and trigger, and configures the capture for them. Any
// failing read returns at once; updateModeList then discards the partly filled tables.
Result QorEsUsb::readModes() {
    modeList.assign(modeIndex.size(), ModeInfo{});
    motions.assign(modeIndex.size(), MotionInfo{});
    for (const auto& [id, pos] : modeIndex) {
        ModeInfo& mi = modeList[pos];
        MotionInfo& mo = motions[pos];
        mi.id = id;
        Result r = ctrl->getModeInfo(id, mi, mo.depth_scale, mo.light_times, mo.raw_sat, mo.ir_dark);
        if (r == Success) r = ctrl->getIntSuppModeInfo(id, mo.int_supp);
        if (r == Success) r = ctrl->getModeDescription(id, mi.description);
        if (r != Success) {
            return r;
        }
        // A light-times range with a single value marks the mode as fixed; the light-times and AE
        // setters refuse changes for it.
        mi.lt_adjustable = mo.light_times.max != mo.light_times.min;
        unsigned char a = 0;
        unsigned char b = 0;
        r = ctrl->getIrLowLv(id, mo.ir_low_lv);
        if (r == Success) r = ctrl->getTofDrive(id, a, b);
        if (r == Success) r = ctrl->getImgThinCrop(id, mi);
        if (r != Success) {
            return r;
        }
        // The first drive value plus one is the frame-number step, e.g. 1 gives a step of 2. The
        // second selects 4 RAW planes for 1, 3 for 0 and none otherwise.
        mo.frame_step = static_cast<std::uint8_t>(a + 1);
        mo.raw_count = b == 1 ? 4 : (b == 0 ? 3 : 0);

        std::vector<ModOutKind> kinds;
        r = ctrl->getPsblImgKind(id, kinds);
        if (r != Success) {
            return r;
        }
        mi.img_kinds.clear();
        // Module kinds without an SDK equivalent are skipped; a mode left with no kind fails the
        // whole read with NotAvailable.
        for (const ModOutKind k : kinds) {
            ImgOutKind sdk = DepthOnly;
            if (convImgOutKindToSdk(k, sdk)) {
                mi.img_kinds.push_back(sdk);
            }
        }
        if (mi.img_kinds.empty()) {
            SORREL_LOG("Output image kind is empty\n");
            return NotAvailable;
        }
        // Values that are the same for every mode (filter flag, invalid-depth limits) are copied
        // into each MotionInfo, so the capture gets them whichever mode is set.
        mo.cam_med_filt = filters.cam_med_filt;
        mo.range_min = mi.range.min;
        mo.range_max = mi.range.max;
        mo.fps = mi.fps;
        mo.invalid_upper = depthInvalidUpper;
        mo.invalid_lower = depthInvalidLower;
    }

    unsigned char mode = 0;
    ModOutKind outKind = ModOutKind::DepthIr;
    unsigned int lightTimes = 0;
    ExtTriggerType trg = Standalone;
    Result r = ctrl->getMode(mode);
    if (r == Success) r = ctrl->getImgOutKind(outKind);
    if (r != Success) {
        return r;
    }
    ImgOutKind sdkKind = DepthIr;
    if (!convImgOutKindToSdk(outKind, sdkKind)) {
        SORREL_LOG("Current Output kind is not supported\n");
        return Unsupported;
    }
    r = ctrl->getLightTimes(lightTimes);
    if (r == Success) r = ctrl->getExtTrgType(trg);
    if (r != Success) {
        return r;
    }
    // Stored before the lookup, because currentMotion resolves modeId.
    modeId = mode;
    imgKinds = sdkKind;
    trigger = trg;
    const MotionInfo* motion = currentMotion();
    if (motion == nullptr) {
        SORREL_LOG("Invalid Motion Mode(%u)\n", mode);
        return NotAvailable;
    }
    // Mode parameters and light times reach the capture before updateImageFormat has it open its
    // stream for the formats.
    cap->setMotionInfo(*motion);
    cap->setLightTimes(lightTimes);
    r = updateImageFormat();
    if (r != Success) {
        return r;
    }
    updateLensPrm(modeId);
    return Success;
}

Result QorEsUsb::updateModeList() {
    const Result r = readModes();
    if (r != Success) {
        modeList.clear();
        motions.clear();
        modeIndex.clear();
    }
    return r;
}

// Decides which planes the current kinds use: DepthIrRaw uses depth, IR and RAW, while RawOnly
// uses only RAW. Formats are read into a copy of rcvFmts, so a failed read or a capture refusal
// leaves the published formats unchanged.
Result QorEsUsb::updateImageFormat() {
    const MotionInfo* motion = currentMotion();
    const unsigned raws = motion ? motion->raw_count : 0;
    const bool depth = imgKinds == DepthOnly || imgKinds == DepthIr || imgKinds == DepthIrRaw;
    const bool ir = imgKinds == IrOnly || imgKinds == DepthIr || imgKinds == DepthIrRaw;
    const bool raw = imgKinds == DepthIrRaw || imgKinds == RawOnly;
    if (!depth && !ir && !raw) {
        return Unsupported;
    }
    RcvImgFmts next = rcvFmts;
    Result r = Success;
    if (depth) {
        r = ctrl->getImgFmt(ModImgKind::Depth, next[Depth]);
    }
    if (r == Success && ir) {
        r = ctrl->getImgFmt(ModImgKind::Ir, next[Ir]);
    }
    if (r == Success && raw) {
        r = ctrl->getImgFmt(ModImgKind::Raw, next[RawG1]);
        // The camera reports one RAW format, which is copied to the further planes up to the
        // mode's plane count and never past four: raw_count 4 fills RawG1+1 to RawG1+3, while 0 or
        // 1 fills only RawG1.
        for (unsigned i = 1; r == Success && i < raws && i < 4; ++i) {
            next[RawG1 + i] = next[RawG1];
        }
    }
    if (r != Success) {
        return r;
    }
    // The capture checks the formats and opens its stream for them first:
    // only formats it decodes are published, because the frame buffers are
    // sized from the published ones.
    r = cap->setRcvImgFmt(imgKinds, next);
    if (r != Success) {
        return r;
    }
    rcvFmts = next;
    decideImgFmt();
    return Success;
}

// Rebuilds the published formats from rcvFmts; planes the current kinds don't use keep their
// defaults. Every plane has two bytes per pixel: a 640 x 480 plane gives 307200 pixels and 614400
// bytes.
void QorEsUsb::decideImgFmt() {
    imgFormats = ImageFormats{};
    const MotionInfo* motion = currentMotion();
    const unsigned raws = motion ? motion->raw_count : 0;
    auto fill = [](ImageFormat& f, std::uint16_t w, std::uint16_t h) {
        f.width = w;
        f.height = h;
        f.bpp = 2;
        f.pixels = static_cast<std::uint32_t>(w) * h;
        f.size = static_cast<std::uint64_t>(f.pixels) * 2;
    };
    for (const int slot : {static_cast<int>(Depth), static_cast<int>(Ir)}) {
        const bool used = slot == Depth ? (imgKinds == DepthOnly || imgKinds == DepthIr || imgKinds == DepthIrRaw)
                                        : (imgKinds == IrOnly || imgKinds == DepthIr || imgKinds == DepthIrRaw);
        if (used) {
            ImageFormat& f = imgFormats[slot];
            // Depth and IR are published at their active size, so the whole published image is the
            // active area and starts at the origin.
            fill(f, rcvFmts[slot].active_w, rcvFmts[slot].active_h);
            f.active_start = {0, 0};
            f.active_w = f.width;
            f.active_h = f.height;
        }
    }
    if (imgKinds == DepthIrRaw || imgKinds == RawOnly) {
        for (unsigned i = 0; i < raws && i < 4; ++i) {
            const RcvImgFmt& rf = rcvFmts[RawG1 + i];
            ImageFormat& f = imgFormats[RawG1 + i];
            // RAW planes keep the full received size and carry the received active window.
            fill(f, rf.width, rf.height);
            f.active_start = {rf.active_start[0], rf.active_start[1]};
            f.active_w = rf.active_w;
            f.active_h = rf.active_h;
        }
    }
}

// Copies the mode's thinning and crop into the lens parameters; an unknown mode leaves them
// unchanged.
void QorEsUsb::updateLensPrm(std::uint8_t mode) {
    const auto it = modeIndex.find(mode);
    if (it == modeIndex.end() || it->second >= modeList.size()) {
        return;
    }
    const ModeInfo& m = modeList[it->second];
    lensInfo.thin_w = m.thin_w;
    lensInfo.thin_h = m.thin_h;
    lensInfo.crop_x = m.crop_x;
    lensInfo.crop_y = m.crop_y;
}

// The capture is closed first. If that fails, its error is returned while the control transport
// and the back-command thread stay as they were. Otherwise the control result is returned once the
// thread has been joined.
Result QorEsUsb::closeDevice() {
    const Result c = cap->closeDevice();
    if (c != Success) {
        return c;
    }
    const Result r = ctrl->closeDevice();
    endBackThread();
    return r;
}

// With AE on, the current light times are read and set as the AE starting value before streaming
// begins.
Result QorEsUsb::startCapture() {
    if (aeOn) {
        unsigned int value = 0;
        Result r = ctrl->getLightTimes(value);
        if (r != Success) {
            SORREL_LOG("Failed to get current light times : %d\n", r);
            return r;
        }
        r = ctrl->setAELightTimes(value);
        if (r != Success) {
            SORREL_LOG("Failed to set light times for AE : %d\n", r);
            return r;
        }
    }
    // Resetting the counter puts the first read-back a full interval after the start.
    aeFrameCount = 0;
    const Result r = cap->startCapture();
    if (r != Success) {
        return r;
    }
    // The camera needs a moment to report streaming; it is not an error
    // when it takes longer.
    for (unsigned i = 0; i < kStartChecks; ++i) {
        std::this_thread::sleep_for(kStartCheckPause);
        ModState state = ModState::Standby;
        // A failed state read stops the capture and reports Failed; a module that never reports
        // Streaming within the checks still counts as success.
        if (ctrl->getModState(state) != Success) {
            stopCapture();
            return Failed;
        }
        if (state == ModState::Streaming) {
            break;
        }
    }
    return Success;
}

Result QorEsUsb::stopCapture() {
    const Result r = cap->stopCapture();
    if (r == Success) {
        aeFrameCount = 0;
    }
    return r;
}

// Every slot's buffer must hold at least the published pixel count; an undersized one fails with
// Empty before the capture is called.
Result QorEsUsb::capture(Frame& frame, std::recursive_mutex& devMutex, bool wait) {
    for (unsigned slot = 0; slot < kImageKinds; ++slot) {
        if (frame.img[slot].data.size() < imgFormats[slot].pixels) {
            SORREL_LOG("Image[%u] buffer is empty\n", slot);
            return Empty;
        }
    }
    const Result r = cap->capture(frame, devMutex, wait);
    if (r != Success) {
        return r;
    }
    // With aeIntervalValue 3, frames 1 and 2 raise the counter and frame 3 resets it and queues a
    // read-back, so the capture's light times are refreshed every third frame. An interval of 0 or
    // 1 queues a read-back for every frame.
    if (aeOn) {
        const std::uint8_t n = static_cast<std::uint8_t>(aeFrameCount + 1);
        if (n >= aeIntervalValue) {
            aeFrameCount = 0;
            sendBackMsg(static_cast<std::uint8_t>(BackMsg::ReadAELightTimes));
        } else {
            aeFrameCount = n;
        }
    }
    return Success;
}

Result QorEsUsb::cancel() {
    return cap->cancel();
}

// ---- back-command thread ---------------------------------------------------

void QorEsUsb::sendBackMsg(std::uint8_t msg) {
    {
        // The message is queued under backMutex, and the waiter is notified after the lock is
        // released.
        std::lock_guard lock(backMutex);
        backQue.push_back(msg);
    }
    backCond.notify_one();
}

// Blocks until a message is queued; messages are handled in the order they were sent.
std::uint8_t QorEsUsb::recvBackMsg() {
    std::unique_lock lock(backMutex);
    backCond.wait(lock, [this] { return !backQue.empty(); });
    const std::uint8_t msg = backQue.front();
    backQue.pop_front();
    return msg;
}

// Runs until End arrives or, while it waits for the property lock, backStop is set. A failed
// read-back leaves the capture's light times as they were.
void QorEsUsb::backCmdThread() {
    for (;;) {
        const std::uint8_t msg = recvBackMsg();
        switch (static_cast<BackMsg>(msg)) {
        case BackMsg::ReadAELightTimes: {
            // closeDevice joins this thread while the closing thread holds
            // the property lock: never block on that lock, give up once the
            // end is requested.
            std::unique_lock lock(*propMutex, std::defer_lock);
            while (!lock.try_lock()) {
                if (backStop.load()) {
                    return;
                }
                std::this_thread::sleep_for(kLockRetryPause);
            }
            unsigned int value = 0;
            if (ctrl->getAELightTimes(value) == Success) {
                cap->setLightTimes(value);
            }
            break;
        }
        case BackMsg::End:
            return;
        default:
            SORREL_LOG("Unknown command : %u\n", msg);
            break;
        }
    }
}

// backStop is set before End is queued, so a thread spinning on the property lock gives up even
// when End sits behind read-back messages. After the join the flag is reset and leftover messages
// are dropped, so the next thread starts with an empty queue.
void QorEsUsb::endBackThread() {
    if (!backThread) {
        return;
    }
    backStop = true;
    sendBackMsg(static_cast<std::uint8_t>(BackMsg::End));
    backThread->join();
    backThread.reset();
    backStop = false;
    std::lock_guard lock(backMutex);
    backQue.clear();
}

}  // namespace qor
