// A deterministic synthetic scene seen by a simulated time-of-flight camera:
// a floor, a back wall, a box and a sphere that swings from side to side,
// with the sensor's noise.
//
// The camera is given as one ray per pixel, so any lens (distorted or not,
// thinned out or cropped) sees the same scene. Depth is the distance along
// the optical axis in millimetres, 0xFFFF where the returned signal is below
// the dark level and 0 where it saturates the RAW samples; IR falls off with
// the square of the distance and with the angle of incidence; the four RAW
// planes are the phase samples (0, 90, 180, 270 degrees) of a 20 MHz
// continuous-wave measurement, 12-bit. The noise is reproducible: the same
// rays, settings and frame always give the same samples.
//
// Everything that does not move is computed once, by the constructor: per
// pixel the means and noise levels of every plane. A frame then costs one
// multiply-add per sample, plus the ray casts of the pixels the sphere can
// cover. A model is immutable; render may run on several threads at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace qor::scene {

// The camera: per pixel, row-major, the ray (x[i], y[i], 1) it looks along,
// in camera coordinates (x right, y down, z forward).
struct Rays {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<float> x;
    std::vector<float> y;
};

// How the sensor turns the returned light into samples.
struct SceneSettings {
    double gain = 1.0;          // exposure: the signal relative to the reference exposure
    double dark = 25.0;         // mean IR below which the depth is invalid (0xFFFF)
    // Mean of a RAW sample (12-bit) at or above which the depth is 0
    // (saturated); infinite: never.
    double saturation = std::numeric_limits<double>::infinity();
    double distanceScale = 1.0;  // depths and phase distances are the scene's distances times this
    double swingPeriod = 90.0;   // frames of one swing of the sphere
    std::uint32_t seed = 1;      // noise seed
};

// Where one frame goes: each plane `pixels()` samples in the order of the
// rays, or null when the plane is not wanted. The caller owns the buffers.
struct FramePlanes {
    std::uint16_t* depth = nullptr;  // mm; 0xFFFF too dark; 0 saturated
    std::uint16_t* ir = nullptr;
    std::array<std::uint16_t*, 4> raw{};  // phase samples at 0, 90, 180 and 270 degrees
};

class SceneModel {
public:
    SceneModel(const Rays& rays, const SceneSettings& settings);

    std::size_t pixels() const { return z.size(); }
    const SceneSettings& settings() const { return set; }

    // Frame `frame`: the sphere at its place for that frame, the noise of it.
    void render(std::uint32_t frame, const FramePlanes& out) const;

private:
    // A pixel whose ray can meet the sphere: cast again every frame.
    struct SwingRay {
        std::uint32_t index;
        float dx, dy;
        double staticT;  // z of what it meets without the sphere, scene mm
    };
    struct Override;  // the means of a pixel that sees the sphere this frame

    SceneSettings set;
    // Per pixel, what does not move: depth mean (mm) and deviation, IR
    // mean and deviation, the RAW amplitude times cos and sin of the phase,
    // and the depth's mark (1 valid, else the sample written: 0xFFFF dark,
    // 0 saturated).
    std::vector<float> z, depthSigma, ir, irSigma, rawCos, rawSin;
    std::vector<std::uint16_t> mark;
    std::vector<SwingRay> swing;
    // Standard normal noise, pixels() + period values; a plane of a frame
    // reads pixels() of them from an offset chosen by the frame.
    std::vector<float> noise;
};

}  // namespace qor::scene
