// The point-cloud view's dots rasterised on the CPU: the same round dots
// and nearest-wins rule as the GPU path (pcd_gpu.h), drawn straight into
// an RGBA picture with a depth buffer of its own.
//
// Under a software OpenGL (Mesa's llvmpipe, the usual GL of a headless or
// virtual display) the GL's generic point path costs tens of milliseconds
// per VGA cloud: every dot goes through its vertex pipeline, binning and a
// shader invocation per 4 x 4 block. A dot of a few pixels is cheaper to
// write directly, and the finished picture is one texture upload.
//
// Coverage and order, as the GPU path: a dot covers the pixels whose
// centres lie within `radius` of the dot's centre; a dot whose centre lies
// outside the view is not drawn; where dots overlap, the one nearest the
// eye wins and, at equal depth, the one drawn first.
//
// Not thread-safe; one object per drawing thread.
#pragma once

#include "render/pcd_camera.h"

#include <sorrel/types.h>

#include <cstdint>
#include <vector>

namespace qor {

class PcdSplat {
public:
    // Draws `points` (x, y, z in mm; attr = the colour, bytes R, G, B, A in
    // memory) projected with `mvp` as dots of `radius` pixels (0.5-64) into
    // a picture of width x height pixels. Alpha is forced opaque; pixels
    // without a dot are 0 (transparent black).
    void draw(const std::vector<Point3d>& points, const Mat4& mvp, int width, int height, float radius);

    // The picture of the last draw(): width x height RGBA words (bytes R, G,
    // B, A in memory), rows bottom to top as a GL texture holds them. Valid
    // until the next draw().
    const std::vector<std::uint32_t>& picture() const { return rgba; }

private:
    std::vector<std::uint32_t> rgba;
    std::vector<float> depth;  // per pixel: the drawn dot's depth (MVP row 2), +inf where none
};

}  // namespace qor
