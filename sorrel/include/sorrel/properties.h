// Camera property identifiers and their value records.
//
// Everything an application reads or changes on a camera travels as a
// property: a 16-bit identifier plus a value record whose type the
// identifier fixes (see the table below). The caller always supplies the
// storage. Identifiers 25-32 exist only on the playback device.
#pragma once

#include <sorrel/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qor {

//                                    value type                       get set  refused while capturing
inline constexpr unsigned short CMD_DEV_INFO = 0;        // DeviceInfo           yes no
inline constexpr unsigned short CMD_FOV = 1;             // CamFov               yes no
inline constexpr unsigned short CMD_EXT_TRG_TYPE = 2;    // ExtTriggerType       yes yes  yes
inline constexpr unsigned short CMD_EXT_TRG_OFFSET = 3;  // uint8, 0.1 us steps  yes yes  yes
inline constexpr unsigned short CMD_MODE_LIST = 4;       // std::vector<ModeInfo> yes no
inline constexpr unsigned short CMD_MODE = 5;            // uint8 mode id        yes yes  yes
inline constexpr unsigned short CMD_IMG_KINDS = 6;       // ImgOutKind           yes yes  yes
inline constexpr unsigned short CMD_IMG_FORMAT = 7;      // ImageFormats         yes no
inline constexpr unsigned short CMD_CAM_FILTER = 8;      // CamFilterInfo        yes no
inline constexpr unsigned short CMD_LENS_INFO = 9;       // LensInfo             yes no
inline constexpr unsigned short CMD_LIGHT_TIMES = 10;    // LightTimesInfo       yes yes  no
inline constexpr unsigned short CMD_AE_STATE = 11;       // bool                 yes yes  yes
inline constexpr unsigned short CMD_AE_INTERVAL = 12;    // AEIntervalInfo       yes yes  yes
inline constexpr unsigned short CMD_RAW_SAT_TH = 13;     // SignalThresholdInfo  yes yes  no
inline constexpr unsigned short CMD_IR_DARK_TH = 14;     // SignalThresholdInfo  yes yes  no
inline constexpr unsigned short CMD_INT_SUPP = 15;       // IntSuppInfo          yes yes  no
inline constexpr unsigned short CMD_PLAY_TARGET = 25;    // std::filesystem::path yes yes yes
inline constexpr unsigned short CMD_PLAY_TIME = 26;      // PlayBack::PlayTime   yes yes  no
inline constexpr unsigned short CMD_PLAY_STATUS = 27;    // PlayStatus           yes no
inline constexpr unsigned short CMD_PLAY_PAUSE = 28;     // none (toggle)        no  yes  no
inline constexpr unsigned short CMD_PLAY_FAST = 29;      // none                 no  yes  no
inline constexpr unsigned short CMD_PLAY_SLOW = 30;      // none                 no  yes  no
inline constexpr unsigned short CMD_PLAY_FORWARD = 31;   // uint32 frames        no  yes  no
inline constexpr unsigned short CMD_PLAY_BACKWARD = 32;  // uint32 frames        no  yes  no

// Camera state kept by Camera; properties are served in Opened and Capturing.
enum CamState : std::int32_t {
    Closed = 0,
    Opened = 1,
    Capturing = 2,
};

struct Version {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint16_t revision = 0;

    bool operator==(const Version&) const = default;
};

// Identity of the connected camera.
struct DeviceInfo {
    std::uint32_t hw_kind = 0;        // hardware kind code
    std::uint32_t serial_no = 0;      // serial number
    Version map_ver;                  // version of the camera's parameter map
    Version firm_ver;                 // firmware version
    std::uint32_t adjust_no = 0;      // adjustment number
    std::uint16_t ld_wave = 0;        // light-source wavelength, nm
    std::uint16_t ld_enable = 0;      // light-source enable word
    std::uint16_t correct_calib = 0;  // correction calibration revision

    bool operator==(const DeviceInfo&) const = default;
};

// Field of view, 0.01 degree (9000 = 90.00 degrees).
struct CamFov {
    std::uint16_t horz = 0;
    std::uint16_t vert = 0;

    bool operator==(const CamFov&) const = default;
};

