// The device information table and the texts of its rows.
#pragma once

#include <sorrel/properties.h>

#include <array>
#include <cstdint>
#include <string>

namespace qor::viewer {

inline constexpr std::size_t kInfoRows = 22;

// Labels of the table's rows, top to bottom.
extern const std::array<const char*, kInfoRows> kInfoLabels;

using InfoRows = std::array<std::string, kInfoRows>;

// Rows 0-7 from CMD_DEV_INFO.
void fillDeviceRows(const DeviceInfo& info, InfoRows& rows);
// Rows 8, 9 from CMD_FOV ("90.00 (deg)").
void fillFovRows(const CamFov& fov, InfoRows& rows);
// Rows 10-12 from CMD_CAM_FILTER.
void fillFilterRows(const CamFilterInfo& filters, InfoRows& rows);
// Rows 13, 14 from CMD_LENS_INFO.
void fillLensRows(const LensInfo& lens, InfoRows& rows);
// Rows 15-21 from the current mode.
void fillModeRows(const ModeInfo& mode, InfoRows& rows);

}  // namespace qor::viewer
