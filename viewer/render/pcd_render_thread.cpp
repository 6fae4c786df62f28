// Point-cloud dots drawn on a render thread.
#define GL_GLEXT_PROTOTYPES 1
#include "render/pcd_render_thread.h"

#include "common/log.h"
#include "render/draw_pcd.h"
#include "render/pcd_gpu.h"
#include "render/pcd_splat.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GLFW/glfw3.h>
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qor {

namespace {

// How long the render thread waits for the main window to finish reading a
// picture before it draws into it anyway (it never should wait this long).
constexpr GLuint64 kShownWaitNs = 1000000000;

// Fence syncs are core from GL 3.2. Below that they can still come from the GL_ARB_sync extension,
// found through the indexed extension query. show() and acquireSlot() need them.
bool hasSyncObjects() {
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major > 3 || (major == 3 && minor >= 2)) {
        return true;
    }
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name != nullptr && std::strcmp(name, "GL_ARB_sync") == 0) {
            return true;
        }
    }
    return false;
}

// Sizes the slot's texture for a picture of width x height, shown pixel for
// pixel.
void sizeTexture(unsigned int& texture, int& width, int& height, int newWidth, int newHeight) {
    // The texture name is made on first use. Storage is reallocated only when the size changes,
    // and since width and height start at 0, the first real size allocates. Nearest filtering with
    // clamping maps one texel to one pixel.
    if (texture == 0) {
        glGenTextures(1, &texture);
    }
    if (width == newWidth && height == newHeight) {
        return;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, newWidth, newHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    width = newWidth;
    height = newHeight;
}

// The dots of the CPU into the slot's texture, which has their size.
void uploadPicture(unsigned int texture, int width, int height, const std::vector<std::uint32_t>& rgba) {
    glBindTexture(GL_TEXTURE_2D, texture);
    // Four-byte texels make every row a multiple of 4 bytes, so alignment 4 never pads. Row length
    // 0 means rows of exactly `width` texels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

PcdDots choosePcdDots(PcdDots wanted, const char* renderer) {
    // An explicit choice wins. Auto picks CPU dots only for those software renderers and the GPU
    // for anything else, including a null renderer string.
    if (wanted != PcdDots::Auto) {
        return wanted;
    }
    // Mesa's software rasterisers name themselves in GL_RENDERER.
    if (renderer != nullptr && (std::strstr(renderer, "llvmpipe") != nullptr ||
                                std::strstr(renderer, "softpipe") != nullptr)) {
        return PcdDots::Cpu;
    }
    return PcdDots::Gpu;
}

PcdDots pcdDotsFromEnvironment() {
    // Only the exact lowercase values count; an unset variable or anything else means Auto.
    const char* value = std::getenv("HALDEN_PCD_DOTS");
    if (value == nullptr) {
        return PcdDots::Auto;
    }
    if (std::strcmp(value, "gpu") == 0) {
        return PcdDots::Gpu;
    }
    if (std::strcmp(value, "cpu") == 0) {
        return PcdDots::Cpu;
    }
    return PcdDots::Auto;
}

PcdRenderThread::~PcdRenderThread() {
    {
        // stopping is set under the mutex, so the worker's wait predicate cannot miss it between
        // its check and its sleep.
        std::lock_guard lock(mtx);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable()) {
        worker.join();
    }
}

bool PcdRenderThread::show(DrawPcd& pcd, const PcdFrame& frame, unsigned int& texture) {
    // Slots go from Free to Rendering to Ready to Shown. Each call promotes a Ready picture to
    // Shown and asks the worker for `frame`. asks counts the calls, so an equal frame still wakes
    // the worker. texture stays 0 until a picture has been drawn.
    if (failed.load()) {
        return false;
    }
    if (context == nullptr && !start(pcd)) {
        return false;
    }
    int retired = kNone;
    {
        std::lock_guard lock(mtx);
        if (ready != kNone) {
            retired = shown;
            shown = ready;
            ready = kNone;
            slots[shown].state = SlotState::Shown;
        }
        wanted = frame;
        ++asks;
        texture = shown != kNone ? slots[shown].texture : 0;
    }
    // The retired slot stays Shown until its fence is stored, so acquireSlot cannot take it in
    // between. The fence is made in the main context, outside the lock.
    if (retired != kNone) {
        // Every command that read the retired picture is issued by now (the
        // frames that showed it); the render thread waits for them.
        GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        std::lock_guard lock(mtx);
        slots[retired].shownUntil = fence;
        slots[retired].state = SlotState::Free;
    }
    wake.notify_all();
    return true;
}

void PcdRenderThread::release() {
    {
        std::lock_guard lock(mtx);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable()) {
        worker.join();
    }
    // Afterwards context is null and failed is false, so the next show() starts a new worker from
    // empty slots.
    if (context != nullptr) {
        glfwDestroyWindow(context);
        context = nullptr;
    }
    std::lock_guard lock(mtx);
    stopping = false;
    ready = kNone;
    shown = kNone;
    for (Slot& s : slots) {
        s = Slot{};
    }
    failed.store(false);
}

bool PcdRenderThread::start(DrawPcd& pcd) {
    // Creates a hidden 1×1 window whose GL 3.0 context shares objects with the current one, so
    // textures drawn on the worker can be shown by the main window. The hints are reset so later
    // windows get the defaults.
    GLFWwindow* main = glfwGetCurrentContext();
    if (main == nullptr) {
        fail("no GL context is current");
        return false;
    }
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    context = glfwCreateWindow(1, 1, "Point Cloud", nullptr, main);
    glfwDefaultWindowHints();
    glfwMakeContextCurrent(main);
    if (context == nullptr) {
        fail("no GL context can share the main window's textures");
        return false;
    }
    worker = std::thread(&PcdRenderThread::run, this, context, &pcd);
    return true;
}

void PcdRenderThread::fail(const char* why, const char* detail) {
    // exchange lets only the first failure be logged; later failures change nothing.
    if (!failed.exchange(true)) {
        VIEWER_LOG("Point cloud drawn without the GPU: %s%s\n", why, detail);
    }
}

void PcdRenderThread::run(GLFWwindow* own, DrawPcd* pcd) {
    pthread_setname_np(pthread_self(), kThreadName);
    glfwMakeContextCurrent(own);
    if (!hasSyncObjects()) {
        fail("OpenGL sync objects are not available");
    } else {
        drawLoop(*pcd);
    }
    // On every exit the slots are deleted in this context and the context is released, so
    // release() can destroy the hidden window.
    deleteSlots();
    glfwMakeContextCurrent(nullptr);
    // The main loop may be waiting for events: it learns of a failure or of
    // the last picture at once.
    glfwPostEmptyEvent();
}

void PcdRenderThread::drawLoop(DrawPcd& pcd) {
    // Set by the program, or else by the environment, or else by the GL.
    const PcdDots wantedNow = dotsWanted != PcdDots::Auto ? dotsWanted : pcdDotsFromEnvironment();
    const PcdDots dots = choosePcdDots(wantedNow, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    PcdGpu gpu;
    PcdSplat splat;
    std::string why;
    if (dots == PcdDots::Gpu && !gpu.create(why)) {
        fail(why.c_str());
        gpu.release();
        return;
    }
    std::vector<Point3d> points;
    PcdFrame drawn;
    bool anyDrawn = false;
    std::uint64_t asked = 0;
    for (;;) {
        PcdFrame frame;
        {
            std::unique_lock lock(mtx);
            // Wakes on a new ask or on stopping. Because counts are compared rather than frames, a
            // repeated ask for the same frame still runs the checks below.
            wake.wait(lock, [&] { return stopping || asks != asked; });
            if (stopping) {
                break;
            }
            asked = asks;
            frame = wanted;
        }
        // New points are uploaded even when this frame is not drawn, so they are in place for the
        // next one; CPU dots keep them in `points`.
        const bool fresh = pcd.takeColoredPoints(points);
        if (fresh) {
            if (dots == PcdDots::Gpu) {
                gpu.upload(points);
            }
            uploadCount.fetch_add(1);
        }
        // Nothing is drawn when neither the cloud nor the frame changed since the last picture, as
        // on repeated asks for an unchanged frame. An empty view is never drawn.
        if ((!fresh && anyDrawn && frame == drawn) || frame.width <= 0 || frame.height <= 0) {
            continue;
        }
        if (dots == PcdDots::Cpu) {
            // Rasterised before a slot is taken: the main window may still
            // be reading the free one.
            splat.draw(points, frame.mvp, frame.width, frame.height, frame.radius);
        }
        const int slot = acquireSlot();
        if (slot == kNone) {
            // kNone also comes back while stopping, which ends the loop.
            break;
        }
        Slot& s = slots[slot];
        // The slot is sized before either path. The GPU draws into it as a colour attachment, and
        // the CPU path only replaces its texels.
        sizeTexture(s.texture, s.width, s.height, frame.width, frame.height);
        if (dots == PcdDots::Cpu) {
            uploadPicture(s.texture, frame.width, frame.height, splat.picture());
        } else if (!gpu.draw(s.texture, frame.width, frame.height, frame.mvp, frame.radius, why)) {
            fail(why.c_str());
            break;
        }
        // Finished before the main window may read it.
        glFinish();
        publish(slot);
        drawn = frame;
        anyDrawn = true;
        glfwPostEmptyEvent();
    }
    gpu.release();
}

int PcdRenderThread::acquireSlot() {
    int slot = kNone;
    GLsync fence = nullptr;
    {
        std::unique_lock lock(mtx);
        for (int i = 0; i < kSlots && slot == kNone; ++i) {
            if (slots[i].state == SlotState::Free) {
                slot = i;
            }
        }
        if (slot == kNone || stopping) {
            return kNone;  // four slots: one is always free
        }
        slots[slot].state = SlotState::Rendering;
        fence = slots[slot].shownUntil;
        slots[slot].shownUntil = nullptr;
    }
    // The wait on the main window's fence runs outside the lock, so show() is never held up by it.
    // The fence is deleted whatever the wait returns.
    if (fence != nullptr) {
        glClientWaitSync(fence, 0, kShownWaitNs);
        glDeleteSync(fence);
    }
    return slot;
}

void PcdRenderThread::publish(int slot) {
    std::lock_guard lock(mtx);
    // A Ready picture that show() never took is replaced. Its slot goes straight to Free with no
    // fence, since the main window never read it.
    if (ready != kNone) {
        slots[ready].state = SlotState::Free;  // never shown: superseded
    }
    ready = slot;
    slots[slot].state = SlotState::Ready;
    drawCount.fetch_add(1);
}

void PcdRenderThread::deleteSlots() {
    // Runs on the worker with its context current. The lock guards the slots that show() reads.
    std::lock_guard lock(mtx);
    for (Slot& s : slots) {
        if (s.shownUntil != nullptr) {
            glDeleteSync(s.shownUntil);
            s.shownUntil = nullptr;
        }
        if (s.texture != 0) {
            glDeleteTextures(1, &s.texture);
            s.texture = 0;
        }
        s.width = 0;
        s.height = 0;
    }
}

}  // namespace qor