// Lens and sensor geometry of the current mode.
struct LensInfo {
    std::uint16_t sens_w = 0;                 // full sensor width, pixels
    std::uint16_t sens_h = 0;                 // full sensor height, pixels
    std::uint32_t focal_len = 0;              // focal length in the camera's fixed-point form
    std::uint8_t thin_w = 0;                  // horizontal thinning-out factor
    std::uint8_t thin_h = 0;                  // vertical thinning-out factor
    std::uint16_t crop_x = 0;                 // crop start on the sensor, pixels
    std::uint16_t crop_y = 0;
    bool cam_dist = false;                    // the camera already corrects distortion
    std::array<std::uint64_t, 9> dist{};      // distortion parameters, camera order and form
    std::uint16_t lens_calib = 0;             // lens calibration revision

    bool operator==(const LensInfo&) const = default;
};

struct RangeU16 {
    std::uint16_t min = 0;
    std::uint16_t max = 0;

    bool operator==(const RangeU16&) const = default;
};

// One operating mode.
struct ModeInfo {
    std::uint8_t id = 0;                  // mode identifier (value of CMD_MODE)
    std::string description;              // text supplied by the camera
    std::vector<ImgOutKind> img_kinds;    // outputs this mode can deliver, ascending
    RangeU16 range;                       // distance range, mm
    std::uint16_t fps = 0;                // frame rate, 0.01 frame/s
    std::uint8_t thin_w = 0;              // thinning-out factors
    std::uint8_t thin_h = 0;
    std::uint16_t crop_x = 0;             // crop start, pixels
    std::uint16_t crop_y = 0;
    bool lt_adjustable = false;           // light times can be changed in this mode
    std::uint16_t range_calib = 0;        // range calibration revision

    bool operator==(const ModeInfo&) const = default;
};

// Filters the camera itself already applies.
struct CamFilterInfo {
    bool cam_med_filt = false;
    bool cam_bil_filt = false;
    bool cam_fly_p_filt = false;

    bool operator==(const CamFilterInfo&) const = default;
};

// Light times (exposure count). Set uses only `value`. min == max: fixed.
struct LightTimesInfo {
    std::uint32_t min = 0;
    std::uint32_t max = 0;
    std::uint32_t value = 0;
};

// Auto-exposure interval, frames. Set uses only `value`.
struct AEIntervalInfo {
    std::uint8_t min = 0;
    std::uint8_t max = 0;
    std::uint8_t value = 0;
};

// Signal-level threshold in raw sample units. Set uses only `value`.
struct SignalThresholdInfo {
    std::uint16_t min = 0;
    std::uint16_t max = 0;
    std::uint16_t value = 0;
};

struct RangeValueU8 {
    std::uint8_t min = 0;
    std::uint8_t max = 0;
    std::uint8_t value = 0;
};

// Interference suppression (13 bytes).
struct IntSuppInfo {
    std::uint8_t mode = 0;  // suppression mode, 0-2
    RangeValueU8 manual;
    RangeValueU8 auto1;
    RangeValueU8 auto2;
    RangeValueU8 auto3;
};

// External trigger type (1 byte).
enum ExtTriggerType : std::uint8_t {
    Standalone = 1,
    Slave = 2,
    Master = 3,
};

enum OperationMode : std::int32_t {
    OpNormal = 0,
};

// Options for opening the USB camera (16 bytes); only operation mode 0 is
// accepted. A null pointer in place of the record means all zero.
struct OpInfo {
    OperationMode op_mode = OpNormal;
    std::uint8_t reserved[12] = {};
};
static_assert(sizeof(OpInfo) == 16);

// Calibration options of the camera (no operation of this library sends them).
struct CalbOpInfo {
    std::uint8_t kind = 0;
    std::uint16_t a = 0;
    std::uint16_t b = 0;
    std::uint8_t c = 0;
    std::uint8_t d = 0;
    std::uint16_t e = 0;
};

// What the pipeline broadcasts to every stage when capture starts.
struct CameraProperty {
    ModeInfo mode;          // the entry of CMD_MODE_LIST whose id is CMD_MODE
    LensInfo lens;          // CMD_LENS_INFO
    CamFov fov;             // CMD_FOV
    CamFilterInfo filters;  // CMD_CAM_FILTER
};

namespace PlayBack {
enum PlayState : std::int32_t {
    Stop = 0,      // not playing; position 0, no image file open
    Play = 1,      // playing at the recorded rate
    Pause = 2,
    FastPlay = 3,  // faster than recorded
    SlowPlay = 4,  // slower than recorded
};
}  // namespace PlayBack

// Value of CMD_PLAY_STATUS (8 bytes).
struct PlayStatus {
    PlayBack::PlayState state = PlayBack::Stop;
    std::uint16_t rate = 0;  // current playing rate, 0.01 frame/s; 0xFFFF = none
};

}  // namespace qor
