// The simulated sensor: what the light returned from a hit makes of each
// plane's sample (its mean and noise level), and the reproducible noise.
#pragma once

#include "scene_geometry.h"

#include <scene/scene_model.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::scene {

inline constexpr std::uint16_t kValidMark = 1;    // the depth sample is the noisy mean
inline constexpr std::uint16_t kDarkMark = 0xFFFF;
inline constexpr std::uint16_t kSaturatedMark = 0;
inline constexpr float kRawOffset = 2048.0f;      // RAW baseline, 12-bit
inline constexpr float kRawMax = 4095.0f;
inline constexpr float kRawNoise = 4.0f;          // RAW noise deviation, 12-bit units

// What a pixel's samples are made of; the fields of SceneModel's arrays.
struct PixelMeans {
    float z = 0;           // depth mean, mm (scaled)
    float depthSigma = 0;  // mm (scaled)
    float ir = 0;
    float irSigma = 0;
    float rawCos = 0;      // RAW amplitude x cos(phase)
    float rawSin = 0;      // RAW amplitude x sin(phase)
    std::uint16_t mark = kValidMark;
};

// The means of the pixel whose ray (dx, dy, 1) meets `hit`.
PixelMeans pixelMeans(const Hit& hit, double dx, double dy, const SceneSettings& settings);

// Samples from a mean, a deviation and a standard normal value g, rounded
// and clamped to the plane's range. Written without branches, so that the
// loops over planes become vector code.
inline float clampTo(float v, float lo, float hi) {
    v = v < lo ? lo : v;
    return v > hi ? hi : v;
}

inline std::uint16_t roundedSample(float nonNegative) {
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(nonNegative + 0.5f));
}

inline std::uint16_t depthSample(float z, float sigma, std::uint16_t mark, float g) {
    const std::uint16_t d = roundedSample(clampTo(z + sigma * g, 1.0f, 65534.0f));
    return mark == kValidMark ? d : mark;
}

inline std::uint16_t irSample(float mean, float sigma, float g) {
    return roundedSample(clampTo(mean + sigma * g, 0.0f, 65535.0f));
}

// Phase sample k (0-3): cos(phase + k x 90 degrees) = cos, -sin, -cos, sin.
inline std::uint16_t rawSample(float signedPart, float g) {
    return roundedSample(clampTo(kRawOffset + signedPart + kRawNoise * g, 0.0f, kRawMax));
}

// `count` approximately standard normal values, the same for every call.
std::vector<float> gaussianNoise(std::size_t count);

// Where plane `plane` (0 depth, 1 IR, 2-5 RAW) of frame `frame` starts
// reading the noise, below `period`.
std::size_t noiseOffset(std::uint32_t seed, std::uint32_t frame, unsigned plane, std::size_t period);

}  // namespace qor::scene
