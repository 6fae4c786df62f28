// Dear ImGui without a window or back-end, so that panel code can be run
// frame by frame in a test: a context with a display size and a built font
// atlas. Input is given by setting io fields before frame().
#pragma once

#include <imgui.h>

#include <functional>
#include <initializer_list>
#include <optional>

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

    // The id of an item drawn in window `window` inside the id scopes
    // `scopes` (tree node labels, PushID strings): `path` lists the scopes
    // and, last, the item's label.
    static ImGuiID itemId(const char* window, std::initializer_list<const char*> path);
    // A point where the mouse hovers item `id` (so that a click there hits
    // it): the first found down columns x = 60, 200, 280, 30 in steps of
    // 2 pixels. Nothing when no point does, as for a disabled item.
    std::optional<ImVec2> locate(ImGuiID id, const std::function<void()>& draw);
    // Clicks item `id`; false when it cannot be hovered.
    bool clickItem(ImGuiID id, const std::function<void()>& draw);

private:
    ImGuiContext* context = nullptr;
};

}  // namespace qor::viewer::test
