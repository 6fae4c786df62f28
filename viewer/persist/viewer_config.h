// The viewer's settings between runs: the record, its defaults and the
// configuration file "ViewerConfig.json" (format version 1.1.0).
//
// The file is a pretty-printed JSON object whose every leaf is a string
// (numbers in decimal, bools "true"/"false"); readers also accept unquoted
// numbers and bools written as 1/0. Loading never fails hard: a missing,
// unreadable or out-of-range value takes its default.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace qor::viewer {

// Name of the configuration file, in the process's working directory.
inline constexpr const char* kViewerConfigFile = "ViewerConfig.json";

struct ViewerConfig {
    // Version of the file that was read (0.0.0 for a file without one);
    // saving always writes the current version, 1.1.0.
    std::uint8_t version_major = 0;
    std::uint8_t version_minor = 0;
    std::uint16_t version_revision = 0;

    std::uint8_t camera_mode = 0;         // operating mode id to select, 0-255
    std::filesystem::path record_target;  // directory for recordings (UTF-8)
    std::uint8_t record_packing = 60;     // length of one recording file, s, 1-255
    std::filesystem::path play_target;    // recording directory to play (UTF-8)
    std::uint8_t jump_time = 10;          // playback jump length, s, 1-255

    // Post-filters of the Smoothing stage.
    bool median_enable = false;
    std::uint8_t median_ksize = 3;        // kernel size, pixels: 3 or 5
    bool fly_enable = true;
    std::uint8_t fly_ksize = 3;           // 3 or 5
    bool fly_log_eval = true;
    std::uint16_t fly_threshold = 130;
    bool fly_fast_proc = true;
    bool bil_enable = false;
    std::uint8_t bil_ksize = 3;           // 3 or 5
    double bil_sigma_depth = 500.0;       // mm, 0.01-1e6
    double bil_sigma_ir = 100.0;          // raw IR units, 0.01-1e6
    double bil_sigma_space = 1.0;         // pixels, 0.01-1e6

    bool distortion = true;               // distortion correction on
    std::uint8_t pcd_coord = 0;           // 0 camera coordinates, 1 world coordinates
    std::array<std::int16_t, 3> offset{0, 0, 0};    // world origin offset x, y, z, mm
    std::array<float, 3> rotation{0.0f, 0.0f, 0.0f};  // world rotation about x, y, z, degrees, -180..180

    float gain = 20.0f;                   // grey-image gain, 0.1-50.0
    float gamma = 2.0f;                   // grey-image gamma, 0.1-5.0

    // What the viewer also remembers of the last session, in the section
    // "Session" after the others (a file without it loads these defaults).
    std::filesystem::path snapshot_target;  // snapshot directory (UTF-8); empty: none chosen
    std::uint8_t snapshot_frames = 1;     // frames a snapshot averages: 1, 16, 32, 64 or 128
    std::int32_t snapshot_format = 0;     // snapshot images: 0 binary (".raw"), 1 CSV
    bool snapshot_ply_binary = false;     // "PointCloud.ply" as binary little-endian PLY
    std::uint32_t record_length = 1;      // recording length, s, 1-4294967295
    // Depth colour range, mm, 0-65534 and at least 8 apart; both 0: the
    // current mode's range.
    std::uint16_t depth_min = 0;
    std::uint16_t depth_max = 0;
    std::int32_t view_kind = -1;          // the "View Image" chosen (a view kind, 0-3); -1: the mode's first
    std::uint8_t point_size = 1;          // point-cloud dot size, 1-5

    bool operator==(const ViewerConfig&) const = default;
};

// Results of load and save, numbered as the library's Result.
inline constexpr int kConfigOk = 0;
inline constexpr int kConfigDefaults = 7;    // the file was not usable: out holds the defaults
inline constexpr int kConfigNotSaved = 12;   // the file could not be written

// Reads `file`. 0: the file was read (values that were missing or invalid
// hold those of `defaults`; kernel sizes other than 3 and 5 and spreads
// outside 0.01-1e6, which the post-filter stage refuses, count as invalid);
// 7: the file is missing, unreadable, not JSON, nested too deeply or of
// another major version, and `out` equals `defaults`. `why` (when given)
// tells why a file that is there was refused, and stays empty for a file
// that is missing or read. Logs nothing.
int loadViewerConfig(const ViewerConfig& defaults, ViewerConfig& out,
                     const std::filesystem::path& file = kViewerConfigFile, std::string* why = nullptr);

// Writes `in` to `file` as version 1.1.0 (see replaceJsonFile: a link is
// followed to its file, a failed save leaves the old file as it was, a
// folder that takes no new files gets the file rewritten in place). 0 when
// written, 12 otherwise, with `why` (when given) naming the step, the path
// and the system's reason. Logs nothing.
int saveViewerConfig(const ViewerConfig& in, const std::filesystem::path& file = kViewerConfigFile,
                     std::string* why = nullptr);

}  // namespace qor::viewer
