/*
 * Implements the extension-unit exchange shared by every transport, and the typed command methods
 * built on it. Each command method fills a kMaxFrame stack buffer and goes through query,
 * queryMode or command into sendExtensionUnit. That call writes the request to the control picked
 * by its size, reads the response and re-reads while the camera flags Busy, then checks the echo
 * and flag with isReqCmdSucceed. Getters then decode little-endian fields from byte 2 of the
 * response, since byte 0 holds the echoed command and byte 1 the flag. The subclass's writeControl
 * and readControl are the only calls that reach the device.
 */
#include "camera/usb/ctrl_base.h"

#include "pipeline/log.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace qor {

namespace {

using usb::XuCmd;
using usb::XuFlg;

// The only frame sizes the request and response controls accept; kLarge equals
// CtrlBase::kMaxFrame, so a 46-byte response fills the whole buffer.
constexpr unsigned char kSmall = 8;
constexpr unsigned char kMedium = 16;
constexpr unsigned char kLarge = 46;

// Low byte first: bytes 0x34 0x12 give 0x1234.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The 32 bits at p form the low half and those at p + 4 the high half.
std::uint64_t le64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

// Inverse of le16; put32 writes its low 16 bits at p and its high 16 bits at p + 2.
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, static_cast<std::uint16_t>(v));
    put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

// Request control for a request size; 0 when the size is not one of the three.
std::uint8_t requestSelector(unsigned size) {
    switch (size) {
    case kSmall: return usb::kSelRequest8;
    case kMedium: return usb::kSelRequest16;
    case kLarge: return usb::kSelRequest46;
    default: return 0;
    }
}

// Same mapping, onto the response controls; 0 again marks an unsupported size, which
// sendExtensionUnit turns into InvalidArgument.
std::uint8_t responseSelector(unsigned size) {
    switch (size) {
    case kSmall: return usb::kSelResponse8;
    case kMedium: return usb::kSelResponse16;
    case kLarge: return usb::kSelResponse46;
    default: return 0;
    }
}

struct FlagEntry {
    XuFlg flag;
    const char* text;
    Result result;
};

// isReqCmdSucceed scans this table in order and stops at the first match, so a flag listed twice
// keeps its first entry. A flag missing from it is logged as "Unknown error" and returns Failed.
constexpr FlagEntry kFlags[] = {
    {XuFlg::SensorHwError, "Sensor Hardware Error", Failed},
    {XuFlg::FpgaHwError, "FPGA Hardware Error", Failed},
    {XuFlg::SensorFpgaVersionError, "Sensor/FPGA Version Error", Unsupported},
    {XuFlg::UsbFirmVersionError, "USB Peripheral Controller Firmware Version Error", Unsupported},
    {XuFlg::SensorFpgaUsbFirmVersionError, "Sensor/FPGA and USB Peripheral Controller Firmware Version Error",
     Unsupported},
    {XuFlg::InvalidXuCommunication, "Invalid XU Communication", Failed},
    {XuFlg::InvalidXuRequest, "Invalid XU Request", Failed},
    {XuFlg::FirmMapVersionError, "Firmware-Map Version Error", Unsupported},
    {XuFlg::InvalidCameraParameter, "Invalid Camera Parameter", Failed},
    {XuFlg::InvalidCommandForState, "Invalid Command for Current FW state", InvalidState},
    {XuFlg::InvalidParam, "Invalid param", OutOfRange},
    {XuFlg::Busy, "Busy", Failed},
};

}  // namespace

CtrlBase::CtrlBase() = default;

CtrlBase::~CtrlBase() = default;

