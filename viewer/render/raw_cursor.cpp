// Mouse tracking of the RAW window.
#include "render/raw_cursor.h"

#include <algorithm>

namespace qor {

namespace {

// A window coordinate as a 16-bit pixel position; positions left of or
// above the window (while a button drags outside) count as 0.
std::uint16_t pixel(double v) { return v > 0.0 ? static_cast<std::uint16_t>(std::min(v, 65535.0)) : 0; }

}  // namespace

RawCursor& rawCursor() {
    static RawCursor cursor;
    return cursor;
}

void rawCursorEnterCallback(GLFWwindow*, int entered) { rawCursor().inside = entered != 0; }

void rawCursorPosCallback(GLFWwindow*, double x, double y) {
    rawCursor().x = pixel(x);
    rawCursor().y = pixel(y);
}

}  // namespace qor
