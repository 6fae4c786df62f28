// The windowing operations of the RAW window, behind an interface: GLFW and
// OpenGL in the viewer (glfwRawWindowSystem), a recording fake in tests, so
// that the window's sizes and re-creation rules are testable without a
// display.
#pragma once

#include <cstdint>
#include <memory>

struct GLFWwindow;

namespace qor {

class DisplayRaw;

using RawCursorEnterFn = void (*)(GLFWwindow*, int);
using RawCursorPosFn = void (*)(GLFWwindow*, double, double);

class RawWindowSystem {
public:
    virtual ~RawWindowSystem() = default;

    // A window of width x height pixels titled `title`: not resizable, not
    // maximized, 8 bits per RGBA channel, shown only when `visible`, its
    // aspect ratio fixed. Its close button calls owner.closedByUser()
    // instead of closing it. Null on failure.
    virtual GLFWwindow* create(int width, int height, const char* title, bool visible, DisplayRaw& owner) = 0;
    virtual void destroy(GLFWwindow* window) = 0;
    virtual bool isVisible(GLFWwindow* window) = 0;
    virtual void show(GLFWwindow* window) = 0;
    virtual void hide(GLFWwindow* window) = 0;
    virtual void setCursorCallbacks(GLFWwindow* window, RawCursorEnterFn enter, RawCursorPosFn pos) = 0;
    // Draws width x height RGBA pixels (rows top to bottom) over the whole
    // window and swaps its buffers; the GL context that was current before
    // is current again afterwards.
    virtual void present(GLFWwindow* window, int width, int height, const std::uint32_t* pixels) = 0;
};

// The viewer's: GLFW windows, glDrawPixels.
std::shared_ptr<RawWindowSystem> glfwRawWindowSystem();

}  // namespace qor
