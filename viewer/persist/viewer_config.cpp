// Loading and saving "ViewerConfig.json".
#include "persist/viewer_config.h"

#include "persist/json_file.h"

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace qor::viewer {

namespace {

// Version written by this viewer.
constexpr std::uint8_t kMajor = 1;
constexpr std::uint8_t kMinor = 1;
constexpr std::uint16_t kRevision = 0;

// Spreads of the bilateral filter that the post-filter stage takes.
constexpr double kSigmaMin = 0.01;
// A sigma outside 0.01..1e6 keeps the default.
constexpr double kSigmaMax = 1e6;

// Value of `key` when it exists and converts (Boost.PropertyTree's stream
// conversion: decimal integers, bools as true/false or 1/0).
template <typename T>
std::optional<T> value(const JsonTree& tree, const char* key) {
    // get_optional gives nothing both for a missing key and for text that does not convert to T,
    // so every caller treats the two alike.
    if (const auto v = tree.get_optional<T>(key)) {
        return *v;
    }
    return std::nullopt;
}

// An integer field: `key` when it converts and lies within lo..hi, else
// `fallback`. Read as a signed 64-bit value so that "-1" is refused rather
// than wrapped into an unsigned type.
template <typename T>
T integer(const JsonTree& tree, const char* key, long long lo, long long hi, T fallback) {
    const auto v = value<long long>(tree, key);
    // Both bounds are inclusive. For example, "Camera.mode" 300 against 0..255 keeps the default,
    // as does "-1" for a field whose range starts at 0.
    return v && *v >= lo && *v <= hi ? static_cast<T>(*v) : fallback;
}

template <typename T>
T real(const JsonTree& tree, const char* key, double lo, double hi, T fallback) {
    // The range check is made on the double, before it is narrowed to T.
    const auto v = value<double>(tree, key);
    return v && *v >= lo && *v <= hi ? static_cast<T>(*v) : fallback;
}

// A kernel size of the post-filter stage: 3 or 5 samples, else `fallback`.
// The stage refuses any other size together with every other parameter
// sent with it.
std::uint8_t kernel(const JsonTree& tree, const char* key, std::uint8_t fallback) {
    const auto v = value<long long>(tree, key);
    // A ksize of 7 keeps the default; 5 is taken.
    return v && (*v == 3 || *v == 5) ? static_cast<std::uint8_t>(*v) : fallback;
}

bool flag(const JsonTree& tree, const char* key, bool fallback) {
    // A value the bool conversion rejects, such as "yes", keeps the fallback.
    return value<bool>(tree, key).value_or(fallback);
}

std::filesystem::path path(const JsonTree& tree, const char* key, const std::filesystem::path& fallback) {
    const auto v = value<std::string>(tree, key);
    // Any string converts, so a present key replaces the default with its text taken as it stands.
    return v ? std::filesystem::path(*v) : fallback;
}

// Three elements of an array of numbers. A missing node gives `fallback`;
// an array of fewer than three elements gives fallback[0] three times; an
// element that does not convert or lies outside lo..hi gives fallback[0];
// elements past the third are ignored.
template <typename T>
std::array<T, 3> triple(const JsonTree& tree, const char* key, double lo, double hi, const std::array<T, 3>& fallback) {
    const auto node = tree.get_child_optional(key);
    if (!node) {
        return fallback;
    }
    std::array<T, 3> out{fallback[0], fallback[0], fallback[0]};
    // A plain value has no children, so it also lands here: "offset": 5 gives fallback[0] three
    // times.
    if (node->size() < out.size()) {
        return out;
    }
    using Read = std::conditional_t<std::is_integral_v<T>, long long, double>;
    auto element = node->begin();
    for (T& v : out) {
        // Each element falls back on its own: [10, "x", 20] gives {10, fallback[0], 20}. Integers
        // are read as long long so that negatives are compared before narrowing.
        const auto read = element->second.get_value_optional<Read>();
        if (read && *read >= lo && *read <= hi) {
            v = static_cast<T>(*read);
        }
        ++element;
    }
    return out;
}

// The frame counts "Take Snapshot" offers.
bool snapshotFrameCount(long long n) { return n == 1 || n == 16 || n == 32 || n == 64 || n == 128; }

// Depth colour ranges the view setting can hold: both ends 0 (the mode's
// range), or ends within 0-65534 at least kColorGap apart.
constexpr int kColorGap = 8;
// The test is hi − lo ≥ 8. So 100..108 is accepted and 100..105 is refused. A pair with lo above
// hi has a negative gap and is refused, while 0..0 is accepted.
bool depthRange(long long lo, long long hi) { return (lo == 0 && hi == 0) || hi - lo >= kColorGap; }

void readSession(const JsonTree& t, const ViewerConfig& d, ViewerConfig& out) {
    out.snapshot_target = path(t, "Session.Snapshot.target_path", d.snapshot_target);
    const auto frames = value<long long>(t, "Session.Snapshot.frame_count");
    // A count not on the list, such as 20, keeps the default.
    out.snapshot_frames = frames && snapshotFrameCount(*frames) ? static_cast<std::uint8_t>(*frames) : d.snapshot_frames;
    out.snapshot_format = integer(t, "Session.Snapshot.format", 0, 1, d.snapshot_format);
    out.snapshot_ply_binary = flag(t, "Session.Snapshot.ply_binary", d.snapshot_ply_binary);
    // The upper bound is the largest 32-bit unsigned value.
    out.record_length = integer(t, "Session.Record.length", 1, 4294967295LL, d.record_length);
    // The two ends of the range only as a pair.
    const auto lo = value<long long>(t, "Session.DepthColor.min");
    const auto hi = value<long long>(t, "Session.DepthColor.max");
    // If either end is missing, out of bounds or too close to the other, both ends take the
    // defaults. A file value is therefore never paired with a default one.
    if (lo && hi && *lo >= 0 && *hi <= 65534 && depthRange(*lo, *hi)) {
        out.depth_min = static_cast<std::uint16_t>(*lo);
        out.depth_max = static_cast<std::uint16_t>(*hi);
    } else {
        out.depth_min = d.depth_min;
        out.depth_max = d.depth_max;
    }
    out.view_kind = integer(t, "Session.View.image", -1, 3, d.view_kind);
    out.point_size = integer(t, "Session.View.point_size", 1, 5, d.point_size);
}

// Each field falls back on its own to d, so one bad value does not discard the rest of the file.
void readSettings(const JsonTree& t, const ViewerConfig& d, ViewerConfig& out) {
    out.camera_mode = integer(t, "Camera.mode", 0, 255, d.camera_mode);
    out.record_target = path(t, "Camera.Record.target_path", d.record_target);
    out.record_packing = integer(t, "Camera.Record.packing", 1, 255, d.record_packing);

    out.play_target = path(t, "PlayBack.target_path", d.play_target);
    out.jump_time = integer(t, "PlayBack.jump_time", 1, 255, d.jump_time);

    out.distortion = flag(t, "PostProcess.distortion", d.distortion);
    out.pcd_coord = integer(t, "PostProcess.PointCloud.pcd_coord", 0, 1, d.pcd_coord);
    // Offset elements must fit −32768..32767 and rotation elements −180..180; see triple for how
    // short arrays and bad elements fall back.
    out.offset = triple(t, "PostProcess.PointCloud.offset", -32768, 32767, d.offset);
    out.rotation = triple(t, "PostProcess.PointCloud.rotation", -180.0, 180.0, d.rotation);

    out.median_enable = flag(t, "Smoothing.Median.enable", d.median_enable);
    out.median_ksize = kernel(t, "Smoothing.Median.ksize", d.median_ksize);

    out.bil_enable = flag(t, "Smoothing.Bilateral.enable", d.bil_enable);
    out.bil_ksize = kernel(t, "Smoothing.Bilateral.ksize", d.bil_ksize);
    out.bil_sigma_depth = real(t, "Smoothing.Bilateral.sigma_depth", kSigmaMin, kSigmaMax, d.bil_sigma_depth);
    out.bil_sigma_ir = real(t, "Smoothing.Bilateral.sigma_ir", kSigmaMin, kSigmaMax, d.bil_sigma_ir);
    out.bil_sigma_space = real(t, "Smoothing.Bilateral.sigma_space", kSigmaMin, kSigmaMax, d.bil_sigma_space);

    out.fly_enable = flag(t, "Smoothing.FlyingPixel.enable", d.fly_enable);
    out.fly_ksize = kernel(t, "Smoothing.FlyingPixel.ksize", d.fly_ksize);
    out.fly_log_eval = flag(t, "Smoothing.FlyingPixel.log_eval", d.fly_log_eval);
    out.fly_threshold = integer(t, "Smoothing.FlyingPixel.threshold", 0, 65535, d.fly_threshold);
    out.fly_fast_proc = flag(t, "Smoothing.FlyingPixel.fast_proc", d.fly_fast_proc);

    out.gain = real(t, "ViewSettings.Gain", 0.1, 50.0, d.gain);
    out.gamma = real(t, "ViewSettings.Gamma", 0.1, 5.0, d.gamma);

    // The remembered session values, such as snapshot, record length, depth colour range and view,
    // are read with the same per-field fallbacks.
    readSession(t, d, out);
}

// Writes version 1.1.0 and every field under the keys the readers use, so a saved file loads back.
// Values are written as held, and one outside a reader's range falls back to the default on the
// next load.
JsonTree buildTree(const ViewerConfig& c) {
    JsonTree t;
    putNumber(t, "Version.major", kMajor);
    putNumber(t, "Version.minor", kMinor);
    putNumber(t, "Version.revision", kRevision);

    putNumber(t, "Camera.mode", c.camera_mode);
    t.put("Camera.Record.target_path", c.record_target.string());
    putNumber(t, "Camera.Record.packing", c.record_packing);

    t.put("PlayBack.target_path", c.play_target.string());
    putNumber(t, "PlayBack.jump_time", c.jump_time);

    putNumber(t, "PostProcess.distortion", c.distortion);
    putNumber(t, "PostProcess.PointCloud.pcd_coord", c.pcd_coord);
    putArray(t, "PostProcess.PointCloud.offset", c.offset);
    putArray(t, "PostProcess.PointCloud.rotation", c.rotation);

    putNumber(t, "Smoothing.Median.enable", c.median_enable);
    putNumber(t, "Smoothing.Median.ksize", c.median_ksize);
    putNumber(t, "Smoothing.Bilateral.enable", c.bil_enable);
    putNumber(t, "Smoothing.Bilateral.ksize", c.bil_ksize);
    putNumber(t, "Smoothing.Bilateral.sigma_depth", c.bil_sigma_depth);
    putNumber(t, "Smoothing.Bilateral.sigma_ir", c.bil_sigma_ir);
    putNumber(t, "Smoothing.Bilateral.sigma_space", c.bil_sigma_space);
    putNumber(t, "Smoothing.FlyingPixel.enable", c.fly_enable);
    putNumber(t, "Smoothing.FlyingPixel.ksize", c.fly_ksize);
    putNumber(t, "Smoothing.FlyingPixel.log_eval", c.fly_log_eval);
    putNumber(t, "Smoothing.FlyingPixel.threshold", c.fly_threshold);
    putNumber(t, "Smoothing.FlyingPixel.fast_proc", c.fly_fast_proc);

    putNumber(t, "ViewSettings.Gain", c.gain);
    putNumber(t, "ViewSettings.Gamma", c.gamma);

    t.put("Session.Snapshot.target_path", c.snapshot_target.string());
    putNumber(t, "Session.Snapshot.frame_count", c.snapshot_frames);
    putNumber(t, "Session.Snapshot.format", c.snapshot_format);
    putNumber(t, "Session.Snapshot.ply_binary", c.snapshot_ply_binary);
    putNumber(t, "Session.Record.length", c.record_length);
    putNumber(t, "Session.DepthColor.min", c.depth_min);
    putNumber(t, "Session.DepthColor.max", c.depth_max);
    putNumber(t, "Session.View.image", c.view_kind);
    putNumber(t, "Session.View.point_size", c.point_size);
    return t;
}

}  // namespace

int loadViewerConfig(const ViewerConfig& defaults, ViewerConfig& out, const std::filesystem::path& file,
                     std::string* why) {
    // out gets the defaults first, so every early return leaves it entirely at defaults.
    out = defaults;
    std::string reason;
    JsonTree tree;
    const JsonRead read = readJsonFile(file, tree, reason);
    if (read != JsonRead::Ok) {
        if (why != nullptr) {
            *why = read == JsonRead::Refused ? std::move(reason) : std::string();
        }
        return kConfigDefaults;
    }
    ViewerConfig c = defaults;
    // A version part that is missing or out of range reads as 0.
    c.version_major = integer(tree, "Version.major", 0, 255, std::uint8_t{0});
    c.version_minor = integer(tree, "Version.minor", 0, 255, std::uint8_t{0});
    c.version_revision = integer(tree, "Version.revision", 0, 65535, std::uint16_t{0});
    // Read unless major, minor and revision all differ from 1.1.0: a file
    // without "Version" (0.0.0) or of version 1.5.3 is read, 2.0.3 is not.
    if (c.version_major != kMajor && c.version_minor != kMinor && c.version_revision != kRevision) {
        if (why != nullptr) {
            *why = "version " + std::to_string(c.version_major) + "." + std::to_string(c.version_minor) + "." +
                   std::to_string(c.version_revision) + " is not one this viewer reads (1.1.0)";
        }
        return kConfigDefaults;
    }
    // c starts from the defaults, and out is changed only after the whole file has been read into
    // c.
    readSettings(tree, defaults, c);
    out = c;
    if (why != nullptr) {
        // why is cleared on success so that a caller reusing it sees no stale reason.
        why->clear();
    }
    return kConfigOk;
}

int saveViewerConfig(const ViewerConfig& in, const std::filesystem::path& file, std::string* why) {
    std::string error;
    try {
        // replaceJsonFile reports failure as a message and success as an empty string. An
        // exception from building the tree or from writing is caught and becomes the message, so
        // none escapes this function.
        error = replaceJsonFile(file, buildTree(in));
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (why != nullptr) {
        *why = error;
    }
    // Success and failure are told apart only by whether a message came back.
    return error.empty() ? kConfigOk : kConfigNotSaved;
}

}  // namespace qor::viewer