// Both sizes are checked before any byte is written, so a bad size never reaches the device and
// leaves buf untouched.
Result CtrlBase::sendExtensionUnit(XuCmd cmd, unsigned char sendSize, unsigned char recvSize, bool withData,
                                   unsigned char* buf) {
    const std::uint8_t reqSel = requestSelector(sendSize);
    if (reqSel == 0) {
        SORREL_LOG("invalid send size=%u\n", sendSize);
        return InvalidArgument;
    }
    // Exchanges without data read their 8-byte answer from the request-8 control, even when the
    // request went out on a larger control. setCalbOpInfo does exactly that with its 16-byte
    // request.
    std::uint8_t rspSel = usb::kSelRequest8;
    if (withData) {
        rspSel = responseSelector(recvSize);
        if (rspSel == 0) {
            SORREL_LOG("invalid recv size=%u\n", recvSize);
            return InvalidArgument;
        }
    } else if (recvSize != kSmall) {
        // Control 1 holds 8 bytes; anything else would overrun or under-read it.
        SORREL_LOG("invalid recv size=%u\n", recvSize);
        return InvalidArgument;
    }

    // The caller's parameters start at byte 2; the command code and a zeroed flag byte go in front
    // of them here.
    buf[0] = static_cast<std::uint8_t>(cmd);
    buf[1] = 0;
    Result r = writeControl(reqSel, sendSize, buf);
    if (r != Success) {
        SORREL_LOG("send Extension Unit failed(request)\n");
        return r;
    }
    // The response overwrites buf from byte 0; request bytes past recvSize keep their old values.
    r = readControl(rspSel, recvSize, buf);
    if (r != Success) {
        SORREL_LOG("send Extension Unit failed(response)\n");
        return r;
    }
    // At most kBusyRetries (6000) re-reads. For SetMode and SetOperationMode each one waits 100
    // ms, up to about 600 s in all; other commands are re-read back to back. A response still Busy
    // after the last re-read reaches isReqCmdSucceed, which maps Busy to Failed.
    for (unsigned rereads = 0; buf[1] == static_cast<std::uint8_t>(XuFlg::Busy) && rereads < kBusyRetries;
         ++rereads) {
        waitForModuleBusy(cmd);
        r = readControl(rspSel, recvSize, buf);
        if (r != Success) {
            SORREL_LOG("send Extension Unit failed(response)\n");
            return r;
        }
        // A busy camera does not echo reliably; the echo is taken as given.
        buf[0] = static_cast<std::uint8_t>(cmd);
    }
    // Success only when byte 0 echoes cmd and byte 1 is XuFlg::Ok; any other flag maps through
    // kFlags.
    return isReqCmdSucceed(cmd, static_cast<XuCmd>(buf[0]), static_cast<XuFlg>(buf[1]));
}

bool CtrlBase::isUsbConnected() {
    // Zeroed, so the request carries 0 in its flag and parameter bytes.
    std::uint8_t buf[kMaxFrame] = {};
    buf[0] = static_cast<std::uint8_t>(XuCmd::GetModState);
    if (writeControl(usb::kSelRequest8, kSmall, buf) != Success) {
        return false;
    }
    // Complete the exchange so the camera is ready for the next command;
    // its outcome does not matter here.
    if (readControl(usb::kSelResponse8, kSmall, buf) == Success) {
        // Drains Busy answers like sendExtensionUnit does, but with no pause and stopping at the
        // first failed read.
        for (unsigned n = 0; buf[1] == static_cast<std::uint8_t>(XuFlg::Busy) && n < kBusyRetries; ++n) {
            if (readControl(usb::kSelResponse8, kSmall, buf) != Success) {
                break;
            }
        }
    }
    // Reached once the write has succeeded, whatever the reads returned.
    return true;
}

// The echo is checked first, so a wrong command with an Ok flag still gives Failed.
Result CtrlBase::isReqCmdSucceed(XuCmd sent, XuCmd received, XuFlg flag) {
    if (received != sent) {
        SORREL_LOG("Command not match : send=0x%x recv=0x%x\n", static_cast<unsigned>(sent),
                   static_cast<unsigned>(received));
        return Failed;
    }
    if (flag == XuFlg::Ok) {
        return Success;
    }
    const char* text = "Unknown error";
    Result r = Failed;
    for (const auto& e : kFlags) {
        if (e.flag == flag) {
            text = e.text;
            r = e.result;
            break;
        }
    }
    // Every flag other than Ok is logged, whether listed in kFlags or not.
    SORREL_LOG("Receive invalid Flag (%s:flg=%u, id=0x%x)\n", text, static_cast<unsigned>(flag),
               static_cast<unsigned>(sent));
    return r;
}

