// The scene the emulated camera looks at, as its lens and mode see it.
//
// Pixel (u, v) of the mode's depth image lies on sensor pixel (crop_x +
// thin_w u, crop_y + thin_h v) and looks along the pinhole ray of the lens
// record (focal length, optical centre), so the lens stage's point cloud
// rebuilds the scene's geometry in every mode. The light times in effect set
// the exposure (1000 is the sample recording's reference), the IR dark
// threshold the level below which a depth is invalid and the RAW saturation
// threshold the one above which it reads 0. The scene is scaled to the
// mode's range (its back wall at 90 % of the range's maximum) and its sphere
// swings once every 3 s of frame numbers.
#pragma once

#include "camera/emulated/raw_stream.h"

#include <scene/scene_model.h>

#include <memory>

namespace qor::emu {

// The rays of the mode's depth image (active width x height).
scene::Rays sceneRays(const StreamConfig& config);
// Exposure, thresholds, distance scale and swing period of the stream.
scene::SceneSettings sceneSettings(const StreamConfig& config);

// The scene model of `config`. Building one takes tens of milliseconds for
// VGA, so the last few are kept and shared (models are immutable).
std::shared_ptr<const scene::SceneModel> sceneFor(const StreamConfig& config);

}  // namespace qor::emu
