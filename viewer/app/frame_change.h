// Whether a frame of Dear ImGui puts anything new on the screen. The main
// loop builds every frame (input, pipeline events, the panels' logic) but
// has the GL draw and present it only when it differs from the frame on
// the screen: under a software rasteriser a redraw of the whole window
// costs tens of milliseconds of CPU time, and most frames while a recording
// plays at 30 fps, or while the mouse rests, are the same picture again.
//
// A frame differs when its draw data does (vertices, indices, clip
// rectangles, textures, counts), when a texture it shows got new pixels,
// or when the window system asked for a redraw.
#pragma once

#include <cstdint>

struct ImDrawData;

namespace qor::viewer {

class FrameChange {
public:
    // True when `data` (with the textures at `textureUploads`, a count that
    // grows with every upload into a texture the frame may show) differs
    // from the last frame this answered true for, or after invalidate().
    bool differs(const ImDrawData& data, std::uint64_t textureUploads);
    // The next frame is drawn whatever it holds (the window was exposed).
    void invalidate() { valid = false; }

private:
    bool valid = false;
    std::uint64_t shownHash = 0;
    std::uint64_t shownUploads = 0;
};

}  // namespace qor::viewer
