// The cursor monitor ("Cursor position value" window): the averaged depth
// and IR values under the mouse, from the RAW window or from an image
// window of kind Depth or IR. readCursorMonitor is the logic (no ImGui);
// drawCursorMonitor only draws its result.
#pragma once

#include "render/raw_cursor.h"
#include "render/renderers.h"

#include <sorrel/types.h>

#include <array>
#include <cstdint>
#include <string>

namespace qor {

// Image-window kinds of the main window.
enum ImageWindowKind : int {
    kWindowDepth = 0,
    kWindowIr = 1,
    kWindowPointCloud = 2,
    kWindowRaw = 3,
    kWindowNone = 4,
};

// One image window as the monitor sees it: its kind, the screen position of
// its image's top-left corner and the image's size (the window's format,
// already doubled in Double size), pixels.
struct ImageWindowArea {
    int kind = kWindowNone;
    float originX = 0.0f;
    float originY = 0.0f;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

struct CursorMonitorInput {
    std::array<ImageWindowArea, 2> windows;
    float mouseX = 0.0f;      // main-window mouse position, pixels
    float mouseY = 0.0f;
    std::uint16_t scale = 1;  // 2 in Double size
    ImageFormats formats{};   // the device's six plane formats
};

struct CursorReadout {
    bool found = false;           // a position under the mouse
    std::uint16_t x = 0, y = 0;   // depth-image position
    std::string position;         // "Pos  (x,y)" or "Pos  (---,---)"
    std::string depth;            // "%5u" or "-----"
    std::string ir;
};

// Reads the position (RAW window first, then image windows 0 and 1) and the
// averaged values of renderers [0] and [1] under it; takes each renderer's
// mutex for its call.
CursorReadout readCursorMonitor(const CursorMonitorInput& in, const RawCursor& raw, const RendererArray& renderers);

// Draws the readout into the current ImGui window (columns scaled by s).
void drawCursorMonitor(const CursorReadout& readout, std::uint16_t scale);

}  // namespace qor
