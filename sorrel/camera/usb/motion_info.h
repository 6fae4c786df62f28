// Per-mode capture parameters, read from the camera at open and handed to
// the capture whenever the mode changes.
#pragma once

#include <sorrel/properties.h>

#include <cstdint>

namespace qor {

struct MotionInfo {
    std::uint8_t depth_scale = 16;        // depth = raw x depth_scale / 16
    std::uint16_t invalid_upper = 0xFFFF;  // raw depth at or above: invalid (0xFFFF)
    std::uint16_t invalid_lower = 0;       // raw depth at or below: zero
    std::uint16_t range_min = 0;           // distance range, mm (not used by decoding)
    std::uint16_t range_max = 0;
    std::uint16_t fps = 0;                 // 0.01 frame/s
    std::uint16_t ir_low_lv = 0;           // IR below this invalidates the depth pixel
    std::uint8_t frame_step = 1;           // frame-number increase between frames
    std::uint8_t raw_count = 0;            // RAW planes: 0, 3 or 4
    LightTimesInfo light_times;            // range and default
    bool cam_med_filt = false;             // the camera applies its median filter
    SignalThresholdInfo raw_sat;           // RAW saturation threshold range and default
    SignalThresholdInfo ir_dark;           // IR dark threshold range and default
    IntSuppInfo int_supp;                  // interference suppression ranges and defaults
};

}  // namespace qor
