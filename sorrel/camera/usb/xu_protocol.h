// Wire vocabulary of the camera's vendor extension unit: command codes,
// response flags, the camera-side enumerations and the layout of one
// received image plane.
#pragma once

#include <cstdint>

namespace qor {
namespace usb {

// Command codes (request byte 0, echoed in response byte 0).
enum class XuCmd : std::uint8_t {
    GetModState = 0x01,
    GetHwKind = 0x10,
    GetDevInfo = 0x11,
    GetLdInfo = 0x12,
    GetSensInfo = 0x13,
    GetFovInfo = 0x14,
    GetFocalLength = 0x15,
    GetDistPrm1 = 0x16,
    GetDistPrm2 = 0x17,
    GetDepthInvalid = 0x18,
    GetModeEnables = 0x19,
    GetAEState = 0x1D,
    SetAEState = 0x1E,
    GetAEIntervalInfo = 0x1F,
    GetAEInterval = 0x20,
    SetAEInterval = 0x21,
    GetAELightTimes = 0x22,
    GetExtTrgType = 0x24,
    SetExtTrgType = 0x25,
    GetExtTrgOffset = 0x26,
    SetExtTrgOffset = 0x27,
    SetTmpCrctLT = 0x28,
    GetModeInfo = 0x50,
    GetIrLowLv = 0x52,
    GetTofDrive = 0x53,
    GetImgThinCrop = 0x54,
    GetMode = 0x55,
    SetMode = 0x56,
    GetLightTimes = 0x57,
    SetLightTimes = 0x58,  // also used to hand the AE light times back
    GetPsblImgKind = 0x59,
    GetImgOutKind = 0x5A,
    SetImgOutKind = 0x5B,
    GetImgFmt = 0x5C,
    GetModeDescription = 0x5D,
    GetRawSatTh = 0x5E,
    SetRawSatTh = 0x5F,
    GetIrDarkTh = 0x60,
    SetIrDarkTh = 0x61,
    GetIntSuppModeInfo = 0x62,
    GetIntSuppInfo = 0x63,
    SetIntSuppInfo = 0x64,
    GetOperationMode = 0xE0,
    SetOperationMode = 0xE1,
    SetCalbOpInfo = 0xE2,
};

// Response flags (response byte 1).
enum class XuFlg : std::uint8_t {
    Ok = 0x00,
    SensorHwError = 0x89,
    FpgaHwError = 0x8A,
    SensorFpgaVersionError = 0x91,
    UsbFirmVersionError = 0x92,
    SensorFpgaUsbFirmVersionError = 0x93,
    InvalidXuCommunication = 0x99,
    InvalidXuRequest = 0x9A,
    FirmMapVersionError = 0xA1,
    InvalidCameraParameter = 0xA2,
    InvalidCommandForState = 0xA9,
    InvalidParam = 0xAA,
    Busy = 0xAB,
};

// Extension-unit controls (selectors) and their sizes in bytes.
inline constexpr std::uint8_t kSelRequest8 = 1;    // 8-byte requests; setter responses
inline constexpr std::uint8_t kSelResponse8 = 2;
inline constexpr std::uint8_t kSelRequest46 = 3;
inline constexpr std::uint8_t kSelResponse46 = 4;
inline constexpr std::uint8_t kSelRequest16 = 5;
inline constexpr std::uint8_t kSelResponse16 = 6;

}  // namespace usb

// Camera module state (command 0x01).
enum class ModState : std::uint8_t {
    Standby = 0,    // not ready for use
    Streaming = 3,  // every other value: ready, not streaming
};

// Processing mode of the camera (commands 0xE0, 0xE1).
enum class ModProcMode : std::uint8_t {
    PowerUp = 0,
    Normal = 1,
    Special = 3,  // what operation mode 1 maps to
};

// Image combination on the camera side (commands 0x59-0x5B); 0-4 mean the
// same as ImgOutKind 0-4, the camera may report further kinds.
enum class ModOutKind : std::uint8_t {
    DepthOnly = 0,
    IrOnly = 1,
    DepthIr = 2,
    DepthIrRaw = 3,
    RawOnly = 4,
};

// Plane selector of command 0x5C.
enum class ModImgKind : std::uint8_t {
    Depth = 0,
    Ir = 1,
    Raw = 2,
};

// Where one header item sits inside a plane, in samples.
struct HeaderItem {
    std::uint16_t column = 0;
    std::uint16_t row = 0;
    std::uint8_t length = 0;

    bool operator==(const HeaderItem&) const = default;
};

// Layout of one plane as the camera sends it (answer of 0x5C).
struct RcvImgFmt {
    std::uint16_t width = 0;              // full plane width, samples (header included)
    std::uint16_t height = 0;             // full plane height, rows (header included)
    std::uint32_t pixels = 0;             // width x height
    std::uint16_t active_start[2] = {};   // x, y of the image area
    std::uint16_t active_w = 0;           // image area, samples
    std::uint16_t active_h = 0;           // image area, rows
    HeaderItem items[5] = {};             // items 1 (frame number, 3 samples) and 3 (temperature) are used

    bool operator==(const RcvImgFmt&) const = default;
};

inline constexpr int kHeaderFrameNo = 1;
inline constexpr int kHeaderTemperature = 3;

}  // namespace qor