// Only the two mode changes pause; subclasses may override this to change the wait.
void CtrlBase::waitForModuleBusy(XuCmd cmd) {
    if (cmd == XuCmd::SetMode || cmd == XuCmd::SetOperationMode) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Clears the whole frame, so every request parameter byte goes out as 0. buf must hold kMaxFrame
// bytes. The request is always 8 bytes, and the response is read with data from the control
// matching recvSize.
Result CtrlBase::query(XuCmd cmd, unsigned char recvSize, std::uint8_t* buf) {
    std::memset(buf, 0, kMaxFrame);
    return sendExtensionUnit(cmd, kSmall, recvSize, true, buf);
}

// Byte 2 carries the mode, or for getImgFmt the image kind; the response echoes it there too.
Result CtrlBase::queryMode(XuCmd cmd, unsigned char mode, unsigned char recvSize, std::uint8_t* buf) {
    std::memset(buf, 0, kMaxFrame);
    buf[2] = mode;
    return sendExtensionUnit(cmd, kSmall, recvSize, true, buf);
}

// Callers pass a zeroed frame with their values from byte 2; the 8-byte acknowledgement comes back
// from the request-8 control.
Result CtrlBase::command(XuCmd cmd, std::uint8_t* buf) {
    return sendExtensionUnit(cmd, kSmall, kSmall, false, buf);
}

Result CtrlBase::getModState(ModState& state) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetModState, kSmall, b);
    if (r == Success) {
        // Byte 2 is cast as is, without a range check.
        state = static_cast<ModState>(b[2]);
    }
    return r;
}

// Example: bytes 2-5 of 01 00 02 00 give 1 * 65536 + 2 = 0x00010002.
Result CtrlBase::getHwKind(unsigned int& kind) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetHwKind, kSmall, b);
    if (r == Success) {
        // The first word is the high half.
        kind = static_cast<unsigned int>(le16(b + 2)) * 65536u + le16(b + 4);
    }
    return r;
}

// Fields lie back to back from byte 2: serial (2-5), map version (6, 7, 8-9), adjustment number
// (10-13), firmware version (14, 15, 16-17) and calibration word (18-19). Only these members of
// info are written.
Result CtrlBase::getDevInfo(DeviceInfo& info) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetDevInfo, kLarge, b);
    if (r == Success) {
        info.serial_no = le32(b + 2);
        info.map_ver = {b[6], b[7], le16(b + 8)};
        info.adjust_no = le32(b + 10);
        info.firm_ver = {b[14], b[15], le16(b + 16)};
        info.correct_calib = le16(b + 18);
    }
    return r;
}

// Writes only the two laser members, so it can complete a DeviceInfo already filled by getDevInfo.
Result CtrlBase::getLdInfo(DeviceInfo& info) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetLdInfo, kSmall, b);
    if (r == Success) {
        info.ld_wave = le16(b + 2);
        info.ld_enable = le16(b + 4);
    }
    return r;
}

// Five 16-bit fields in bytes 2-11 of the 16-byte response: width, height, the point's two
// coordinates, then last.
Result CtrlBase::getSensInfo(unsigned short& w, unsigned short& h, Point2d& point, unsigned short& last) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetSensInfo, kMedium, b);
    if (r == Success) {
        w = le16(b + 2);
        h = le16(b + 4);
        point = {le16(b + 6), le16(b + 8)};
        last = le16(b + 10);
    }
    return r;
}

