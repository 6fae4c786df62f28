// The points of the point-cloud view drawn by the GPU: the coloured points
// live in a vertex buffer (position and colour, uploaded once per new
// cloud), a small shader projects them with the view camera's MVP and draws
// each as a filled round dot, and a depth test lets the nearest point win
// where dots overlap (what drawing far to near achieves, without sorting).
// The dots go into a picture of the view's size (a texture, transparent
// where no dot is) that the view shows over its auxiliary lines.
//
// Needs OpenGL 3.0 with GLSL 1.30 (shaders, vertex arrays, framebuffer
// objects, shader-set point sizes).
//
// The GL objects belong to the context current when create() ran; every
// call needs that context current (pcd_render_thread.h runs them on a
// thread of its own). The destructor makes no GL call: release() them while
// the context exists.
#pragma once

#include "render/pcd_camera.h"

#include <sorrel/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qor {

class PcdGpu {
public:
    PcdGpu() = default;
    ~PcdGpu() = default;
    PcdGpu(const PcdGpu&) = delete;
    PcdGpu& operator=(const PcdGpu&) = delete;

    // Makes the shader and the buffers. False, with `why` telling what the
    // GL lacks, when it cannot.
    bool create(std::string& why);
    // New points (x, y, z in mm, attr = RGBA, bytes R, G, B, A) into the
    // vertex buffer, as they are laid out in memory.
    void upload(const std::vector<Point3d>& points);
    // Draws the held points with `mvp` as dots of `radius` pixels into
    // `target`, a texture of width x height pixels (rows bottom to top).
    // False, with `why`, when the GL cannot draw into it or draw dots so
    // large.
    bool draw(unsigned int target, int width, int height, const Mat4& mvp, float radius, std::string& why);
    // Deletes the GL objects.
    void release();

private:
    bool created = false;
    unsigned int program = 0;
    unsigned int vertexArray = 0;
    unsigned int vertexBuffer = 0;
    unsigned int framebuffer = 0;
    unsigned int depthBuffer = 0;
    int mvpLocation = -1;
    int viewSizeLocation = -1;
    int pointSizeLocation = -1;
    int radiusLocation = -1;
    float maxPointSize = 0.0f;       // pixels, the GL's limit
    int depthWidth = 0;              // size of the depth buffer, pixels
    int depthHeight = 0;
    std::int32_t pointCount = 0;
    std::ptrdiff_t bufferBytes = 0;  // size of the vertex buffer's store
};

}  // namespace qor
