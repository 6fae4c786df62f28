// Dear ImGui without a window or back-end, so that panel code can be run
// frame by frame in a test: a context with a display size and a built font
// atlas. Input is given by setting io fields before frame().
#pragma once

#include <imgui.h>

#include <functional>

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

private:
    ImGuiContext* context = nullptr;
};

}  // namespace qor::viewer::test
