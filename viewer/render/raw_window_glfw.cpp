// The RAW window on GLFW and OpenGL.
#include "render/display_raw.h"
#include "render/raw_window_system.h"

#include <GLFW/glfw3.h>

namespace qor {

namespace {

class GlfwRawWindowSystem final : public RawWindowSystem {
public:
    GLFWwindow* create(int width, int height, const char* title, bool visible, DisplayRaw& owner) override {
        // Start from GLFW's defaults: the main window's context hints are
        // not this window's (glDrawPixels needs a compatibility context).
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_VISIBLE, visible ? GLFW_TRUE : GLFW_FALSE);
        glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
        glfwWindowHint(GLFW_MAXIMIZED, GLFW_FALSE);
        glfwWindowHint(GLFW_RED_BITS, 8);
        glfwWindowHint(GLFW_GREEN_BITS, 8);
        glfwWindowHint(GLFW_BLUE_BITS, 8);
        glfwWindowHint(GLFW_ALPHA_BITS, 8);
        GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr);
        if (window == nullptr) {
            return nullptr;
        }
        glfwSetWindowUserPointer(window, &owner);
        glfwSetWindowCloseCallback(window, [](GLFWwindow* w) {
            glfwSetWindowShouldClose(w, GLFW_FALSE);
            static_cast<DisplayRaw*>(glfwGetWindowUserPointer(w))->closedByUser();
        });
        glfwSetWindowAspectRatio(window, width, height);
        glfwSetWindowShouldClose(window, GLFW_FALSE);
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
        // The main loop is paced by the main window; this one must not wait
        // for another display refresh on every swap.
        GLFWwindow* previous = glfwGetCurrentContext();
        glfwMakeContextCurrent(window);
        glfwSwapInterval(0);
        glfwMakeContextCurrent(previous);
        return window;
    }

    void destroy(GLFWwindow* window) override { glfwDestroyWindow(window); }

    bool isVisible(GLFWwindow* window) override { return glfwGetWindowAttrib(window, GLFW_VISIBLE) != 0; }

    void show(GLFWwindow* window) override { glfwShowWindow(window); }

    void hide(GLFWwindow* window) override { glfwHideWindow(window); }

    void setCursorCallbacks(GLFWwindow* window, RawCursorEnterFn enter, RawCursorPosFn pos) override {
        glfwSetCursorEnterCallback(window, enter);
        glfwSetCursorPosCallback(window, pos);
    }

    void present(GLFWwindow* window, int width, int height, const std::uint32_t* pixels) override {
        GLFWwindow* previous = glfwGetCurrentContext();
        glfwMakeContextCurrent(window);
        glViewport(0, 0, width, height);
        glClear(GL_COLOR_BUFFER_BIT);
        // Rows are stored top first; GL draws bottom-up from the raster
        // position, so start at the top-left corner and draw downwards.
        glPixelZoom(1.0f, -1.0f);
        glRasterPos2f(-1.0f, 1.0f);
        glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glfwSwapBuffers(window);
        glfwMakeContextCurrent(previous);
    }
};

}  // namespace

std::shared_ptr<RawWindowSystem> glfwRawWindowSystem() { return std::make_shared<GlfwRawWindowSystem>(); }

}  // namespace qor
