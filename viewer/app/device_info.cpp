/*
 * Fills the text rows of the device information table from the library's info records. Each fill
 * function writes its own fixed slice of InfoRows, matching kInfoLabels by index, so each record's
 * rows can be refreshed without the others. Values get their units, and quantities in hundredths
 * are shown with two decimals.
 */
#include "app/device_info.h"


#include <bit>
#include <cstdio>

namespace qor::viewer {

// The order must match the row indices written by the fill functions below; kInfoRows fixes the
// count at 22.
const std::array<const char*, kInfoRows> kInfoLabels = {
    "HW kind(HEX)",         "Serial No.",           "Map Version",          "Adjust No.",
    "Firm Version",         "LD wave",              "Number of LDs",        "Correct Calib Rev",
    "Field of View(H)",     "Field of View(V)",     "Camera Median Filter", "Camera Bilateral Filter",
    "Camera Flying Pixel Filt", "Camera Dist",      "Lens Calib Rev",       "Distance Range (Min)",
    "Distance Range (Max)", "Framerate",            "Thinning out(H)",      "Thinning out(V)",
    "Crop start(X,Y)",      "Range Calib Rev",
};

namespace {

std::string versionText(const Version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision);
}

std::string hexText(std::uint32_t value) {
    char text[16];
    // Lowercase hex without a 0x prefix; 16 bytes hold any 32-bit value.
    std::snprintf(text, sizeof(text), "%x", static_cast<unsigned>(value));
    return text;
}

// Hundredths of a degree as "90.00 (deg)".
std::string degreeText(std::uint16_t hundredths) {
    // 9000 becomes "90.00 (deg)" and 5 becomes "0.05 (deg)".
    char text[32];
    std::snprintf(text, sizeof(text), "%u.%02u (deg)", static_cast<unsigned>(hundredths / 100),
                  static_cast<unsigned>(hundredths % 100));
    return text;
}

std::string flagText(bool value) { return value ? "1" : "0"; }

}  // namespace

void fillDeviceRows(const DeviceInfo& info, InfoRows& rows) {
    rows[0] = hexText(info.hw_kind);
    rows[1] = std::to_string(info.serial_no);
    rows[2] = versionText(info.map_ver);
    rows[3] = std::to_string(info.adjust_no);
    rows[4] = versionText(info.firm_ver);
    rows[5] = std::to_string(info.ld_wave) + " (nm)";
    // Counts the set bits of the enable mask, so 0x5 gives "2(5)".
    rows[6] = std::to_string(std::popcount(info.ld_enable)) + "(" + hexText(info.ld_enable) + ")";
    rows[7] = std::to_string(info.correct_calib);
}

void fillFovRows(const CamFov& fov, InfoRows& rows) {
    rows[8] = degreeText(fov.horz);
    rows[9] = degreeText(fov.vert);
}

void fillFilterRows(const CamFilterInfo& filters, InfoRows& rows) {
    rows[10] = flagText(filters.cam_med_filt);
    rows[11] = flagText(filters.cam_bil_filt);
    rows[12] = flagText(filters.cam_fly_p_filt);
}

void fillLensRows(const LensInfo& lens, InfoRows& rows) {
    rows[13] = flagText(lens.cam_dist);
    rows[14] = std::to_string(lens.lens_calib);
}

void fillModeRows(const ModeInfo& mode, InfoRows& rows) {
    rows[15] = std::to_string(mode.range.min) + " (mm)";
    rows[16] = std::to_string(mode.range.max) + " (mm)";
    // A rate the mode does not know is shown as dashes instead of a number.
    if (mode.fps == kFpsUnknown) {
        rows[17] = "------- (fps)";
    } else {
        char text[32];
        // The rate is in hundredths, so 3000 gives "30.00 (fps)".
        std::snprintf(text, sizeof(text), "%u.%02u (fps)", static_cast<unsigned>(mode.fps / 100),
                      static_cast<unsigned>(mode.fps % 100));
        rows[17] = text;
    }
    // Thinning factors are shown as fractions: 2 gives "1 / 2".
    rows[18] = "1 / " + std::to_string(mode.thin_w);
    rows[19] = "1 / " + std::to_string(mode.thin_h);
    rows[20] = "(" + std::to_string(mode.crop_x) + ", " + std::to_string(mode.crop_y) + ")";
    rows[21] = std::to_string(mode.range_calib);
}

}  // namespace qor::viewer
