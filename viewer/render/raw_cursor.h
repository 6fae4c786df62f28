// Where the mouse is in the RAW window: a process-wide record that the RAW
// window's GLFW cursor callbacks fill and the cursor monitor reads. GLFW
// calls the callbacks from glfwPollEvents, on the main thread, which is also
// the only reader.
#pragma once

#include <cstdint>

struct GLFWwindow;

namespace qor {

struct RawCursor {
    bool inside = false;   // the mouse is inside the RAW window
    std::uint16_t x = 0;   // window pixels, truncated (0 .. 65535)
    std::uint16_t y = 0;
};

RawCursor& rawCursor();

// GLFW cursor-enter callback: entered != 0 on enter, 0 on leave.
void rawCursorEnterCallback(GLFWwindow* window, int entered);
// GLFW cursor-position callback: window coordinates (pixels).
void rawCursorPosCallback(GLFWwindow* window, double x, double y);

}  // namespace qor
