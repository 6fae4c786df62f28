// The points of the point-cloud view drawn by the GPU: the coloured points
// live in a vertex buffer (position and colour, uploaded once per new
// cloud), a small shader projects them with the view camera's MVP and draws
// each as a filled round dot, and a depth test lets the nearest point win
// where dots overlap (what drawing far to near achieves, without sorting).
// The dots are drawn into a picture of the view's size (a framebuffer
// texture, transparent where no dot is) that the view shows over its
// auxiliary lines; the picture is drawn again only when the points, the
// camera, the size or the dot radius changed.
//
// Needs OpenGL 3.0 with GLSL 1.30 (shaders, vertex arrays, framebuffer
// objects, shader-set point sizes). Without them usable() is false, the
// reason is logged once, and the view draws the dots on its draw list.
//
// Main thread only, with the main window's GL context current. The GL
// objects are made on first use and must be released (release()) while
// that context still exists; the destructor makes no GL call.
#pragma once

#include "render/pcd_camera.h"

#include <sorrel/types.h>

#include <cstdint>
#include <vector>

namespace qor {

class PcdGpu {
public:
    PcdGpu() = default;
    ~PcdGpu() = default;
    PcdGpu(const PcdGpu&) = delete;
    PcdGpu& operator=(const PcdGpu&) = delete;
    PcdGpu(PcdGpu&&) = default;
    PcdGpu& operator=(PcdGpu&&) = default;

    // Whether the GPU draws the points: makes the shader, buffers and the
    // picture for width x height pixels (the framebuffer's pixels) with dots
    // of `radius` pixels on first use or when the size changed. False, with
    // the reason logged once, when the GL lacks something; it stays false.
    bool usable(int width, int height, float radius);
    // New points (x, y, z in mm, attr = RGBA, bytes R, G, B, A) into the
    // vertex buffer, as they are laid out in memory.
    void upload(const std::vector<Point3d>& points);
    // Draws the held points with `mvp` into the picture when anything that
    // shows changed since the last drawing. After usable() answered true.
    void render(const Mat4& mvp, float radius);
    // The picture: its rows run bottom to top (GL's order).
    unsigned int texture() const { return colorTexture; }
    // How many times the points were drawn, and uploaded (for measurements).
    std::uint64_t draws() const { return drawCount; }
    std::uint64_t uploads() const { return uploadCount; }
    // Deletes the GL objects (context current); the next usable() makes them
    // again.
    void release();

private:
    bool create();
    bool resize(int width, int height);
    // Logs `why` once and leaves the GPU path for good.
    bool fail(const char* why, const char* detail = "");

    bool failed = false;
    bool created = false;
    unsigned int program = 0;
    unsigned int vertexArray = 0;
    unsigned int vertexBuffer = 0;
    unsigned int framebuffer = 0;
    unsigned int colorTexture = 0;
    unsigned int depthBuffer = 0;
    int mvpLocation = -1;
    int viewSizeLocation = -1;
    int pointSizeLocation = -1;
    int radiusLocation = -1;
    float maxPointSize = 0.0f;  // pixels, the GL's limit

    int pictureWidth = 0;   // pixels
    int pictureHeight = 0;
    std::int32_t pointCount = 0;

    // What the picture shows; `stale` when it must be drawn again.
    bool stale = true;
    Mat4 drawnMvp{};
    float drawnRadius = 0.0f;
    std::uint64_t drawCount = 0;
    std::uint64_t uploadCount = 0;
};

}  // namespace qor
