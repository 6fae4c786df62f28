// A hidden 1612 x 600 GLFW window (the main window's Default size) with an
// OpenGL 3.0 context, current on the calling thread, for the benchmarks of
// the viewer's GL work. Needs a display (xvfb-run).
//
// One for the whole process, made on first use: a benchmark function runs
// many times, and every start and end of GLFW costs connections to the X
// server that are not all given back.
#pragma once

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace qor {

class GlContext {
public:
    static GlContext& get() {
        static GlContext context;
        return context;
    }

    bool ok() const { return window != nullptr; }
    GLFWwindow* handle() const { return window; }
    GLuint texture = 0;  // one texture name for the benchmarks' use

    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

private:
    GlContext() {
        glfwSetErrorCallback([](int code, const char* text) { std::fprintf(stderr, "GLFW %d: %s\n", code, text); });
        if (std::getenv("DISPLAY") == nullptr || glfwInit() != GLFW_TRUE) {
            return;
        }
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window = glfwCreateWindow(1612, 600, "viewer_gl_bench", nullptr, nullptr);
        if (window != nullptr) {
            glfwMakeContextCurrent(window);
            glGenTextures(1, &texture);
        }
    }
    ~GlContext() {
        if (window != nullptr) {
            glDeleteTextures(1, &texture);
            glfwDestroyWindow(window);
        }
        glfwTerminate();
    }

    GLFWwindow* window = nullptr;
};

// The context, or null with `state` skipped for want of a display.
inline GlContext* glContextOrSkip(benchmark::State& state) {
    GlContext& gl = GlContext::get();
    if (!gl.ok()) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return nullptr;
    }
    return &gl;
}

}  // namespace qor
