// The sample scene (a floor, a back wall, a box and a sphere that swings
// from side to side, with sensor noise; see <scene/scene_model.h>) seen by
// a simulated VGA time-of-flight camera, as recording frames.
//
// The camera is a pinhole with barrel distortion (the frames are left
// distorted, as a real camera delivers them) at the reference exposure
// (light times 1000). The same parameters and frame index always give the
// same samples.
#pragma once

#include <scene/scene_model.h>
#include <sorrel/record.h>
#include <sorrel/types.h>

#include <cstdint>
#include <vector>

namespace qor::sample {

struct SceneParam {
    std::uint32_t frames = 90;     // frames in the recording
    std::uint16_t fps = 3000;      // frame rate, 0.01 frame/s (100-12000)
    std::uint16_t packing = 30;    // frames per image file
    std::uint16_t width = 640;     // plane size, pixels (at least 15 x 1)
    std::uint16_t height = 480;
    std::uint32_t seed = 1;        // noise seed
};

// Camera constants of the scene, in ordinary units.
struct SceneCamera {
    double focal = 0;              // pixels
    double cx = 0, cy = 0;         // optical centre, pixels
    double k1 = 0, k2 = 0;         // radial distortion
};

class SampleScene {
public:
    explicit SampleScene(const SceneParam& param);

    // The description of a recording of this scene under `target`: device,
    // lens (focal length and distortion in the camera's fixed-point forms),
    // field of view, mode and the six plane formats.
    Record::RecInfoParam describe() const;
    const SceneCamera& camera() const { return cam; }
    // Renders frame `index`; the planes of `frame` are resized to the formats.
    void render(std::uint32_t index, Frame& frame) const;

private:
    SceneParam param;
    SceneCamera cam;
    scene::Rays rays;  // undistorted ray per pixel
    scene::SceneModel model;
};

// Focal length in the camera's 12.20 unsigned fixed-point form.
std::uint32_t toFixed32(double value);
// A distortion parameter in the camera's 16.47 sign-magnitude form.
std::uint64_t toFixed64(double value);

}  // namespace qor::sample
