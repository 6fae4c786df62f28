// The point-cloud view's input for the benchmarks: the sample scene's VGA
// frame as the lens stage turns it into a cloud, and a DrawPcd holding it
// with the viewer's settings, its camera looking from the front at image
// window 1 of the Default size.
#pragma once

#include "render/draw_pcd.h"

#include <memory>

namespace qor {

// The sample scene's depth seen through a pinhole: one point per pixel of
// 640 x 480, invalid where the depth is, attr = the IR value.
PcdData sceneCloud();

struct PcdScene {
    std::shared_ptr<ColorTable> colors = std::make_shared<ColorTable>();
    std::shared_ptr<GrayTable> greys = std::make_shared<GrayTable>();
    DrawPcd pcd{colors, greys};
    PcdData cloud = sceneCloud();

    // The viewer's defaults: thinning on at `distance` (mm), step 2.
    explicit PcdScene(float distance);
};

}  // namespace qor
