// The scene's pixels computed once, and the frames made of them.
#include <scene/scene_model.h>

#include "scene_geometry.h"
#include "sensor_model.h"

#include <algorithm>

namespace qor::scene {

namespace {
// Noise offsets of a plane lie below this: the values read by one pixel in
// successive frames are independent.
constexpr std::size_t kNoisePeriod = 1 << 16;
}  // namespace

// One sphere pixel of the current frame. render first fills every plane from the static arrays,
// then overwrites the pixel at `index` with these means.
struct SceneModel::Override {
    std::uint32_t index;
    PixelMeans means;
};

namespace {
// The loops over whole planes, written for the vectoriser (the buffers never
// overlap).
void depthPlane(const float* __restrict z, const float* __restrict sigma, const std::uint16_t* __restrict mark,
                const float* __restrict g, std::uint16_t* __restrict out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = depthSample(z[i], sigma[i], mark[i], g[i]);
    }
}

void irPlane(const float* __restrict mean, const float* __restrict sigma, const float* __restrict g,
             std::uint16_t* __restrict out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = irSample(mean[i], sigma[i], g[i]);
    }
}

void rawPlane(const float* __restrict part, float sign, const float* __restrict g, std::uint16_t* __restrict out,
              std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = rawSample(sign * part[i], g[i]);
    }
}
}  // namespace

// n is the smallest of width x height and the two ray array lengths. For example, width 4, height
// 3 and 10 x values give 10 pixels, so no array is read past its end.
SceneModel::SceneModel(const Rays& rays, const SceneSettings& settings) : set(settings) {
    const std::size_t n = std::min({static_cast<std::size_t>(rays.width) * rays.height, rays.x.size(), rays.y.size()});
    for (auto* v : {&z, &depthSigma, &ir, &irSigma, &rawCos, &rawSin}) {
        v->resize(n);
    }
    mark.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = rays.x[i];
        const double dy = rays.y[i];
        const Hit hit = castStatic(dx, dy);
        const PixelMeans m = pixelMeans(hit, dx, dy, set);
        z[i] = m.z;
        depthSigma[i] = m.depthSigma;
        ir[i] = m.ir;
        irSigma[i] = m.irSigma;
        rawCos[i] = m.rawCos;
        rawSin[i] = m.rawSin;
        mark[i] = m.mark;
        // Only rays inside the sphere's sweep box are kept, together with the z of their static
        // hit. render recasts only these rays each frame.
        if (mayMeetSphere(dx, dy)) {
            swing.push_back(SwingRay{static_cast<std::uint32_t>(i), rays.x[i], rays.y[i], hit.t});
        }
    }
    // There are n + kNoisePeriod values because an offset below kNoisePeriod plus up to n pixels
    // always stays inside the vector.
    noise = gaussianNoise(n + kNoisePeriod);
}

void SceneModel::render(std::uint32_t frame, const FramePlanes& out) const {
    const std::size_t n = pixels();
    // The pixels that see the sphere in this frame.
    const double sx = sphereCentreX(set.swingPeriod > 0 ? frame / set.swingPeriod : 0.0);
    std::vector<Override> sphere;
    for (const SwingRay& r : swing) {
        Hit hit;
        hit.t = r.staticT;
        castSphere(r.dx, r.dy, sx, hit);
        if (hit.t < r.staticT) {
            sphere.push_back(Override{r.index, pixelMeans(hit, r.dx, r.dy, set)});
        }
    }
    // Each plane reads its own slice, offset by the seed, the frame and the plane number (0 depth,
    // 1 IR, 2-5 RAW).
    const auto noiseOf = [&](unsigned plane) { return noise.data() + noiseOffset(set.seed, frame, plane, kNoisePeriod); };

    if (std::uint16_t* d = out.depth) {
        const float* g = noiseOf(0);
        depthPlane(z.data(), depthSigma.data(), mark.data(), g, d, n);
        for (const Override& o : sphere) {
            // The override reads the same noise value g[index] as the plane loop, so only the
            // means differ.
            d[o.index] = depthSample(o.means.z, o.means.depthSigma, o.means.mark, g[o.index]);
        }
    }
    if (std::uint16_t* p = out.ir) {
        const float* g = noiseOf(1);
        irPlane(ir.data(), irSigma.data(), g, p, n);
        for (const Override& o : sphere) {
            p[o.index] = irSample(o.means.ir, o.means.irSigma, g[o.index]);
        }
    }
    // cos(phase + k x 90 degrees) for k = 0..3: cos, -sin, -cos, sin.
    constexpr float kCosSign[4] = {1, 0, -1, 0};
    constexpr float kSinSign[4] = {0, -1, 0, 1};
    for (unsigned k = 0; k < 4; ++k) {
        std::uint16_t* p = out.raw[k];
        if (p == nullptr) {
            continue;
        }
        const float* g = noiseOf(2 + k);
        // For k 0 and 2 the plane reads rawCos with sign +1 or -1. For k 1 and 3 it reads rawSin
        // with sign -1 or +1, so k = 1 gives -sin.
        const float* part = kCosSign[k] != 0 ? rawCos.data() : rawSin.data();
        const float sign = kCosSign[k] != 0 ? kCosSign[k] : kSinSign[k];
        rawPlane(part, sign, g, p, n);
        for (const Override& o : sphere) {
            const float v = kCosSign[k] != 0 ? o.means.rawCos : o.means.rawSin;
            p[o.index] = rawSample(sign * v, g[o.index]);
        }
    }
}

}  // namespace qor::scene