Result CtrlBase::getFovInfo(CamFov& fov) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetFovInfo, kSmall, b);
    if (r == Success) {
        // Two 16-bit values from bytes 2-3 and 4-5, in member order.
        fov = {le16(b + 2), le16(b + 4)};
    }
    return r;
}

Result CtrlBase::getFocalLength(unsigned int& focal) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetFocalLength, kSmall, b);
    if (r == Success) {
        focal = le32(b + 2);
    }
    return r;
}

// Four raw 64-bit words from bytes 2-33; the bits are passed on unconverted.
Result CtrlBase::getDistPrm1(std::uint64_t (&prm)[4]) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetDistPrm1, kLarge, b);
    if (r == Success) {
        for (int i = 0; i < 4; ++i) {
            prm[i] = le64(b + 2 + 8 * i);
        }
    }
    return r;
}

// Five raw 64-bit words from bytes 2-41, the most the 46-byte frame can hold after the header.
Result CtrlBase::getDistPrm2(std::uint64_t (&prm)[5]) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetDistPrm2, kLarge, b);
    if (r == Success) {
        for (int i = 0; i < 5; ++i) {
            prm[i] = le64(b + 2 + 8 * i);
        }
    }
    return r;
}

Result CtrlBase::getDepthInvalid(unsigned short& upper, unsigned short& lower) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetDepthInvalid, kSmall, b);
    if (r == Success) {
        lower = le16(b + 2);  // the lower limit comes first
        upper = le16(b + 4);
    }
    return r;
}

// Returns the indices whose flag byte is exactly 1. Example: count 4 with flags 1, 0, 1, 1 gives
// {0, 2, 3}. The clamp keeps reads within bytes 3-45, and modes is cleared only on success.
Result CtrlBase::getModeEnables(std::vector<unsigned char>& modes) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetModeEnables, kLarge, b);
    if (r == Success) {
        // The response holds at most 43 flags after the count.
        const unsigned n = std::min<unsigned>(b[2], kLarge - 3);
        modes.clear();
        for (unsigned k = 0; k < n; ++k) {
            if (b[3 + k] == 1) {
                modes.push_back(static_cast<unsigned char>(k));
            }
        }
    }
    return r;
}

Result CtrlBase::getAEState(bool& enabled) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetAEState, kSmall, b);
    if (r == Success) {
        // Any byte other than 1 reads as disabled.
        enabled = b[2] == 1;
    }
    return r;
}

Result CtrlBase::setAEState(bool enabled) {
    std::uint8_t b[kMaxFrame] = {};
    b[2] = enabled ? 1 : 0;
    return command(XuCmd::SetAEState, b);
}

// Minimum, current value and maximum sit in bytes 2, 3 and 4.
Result CtrlBase::getAEIntervalInfo(AEIntervalInfo& info) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetAEIntervalInfo, kSmall, b);
    if (r == Success) {
        info.min = b[2];
        info.value = b[3];
        info.max = b[4];
    }
    return r;
}

Result CtrlBase::getAEInterval(unsigned char& interval) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetAEInterval, kSmall, b);
    if (r == Success) {
        interval = b[2];
    }
    return r;
}

Result CtrlBase::setAEInterval(unsigned char interval) {
    std::uint8_t b[kMaxFrame] = {};
    b[2] = interval;
    return command(XuCmd::SetAEInterval, b);
}

Result CtrlBase::getAELightTimes(unsigned int& value) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetAELightTimes, kSmall, b);
    if (r == Success) {
        value = le32(b + 2);
    }
    return r;
}

Result CtrlBase::getExtTrgType(ExtTriggerType& type) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetExtTrgType, kSmall, b);
    if (r == Success) {
        // A byte outside Standalone..Master is reported as Standalone instead of being cast.
        type = (b[2] >= Standalone && b[2] <= Master) ? static_cast<ExtTriggerType>(b[2]) : Standalone;
    }
    return r;
}

