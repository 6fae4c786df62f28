// Cursor monitor logic and drawing.
#include "render/cursor_monitor.h"

#include "render/draw_image.h"
#include "render/draw_raw.h"

#include <imgui.h>

#include <cstdio>

namespace qor {

namespace {

constexpr const char* kNoValue = "-----";

// Pads to five characters with leading spaces (42 gives "   42"), the same width as kNoValue, so
// the readout keeps its width whether or not a value is shown.
std::string fiveDigits(std::uint16_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%5u", static_cast<unsigned>(v));
    return text;
}

// The depth-image position under the mouse, if any.
bool locate(const CursorMonitorInput& in, const RawCursor& raw, const RendererArray& renderers, std::uint16_t& x,
            std::uint16_t& y) {
    // While the mouse is over the RAW window, the RAW renderers are asked in slot order and the
    // first that maps the point wins; if none maps it, the image windows are not tried at all.
    if (raw.inside) {
        for (std::size_t i = kDrawRaw1; i < kDrawRaw1 + 4; ++i) {
            const auto* r = dynamic_cast<const DrawRaw*>(renderers[i].get());
            if (r != nullptr && r->windowToImage(raw.x, raw.y, x, y)) {
                return true;
            }
        }
        return false;
    }
    // Only Depth and IR windows count; the bounds are half-open, so a point exactly on the right
    // or bottom edge is outside.
    for (const ImageWindowArea& w : in.windows) {
        if (w.kind != kWindowDepth && w.kind != kWindowIr) {
            continue;
        }
        const float dx = in.mouseX - w.originX;
        const float dy = in.mouseY - w.originY;
        if (dx >= 0.0f && dy >= 0.0f && dx < w.width && dy < w.height) {
            // Any scale other than 2 counts as 1. In Double size the window offset is halved to
            // image pixels: dx 301.7 gives 301 / 2 = 150.
            const auto s = static_cast<std::uint16_t>(in.scale == 2 ? 2 : 1);
            x = static_cast<std::uint16_t>(static_cast<std::uint32_t>(dx) / s);
            y = static_cast<std::uint16_t>(static_cast<std::uint32_t>(dy) / s);
            return true;
        }
    }
    return false;
}

}  // namespace

CursorReadout readCursorMonitor(const CursorMonitorInput& in, const RawCursor& raw, const RendererArray& renderers) {
    CursorReadout out;
    out.found = locate(in, raw, renderers, out.x, out.y);
    if (!out.found) {
        out.position = "Pos  (---,---)";
        out.depth = kNoValue;
        out.ir = kNoValue;
        return out;
    }
    char text[32];
    std::snprintf(text, sizeof text, "Pos  (%u,%u)", static_cast<unsigned>(out.x), static_cast<unsigned>(out.y));
    out.position = text;
    out.depth = kNoValue;
    // Depth is shown only when the Depth plane has a format and a depth renderer exists; the
    // invalid sample 0xFFFF stays as dashes.
    if (in.formats[Depth].size != 0 && renderers[kDrawDepth]) {
        const std::uint16_t v = renderers[kDrawDepth]->valueAt(out.x, out.y);
        if (v != 0xFFFF) {
            out.depth = fiveDigits(v);
        }
    }
    out.ir = kNoValue;
    // IR has no invalid value, so any sample it returns is printed.
    if (in.formats[Ir].size != 0 && renderers[kDrawIr]) {
        out.ir = fiveDigits(renderers[kDrawIr]->valueAt(out.x, out.y));
    }
    return out;
}

void drawCursorMonitor(const CursorReadout& readout, std::uint16_t scale) {
    const float s = scale;
    ImGui::TextUnformatted("Cursor Monitor (Average)");
    ImGui::TextUnformatted(readout.position.c_str());
    ImGui::TextUnformatted("Depth");
    // Column positions scale with Double size, so the layout keeps its proportions.
    ImGui::SameLine(80.0f * s);
    ImGui::TextUnformatted(readout.depth.c_str());
    ImGui::SameLine(180.0f * s);
    ImGui::TextUnformatted("IR");
    ImGui::SameLine(230.0f * s);
    ImGui::TextUnformatted(readout.ir.c_str());
}

}  // namespace qor
