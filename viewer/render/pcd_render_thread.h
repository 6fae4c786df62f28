// The point-cloud view's dots drawn by the GPU on a thread of their own.
//
// Drawing a whole cloud costs the GL a while (under Mesa's software
// rasteriser tens of milliseconds, much of it on the thread that calls the
// GL). So the dots are drawn (pcd_gpu.h) by a render thread with a GL
// context of its own that shares textures with the main window's; the main
// loop only tells it the view's camera and size and shows the newest
// finished picture. A picture the main window showed is drawn into again
// only after the main window's commands that read it are done (a fence).
//
// The render thread takes each new cloud from the DrawPcd once, and draws
// when the cloud, the camera's matrix, the size or the dot radius changed;
// a change that comes while it draws is drawn next, so it always ends on
// the newest. A finished picture wakes the main loop (an empty GLFW event).
//
// The dots are drawn by the GL (pcd_gpu.h) or, under a software GL, by the
// CPU into the picture's texture (pcd_splat.h): same dots, a fraction of
// the time there (see PcdDots).
//
// Needs a shared GL context and sync objects (OpenGL 3.2 or ARB_sync), and
// for the GL's dots what PcdGpu needs. When anything is missing, show()
// answers false for good and the reason is logged once: the view then
// draws on its draw list.
//
// Main thread: show(), release(). The render thread touches the DrawPcd only
// through its mutex (takeColoredPoints).
#pragma once

#include "render/pcd_camera.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

struct GLFWwindow;
typedef struct __GLsync* GLsync;

namespace qor {

class DrawPcd;

// Who rasterises the dots.
enum class PcdDots {
    Auto,  // the CPU under a software GL, else the GL
    Gpu,
    Cpu,
};

// The choice for a GL whose GL_RENDERER string is `renderer` (may be null),
// with `wanted` from HALDEN_PCD_DOTS ("gpu" or "cpu"; anything else, or
// null, leaves it to the renderer). Only Gpu or Cpu come out.
PcdDots choosePcdDots(PcdDots wanted, const char* renderer);
// HALDEN_PCD_DOTS as a choice (Auto when unset or not understood).
PcdDots pcdDotsFromEnvironment();

// What the main loop wants drawn.
struct PcdFrame {
    Mat4 mvp{};          // the view camera's matrix
    int width = 0;       // the picture, pixels
    int height = 0;
    float radius = 1.0f; // dot radius, pixels

    bool operator==(const PcdFrame&) const = default;
};

class PcdRenderThread {
public:
    // The render thread's name (in profiles and /proc).
    static constexpr const char* kThreadName = "pcd-render";

    PcdRenderThread() = default;
    // Stops a thread that release() did not (it makes no GL call).
    ~PcdRenderThread();
    PcdRenderThread(const PcdRenderThread&) = delete;
    PcdRenderThread& operator=(const PcdRenderThread&) = delete;

    // Main thread, main window's context current. Asks for `frame` of
    // `pcd`'s points (starting the render thread on first use) and gives
    // the texture of the newest finished picture (0 while there is none
    // yet). False when the dots cannot be drawn this way.
    bool show(DrawPcd& pcd, const PcdFrame& frame, unsigned int& texture);
    // Main thread, main window's context current: stops the render thread,
    // which deletes its GL objects, and destroys its context. show() starts
    // it again.
    void release();

    // Who draws the dots; set before the first show(). Auto: as
    // HALDEN_PCD_DOTS says, or else as the GL suits.
    void setDots(PcdDots wanted) { dotsWanted = wanted; }

    // Whether show() gave up (the reason is logged).
    bool failedForGood() const { return failed.load(); }
    // For measurements: pictures finished, clouds uploaded.
    std::uint64_t draws() const { return drawCount.load(); }
    std::uint64_t uploads() const { return uploadCount.load(); }

private:
    enum class SlotState { Free, Rendering, Ready, Shown };
    // A picture of the view (a texture shared with the main window).
    struct Slot {
        unsigned int texture = 0;
        int width = 0;
        int height = 0;
        SlotState state = SlotState::Free;
        GLsync shownUntil = nullptr;  // the main window's reads of it, when it was shown
    };
    static constexpr int kSlots = 4;  // shown, ready, rendering, and one retiring
    static constexpr int kNone = -1;

    bool start(DrawPcd& pcd);
    void fail(const char* why, const char* detail = "");
    // The render thread.
    void run(GLFWwindow* context, DrawPcd* pcd);
    void drawLoop(DrawPcd& pcd);
    // A free slot for the render thread, after the main window is done
    // with it; kNone when stopping.
    int acquireSlot();
    // Stores the finished picture of `slot` as the newest.
    void publish(int slot);
    void deleteSlots();

    GLFWwindow* context = nullptr;  // the render thread's (a hidden window)
    std::thread worker;
    PcdDots dotsWanted = PcdDots::Auto;
    std::atomic<bool> failed{false};
    std::atomic<std::uint64_t> drawCount{0};
    std::atomic<std::uint64_t> uploadCount{0};

    // Guarded by mtx.
    std::mutex mtx;
    std::condition_variable wake;
    bool stopping = false;
    PcdFrame wanted;
    std::uint64_t asks = 0;   // show() calls: each may bring a new cloud
    Slot slots[kSlots];
    int ready = kNone;        // the newest finished picture, not shown yet
    int shown = kNone;        // the picture the main window shows
};

}  // namespace qor