Result CtrlBase::setExtTrgType(ExtTriggerType type) {
    std::uint8_t b[kMaxFrame] = {};
    b[2] = static_cast<std::uint8_t>(type);
    return command(XuCmd::SetExtTrgType, b);
}

Result CtrlBase::getExtTrgOffset(unsigned char& offset) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetExtTrgOffset, kSmall, b);
    if (r == Success) {
        offset = b[2];
    }
    return r;
}

Result CtrlBase::setExtTrgOffset(unsigned char offset) {
    std::uint8_t b[kMaxFrame] = {};
    b[2] = offset;
    return command(XuCmd::SetExtTrgOffset, b);
}

Result CtrlBase::setTmpCrctLT(unsigned int value) {
    std::uint8_t b[kMaxFrame] = {};
    // Little-endian in bytes 2-5, the same layout getLightTimes reads.
    put32(b + 2, value);
    return command(XuCmd::SetTmpCrctLT, b);
}

// Outputs are written only after two checks: byte 2 must echo the requested mode and byte 3 must
// be non-zero. Light times are 32-bit at 10, 14 and 18, and byte 22 is skipped. The three-member
// thresholds take bytes 26, 30, 28 for rawSat and 34, 38, 36 for irDark, in member order, not
// ascending.
Result CtrlBase::getModeInfo(unsigned char mode, ModeInfo& info, unsigned char& depthScale,
                             LightTimesInfo& lightTimes, SignalThresholdInfo& rawSat, SignalThresholdInfo& irDark) {
    std::uint8_t b[kMaxFrame];
    const Result r = queryMode(XuCmd::GetModeInfo, mode, kLarge, b);
    if (r != Success) {
        return r;
    }
    // A different mode means the answer does not belong to this request; every output stays
    // untouched.
    if (b[2] != mode) {
        SORREL_LOG("Receive mode is failed (send:%u, receive:%u)\n", mode, b[2]);
        return Failed;
    }
    if (b[3] == 0) {
        SORREL_LOG("Mode %u is invalid\n", mode);
        return InvalidArgument;
    }
    info.range_calib = le16(b + 4);
    info.range = {le16(b + 6), le16(b + 8)};
    lightTimes.min = le32(b + 10);
    lightTimes.value = le32(b + 14);
    lightTimes.max = le32(b + 18);
    depthScale = b[23];
    info.fps = le16(b + 24);
    rawSat = {le16(b + 26), le16(b + 30), le16(b + 28)};
    irDark = {le16(b + 34), le16(b + 38), le16(b + 36)};
    return Success;
}

Result CtrlBase::getIrLowLv(unsigned char mode, unsigned short& level) {
    std::uint8_t b[kMaxFrame];
    const Result r = queryMode(XuCmd::GetIrLowLv, mode, kSmall, b);
    if (r == Success) {
        level = le16(b + 2);
    }
    return r;
}

// Two single bytes, 2 and 3, in the order they are returned.
Result CtrlBase::getTofDrive(unsigned char mode, unsigned char& a, unsigned char& bOut) {
    std::uint8_t b[kMaxFrame];
    const Result r = queryMode(XuCmd::GetTofDrive, mode, kSmall, b);
    if (r == Success) {
        a = b[2];
        bOut = b[3];
    }
    return r;
}

// Thinning factors are single bytes and crop offsets 16-bit; only these four members of info are
// written.
Result CtrlBase::getImgThinCrop(unsigned char mode, ModeInfo& info) {
    std::uint8_t b[kMaxFrame];
    const Result r = queryMode(XuCmd::GetImgThinCrop, mode, kSmall, b);
    if (r == Success) {
        info.thin_w = b[2];
        info.thin_h = b[3];
        info.crop_x = le16(b + 4);
        info.crop_y = le16(b + 6);
    }
    return r;
}

Result CtrlBase::getMode(unsigned char& mode) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetMode, kSmall, b);
    if (r == Success) {
        mode = b[2];
    }
    return r;
}

