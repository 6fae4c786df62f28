// What an emulated camera is: its identity, lens data and operating modes.
//
// A FirmwareConfig describes one camera completely; the firmware model
// answers every extension-unit command from it and from the state the
// commands change. defaultConfig() is a VGA camera with two modes.
#pragma once

#include <sorrel/properties.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::emu {

// One plane as the camera sends it: full size with header rows, the image
// area inside it, and the columns of the five header items (rows 0, 0, 0,
// 1, 1). Item 1 holds the frame number (3 samples), item 3 the temperature
// (2 samples).
struct PlaneLayout {
    std::uint16_t width = 640;
    std::uint16_t height = 482;
    std::uint16_t active_x = 0;
    std::uint16_t active_y = 2;
    std::uint16_t active_w = 640;
    std::uint16_t active_h = 480;
    std::array<std::uint8_t, 5> item_columns{0, 1, 4, 0, 2};
};

// A range with the value currently set (8, 16 or 32 bits wide on the wire).
struct RangedU32 {
    std::uint32_t min = 0;
    std::uint32_t value = 0;
    std::uint32_t max = 0;
};

struct EmulatedMode {
    std::uint8_t id = 0;
    bool valid = true;            // 0x50 byte 3
    std::string description;      // at most 43 characters reach the wire
    std::uint16_t range_calib = 0;
    std::uint16_t range_min = 0;  // mm
    std::uint16_t range_max = 0;
    RangedU32 light_times;        // value: the mode's current light times
    std::uint8_t depth_scale = 16;  // depth = raw x scale / 16
    std::uint16_t fps = 3000;       // 0.01 frame/s
    RangedU32 raw_sat;              // 16-bit values
    RangedU32 ir_dark;              // 16-bit values
    std::uint16_t ir_low_lv = 0;
    std::uint8_t frame_step = 1;    // reported as drive a = step - 1
    std::uint8_t raw_count = 4;     // 4 or 3 (reported as drive b = 1 or 0)
    std::uint8_t thin_w = 1;
    std::uint8_t thin_h = 1;
    std::uint16_t crop_x = 0;
    std::uint16_t crop_y = 0;
    std::vector<std::uint8_t> kinds{0, 1, 2, 3, 4};  // possible output kinds, 0-5
    std::uint8_t default_kind = 2;                    // kind after switching to this mode
    IntSuppInfo int_supp;           // ranges and current values
    PlaneLayout depth;
    PlaneLayout ir;
    PlaneLayout raw;
};

struct Identity {
    std::uint32_t hw_kind = 0x00420001;
    std::uint32_t serial_no = 0x00E01234;  // bits 20-25 = 14: the camera median-filters
    Version map_ver{2, 4, 17};
    Version firm_ver{3, 1, 7};
    std::uint32_t adjust_no = 0x0000BEEF;
    std::uint16_t correct_calib = 5;
    std::uint16_t ld_wave = 940;
    std::uint16_t ld_enable = 0x0003;
    std::uint16_t sens_w = 640;
    std::uint16_t sens_h = 480;
    std::uint16_t sens_point_x = 320;
    std::uint16_t sens_point_y = 240;
    std::uint16_t sens_last = 10;
    // A pinhole lens without distortion, square pixels of one focal length
    // (320 pixels), the optical centre in the middle of the sensor: 90.00 x
    // 73.74 degrees over 640 x 480. The point-cloud conversion divides by
    // the focal length and the lens stage refuses a centre beyond the
    // sensor, so the data must be real.
    std::uint16_t fov_h = 9000;  // 0.01 degree: 2 atan(320 / 320)
    std::uint16_t fov_v = 7374;  // 2 atan(240 / 320)
    std::uint32_t focal_len = 320u << 20;  // 12.20 unsigned fixed point, pixels
    // fx, fy, cx, cy (pixels), k1, k2, p1, p2, k3: 16.47 sign-magnitude fixed point.
    std::array<std::uint64_t, 9> dist{320ull << 47, 320ull << 47, 320ull << 47, 240ull << 47, 0, 0, 0, 0, 0};
    std::uint16_t depth_invalid_upper = 0x3E80;           // raw depth at or above: invalid
    std::uint16_t depth_invalid_lower = 0x0010;           // raw depth at or below: zero
};

struct FirmwareConfig {
    Identity identity;
    std::vector<EmulatedMode> modes;      // enabled modes; ids below 43
    std::uint8_t mode = 0;            // current mode id
    std::uint8_t out_kind = 2;        // current output kind
    std::uint8_t mod_state = 1;       // 0 standby, 3 streaming, else ready
    std::uint8_t proc_mode = 0;       // 0 after power-up, 1 normal, 3 special
    bool ae_on = false;
    RangedU32 ae_interval{1, 5, 10};  // frames
    std::uint32_t ae_light_times = 600;  // what auto exposure chose
    std::uint8_t trigger = 1;         // 1 standalone, 2 slave, 3 master
    std::uint8_t trigger_offset = 0;  // 0.1 us
};

// A VGA camera, firmware 3.1.7: mode 0 at 30.00 fps with 4 RAW planes and
// adjustable light times, mode 2 at 60.00 fps, thinned 2 x 2, 3 RAW planes,
// fixed light times, frame step 2.
FirmwareConfig defaultConfig();

// The default camera whose mode 0 sends its IR image upright: 480 x 640 in
// a plane of 480 x 642, under a depth image of 640 x 480. The two areas
// differ in shape but hold the same number of samples, so the low-signal
// cut still pairs sample i of the one with sample i of the other.
FirmwareConfig uprightIrConfig();

}  // namespace qor::emu
