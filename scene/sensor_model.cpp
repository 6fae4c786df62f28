// Light, noise levels and phase of one pixel; the noise values.
#include "sensor_model.h"

#include <cmath>
#include <numbers>

namespace qor::scene {

namespace {
constexpr double kIrGain = 3.0e9;           // IR of a white surface facing the camera at 1 m, reference exposure
constexpr double kRangeAmbiguity = 7500.0;  // 20 MHz modulation, mm
constexpr double kDepthNoise = 110.0;       // depth deviation at a signal of 1, mm
constexpr double kMaxAmplitude = 1900.0;    // RAW amplitude the output stage passes, 12-bit

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
}  // namespace

PixelMeans pixelMeans(const Hit& hit, double dx, double dy, const SceneSettings& s) {
    const double len = std::sqrt(dx * dx + dy * dy + 1.0);
    const double range = hit.t * len;  // radial distance, mm
    const double cosine = std::fabs(hit.nx * dx + hit.ny * dy + hit.nz) / len;
    const double signal = s.gain * kIrGain * hit.albedo * cosine / (range * range);
    PixelMeans m;
    m.z = static_cast<float>(hit.t * s.distanceScale);
    m.ir = static_cast<float>(signal);
    m.irSigma = static_cast<float>(0.5 * std::sqrt(signal + 1.0));
    m.depthSigma = signal > 0 ? static_cast<float>(kDepthNoise / std::sqrt(signal) * s.distanceScale) : 0.0f;
    const double amplitude = 2.0 * signal;
    const double phase =
        2.0 * std::numbers::pi * std::fmod(range * s.distanceScale, kRangeAmbiguity) / kRangeAmbiguity;
    const double passed = std::min(amplitude, kMaxAmplitude);
    m.rawCos = static_cast<float>(passed * std::cos(phase));
    m.rawSin = static_cast<float>(passed * std::sin(phase));
    if (signal < s.dark) {
        m.mark = kDarkMark;
    } else if (kRawOffset + amplitude >= s.saturation) {
        m.mark = kSaturatedMark;
    }
    return m;
}

std::vector<float> gaussianNoise(std::size_t count) {
    std::vector<float> g(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The sum of four uniforms: mean 0, deviation 1, bounded by +-3.5.
        const std::uint64_t h = mix(i);
        double sum = 0;
        for (int k = 0; k < 4; ++k) {
            sum += static_cast<double>((h >> (16 * k)) & 0xFFFF) / 65535.0;
        }
        g[i] = static_cast<float>((sum - 2.0) * std::sqrt(3.0));
    }
    return g;
}

std::size_t noiseOffset(std::uint32_t seed, std::uint32_t frame, unsigned plane, std::size_t period) {
    const std::uint64_t key = (std::uint64_t{seed} << 40) ^ (std::uint64_t{frame} << 8) ^ plane;
    return static_cast<std::size_t>(mix(key) % period);
}

}  // namespace qor::scene