Result CtrlBase::setMode(unsigned char mode) {
    std::uint8_t b[kMaxFrame] = {};
    b[2] = mode;
    // A Busy answer to SetMode is re-read with 100 ms pauses, the slowest case of
    // sendExtensionUnit.
    return command(XuCmd::SetMode, b);
}

Result CtrlBase::getLightTimes(unsigned int& value) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetLightTimes, kSmall, b);
    if (r == Success) {
        value = le32(b + 2);
    }
    return r;
}

// Also used by setAELightTimes; the value goes little-endian into bytes 2-5.
Result CtrlBase::setLightTimes(unsigned int value) {
    std::uint8_t b[kMaxFrame] = {};
    put32(b + 2, value);
    return command(XuCmd::SetLightTimes, b);
}

Result CtrlBase::setAELightTimes(unsigned int value) {
    // The camera takes the AE hand-over through the ordinary light-times command.
    return setLightTimes(value);
}

// Six flag bytes, 2-7, stand for kinds 0-5 and fit the 8-byte response. Example: flags 1, 1, 0, 0,
// 1, 0 give kinds 0, 1 and 4.
Result CtrlBase::getPsblImgKind(unsigned char mode, std::vector<ModOutKind>& kinds) {
    std::uint8_t b[kMaxFrame];
    const Result r = queryMode(XuCmd::GetPsblImgKind, mode, kSmall, b);
    if (r == Success) {
        kinds.clear();
        for (unsigned k = 0; k <= 5; ++k) {
            if (b[2 + k] == 1) {
                kinds.push_back(static_cast<ModOutKind>(k));
            }
        }
    }
    return r;
}

Result CtrlBase::getImgOutKind(ModOutKind& kind) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetImgOutKind, kSmall, b);
    if (r == Success) {
        kind = static_cast<ModOutKind>(b[2]);
    }
    return r;
}

Result CtrlBase::setImgOutKind(ModOutKind kind) {
    std::uint8_t b[kMaxFrame] = {};
    b[2] = static_cast<std::uint8_t>(kind);
    return command(XuCmd::SetImgOutKind, b);
}

// Decoded into a local and copied to fmt only on success, so a failed call leaves fmt whole. The
// five header-item columns come from bytes 20-24.
Result CtrlBase::getImgFmt(ModImgKind kind, RcvImgFmt& fmt) {
    std::uint8_t b[kMaxFrame];
    const Result r = queryMode(XuCmd::GetImgFmt, static_cast<unsigned char>(kind), kLarge, b);
    if (r == Success) {
        RcvImgFmt f;
        f.width = le16(b + 2);
        f.height = le16(b + 4);
        // Widened before multiplying so the product cannot wrap at 16 bits: 640 x 480 gives
        // 307200.
        f.pixels = static_cast<std::uint32_t>(f.width) * f.height;
        f.active_start[0] = le16(b + 6);
        f.active_start[1] = le16(b + 8);
        f.active_w = le16(b + 10);
        f.active_h = le16(b + 12);
        // Rows and lengths of the header items are fixed; the camera gives the columns.
        constexpr std::uint16_t rows[5] = {0, 0, 0, 1, 1};
        constexpr std::uint8_t lengths[5] = {1, 3, 4, 1, 1};
        for (int i = 0; i < 5; ++i) {
            f.items[i] = {b[20 + i], rows[i], lengths[i]};
        }
        fmt = f;
    }
    return r;
}

// Reads at most 44 bytes from byte 2 and stops at the first NUL; a description that fills all 44
// bytes is taken whole without one.
Result CtrlBase::getModeDescription(unsigned char mode, std::string& text) {
    std::uint8_t b[kMaxFrame];
    const Result r = queryMode(XuCmd::GetModeDescription, mode, kLarge, b);
    if (r == Success) {
        const char* s = reinterpret_cast<const char*>(b + 2);
        text.assign(s, strnlen(s, kLarge - 2));
    }
    return r;
}

