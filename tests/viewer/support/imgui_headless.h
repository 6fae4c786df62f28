// Dear ImGui without a window or back-end, so that panel code can be run
// frame by frame in a test: a context with a display size and a built font
// atlas. Input is given by setting io fields before frame(). Every item a
// frame draws is named (ui/item_names.h), so that tests click
// "Device Control/Control/Start Capture" wherever the layout puts it.
#pragma once

#include "ui/item_names.h"

#include <imgui.h>

#include <functional>
#include <string_view>

namespace qor::viewer::test {

class ImGuiHeadless {
public:
    explicit ImGuiHeadless(float width = 1612.0f, float height = 600.0f);
    ~ImGuiHeadless();
    ImGuiHeadless(const ImGuiHeadless&) = delete;
    ImGuiHeadless& operator=(const ImGuiHeadless&) = delete;

    // One frame: NewFrame, `draw`, Render.
    void frame(const std::function<void()>& draw);
    // Clicks (press in one frame, release in the next) at (x, y), drawing
    // `draw` in each frame.
    void click(float x, float y, const std::function<void()>& draw);
    // Types `text` into the focused field (one frame).
    void type(const char* text, const std::function<void()>& draw);

    // The item named `path` in a frame of `draw`; null when that frame does
    // not draw it.
    const ui::NamedItem* find(std::string_view path, const std::function<void()>& draw);
    // Clicks the middle of the item named `path`; false when it is not
    // drawn, or drawn disabled or out of sight.
    bool click(std::string_view path, const std::function<void()>& draw);
    // The items of the last frame.
    const ui::ItemLog& items() const { return names; }

private:
    ImGuiContext* context = nullptr;
    ui::ItemLog names;
};

}  // namespace qor::viewer::test
