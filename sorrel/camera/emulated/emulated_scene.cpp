/*
 * Derives the emulated scene from a stream configuration. sceneRays gives each depth pixel its
 * pinhole ray from the lens record and the mode's crop and thinning. sceneSettings turns the
 * mode's exposure, thresholds, range and frame timing into scene settings. sceneFor builds a
 * SceneModel from both and keeps recent models in a process-wide list under a mutex, keyed by
 * every input, so that equal configurations share one model.
 */
#include "camera/emulated/emulated_scene.h"

#include "lens/fixed_point.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <tuple>

namespace qor::emu {

namespace {
constexpr double kReferenceLight = 1000.0;  // light times of the sample recording's exposure
constexpr double kWallShare = 0.9;          // back wall distance / range maximum
constexpr double kSceneWall = 4500.0;       // back wall distance in the scene, mm
constexpr double kSwingSeconds = 3.0;       // one swing of the sphere
constexpr std::uint32_t kNoiseSeed = 1;
constexpr std::size_t kKept = 2;            // models kept for reuse (a VGA one takes 10 MB)

// Everything a model is built from.
struct SceneKey {
    unsigned width, height;
    std::uint16_t cropX, cropY;
    std::uint8_t thinW, thinH;
    std::uint32_t focal;
    std::uint64_t cx, cy;
    double gain, dark, saturation, distanceScale, swingPeriod;
    std::uint32_t seed;

    // All fields are compared as one tuple. A field missing from the key would let two different
    // configurations share one model.
    auto tied() const {
        return std::tie(width, height, cropX, cropY, thinW, thinH, focal, cx, cy, gain, dark, saturation,
                        distanceScale, swingPeriod, seed);
    }
    bool operator==(const SceneKey& o) const { return tied() == o.tied(); }
};

SceneKey keyOf(const StreamConfig& c, const scene::SceneSettings& s) {
    const EmulatedMode& m = c.mode;
    return SceneKey{m.depth.active_w, m.depth.active_h, m.crop_x, m.crop_y, m.thin_w, m.thin_h,
                    c.focal_len, c.dist[2], c.dist[3], s.gain, s.dark, s.saturation,
                    s.distanceScale, s.swingPeriod, s.seed};
}
}  // namespace

scene::Rays sceneRays(const StreamConfig& c) {
    const EmulatedMode& m = c.mode;
    // The conversions the lens stage uses, so that its rays are these.
    const float focal = std::max(convFixed32Float(c.focal_len), 1e-3f);
    const float cx = convFixed64Float(c.dist[2]);
    const float cy = convFixed64Float(c.dist[3]);
    scene::Rays rays;
    rays.width = m.depth.active_w;
    rays.height = m.depth.active_h;
    const std::size_t n = std::size_t{rays.width} * rays.height;
    rays.x.resize(n);
    rays.y.resize(n);
    std::size_t i = 0;
    for (unsigned v = 0; v < rays.height; ++v) {
        // Example: in defaultConfig's fast mode (crop 0, thinning 2), row v = 10 lies on sensor
        // row 20. With cy 240 and focal length 320, its ray y is (20 - 240) / 320 = -0.6875.
        const float sensorY = static_cast<float>(m.crop_y + std::size_t{m.thin_h} * v);
        for (unsigned u = 0; u < rays.width; ++u, ++i) {
            const float sensorX = static_cast<float>(m.crop_x + std::size_t{m.thin_w} * u);
            rays.x[i] = (sensorX - cx) / focal;
            rays.y[i] = (sensorY - cy) / focal;
        }
    }
    return rays;
}

scene::SceneSettings sceneSettings(const StreamConfig& c) {
    const EmulatedMode& m = c.mode;
    scene::SceneSettings s;
    // Example: mode 0's default light times of 800 give a gain of 0.8.
    s.gain = m.light_times.value / kReferenceLight;
    s.dark = m.ir_dark.value;
    s.saturation = m.raw_sat.value;
    // With mode 0, range_max 4000 gives 0.9 x 4000 / 4500 = 0.8, and a range_max of 0 leaves the
    // scene unscaled. The swing period counts frame numbers: fps 3000 with step 1 gives 3 x 30 x 1
    // = 90, and the fast mode gives 3 x 60 x 2 = 360.
    s.distanceScale = m.range_max > 0 ? kWallShare * m.range_max / kSceneWall : 1.0;
    // Frame numbers advance by the frame step at the frame rate.
    s.swingPeriod = kSwingSeconds * m.fps / 100.0 * std::max<std::uint8_t>(m.frame_step, 1);
    s.seed = kNoiseSeed;
    return s;
}

std::shared_ptr<const scene::SceneModel> sceneFor(const StreamConfig& c) {
    static std::mutex mtx;
    static std::list<std::pair<SceneKey, std::shared_ptr<const scene::SceneModel>>> kept;  // newest first
    const scene::SceneSettings settings = sceneSettings(c);
    const SceneKey key = keyOf(c, settings);
    std::lock_guard lock(mtx);
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const auto& e) { return e.first == key; });
    if (found != kept.end()) {
        // A hit moves to the front, so the list stays in order of use and eviction drops the least
        // recently used model.
        kept.splice(kept.begin(), kept, found);
        return kept.front().second;
    }
    // The model is built while the lock is held, so concurrent callers with the same configuration
    // wait and then share one model.
    auto model = std::make_shared<const scene::SceneModel>(sceneRays(c), settings);
    kept.emplace_front(key, model);
    if (kept.size() > kKept) {
        // Eviction drops only the list's reference; a stream that still holds the pointer keeps
        // its model.
        kept.pop_back();
    }
    return model;
}

}  // namespace qor::emu