Result CtrlBase::getRawSatTh(unsigned short& value) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetRawSatTh, kSmall, b);
    if (r == Success) {
        value = le16(b + 2);
    }
    return r;
}

Result CtrlBase::setRawSatTh(unsigned short value) {
    std::uint8_t b[kMaxFrame] = {};
    put16(b + 2, value);
    return command(XuCmd::SetRawSatTh, b);
}

Result CtrlBase::getIrDarkTh(unsigned short& value) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetIrDarkTh, kSmall, b);
    if (r == Success) {
        value = le16(b + 2);
    }
    return r;
}

Result CtrlBase::setIrDarkTh(unsigned short value) {
    std::uint8_t b[kMaxFrame] = {};
    put16(b + 2, value);
    return command(XuCmd::SetIrDarkTh, b);
}

// Byte 2 is the current mode. Setting i (manual, auto1, auto2, auto3) takes bytes 7 + i, 11 + i
// and 3 + i in RangeValueU8 member order; for auto1 these are bytes 8, 12 and 4.
Result CtrlBase::getIntSuppModeInfo(unsigned char mode, IntSuppInfo& info) {
    std::uint8_t b[kMaxFrame];
    const Result r = queryMode(XuCmd::GetIntSuppModeInfo, mode, kMedium, b);
    if (r == Success) {
        info.mode = b[2];
        RangeValueU8* params[4] = {&info.manual, &info.auto1, &info.auto2, &info.auto3};
        for (int i = 0; i < 4; ++i) {
            *params[i] = {b[7 + i], b[11 + i], b[3 + i]};
        }
    }
    return r;
}

// Only the value members are written, so ranges read earlier by getIntSuppModeInfo stay.
Result CtrlBase::getIntSuppInfo(IntSuppInfo& info) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetIntSuppInfo, kSmall, b);
    if (r == Success) {
        info.mode = b[2];
        info.manual.value = b[3];
        info.auto1.value = b[4];
        info.auto2.value = b[5];
        info.auto3.value = b[6];
    }
    return r;
}

// Same bytes 2-6 as getIntSuppInfo reads, so reading then writing an unchanged IntSuppInfo sends
// back what the camera gave.
Result CtrlBase::setIntSuppInfo(const IntSuppInfo& info) {
    std::uint8_t b[kMaxFrame] = {};
    b[2] = info.mode;
    b[3] = info.manual.value;
    b[4] = info.auto1.value;
    b[5] = info.auto2.value;
    b[6] = info.auto3.value;
    return command(XuCmd::SetIntSuppInfo, b);
}

Result CtrlBase::getOperationMode(ModProcMode& mode) {
    std::uint8_t b[kMaxFrame];
    const Result r = query(XuCmd::GetOperationMode, kSmall, b);
    if (r == Success) {
        mode = static_cast<ModProcMode>(b[2]);
    }
    return r;
}

Result CtrlBase::setOperationMode(ModProcMode mode) {
    std::uint8_t b[kMaxFrame] = {};
    b[2] = static_cast<std::uint8_t>(mode);
    // Like SetMode, a Busy answer here is re-read with 100 ms pauses.
    return command(XuCmd::SetOperationMode, b);
}

// The only setter with a 16-byte request, so it calls sendExtensionUnit directly. Byte 3 stays 0,
// and the 8-byte acknowledgement is read from the request-8 control.
Result CtrlBase::setCalbOpInfo(ModOutKind kind, unsigned short a, unsigned short bv, unsigned char c,
                               unsigned char d, unsigned short e) {
    std::uint8_t b[kMaxFrame] = {};
    b[2] = static_cast<std::uint8_t>(kind);
    put16(b + 4, a);
    put16(b + 6, bv);
    b[8] = c;
    b[9] = d;
    put16(b + 10, e);
    return sendExtensionUnit(XuCmd::SetCalbOpInfo, kMedium, kSmall, false, b);
}

}  // namespace qor
