/*
 * Runs Dear ImGui frames without a back-end. The constructor makes the context, builds the font
 * atlas and hands `names` to the item log. The constructor must run before any frame. frame, click
 * and type wrap `draw` in NewFrame/Render. find and click by path draw a fresh frame and then look
 * the path up in that log.
 */
#include "imgui_headless.h"

namespace qor::viewer::test {

ImGuiHeadless::ImGuiHeadless(float width, float height) {
    context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    // A fixed 60 Hz step keeps timing-dependent widget behaviour the same from run to run.
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;  // tests leave no imgui.ini behind
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    // Building the atlas is needed before NewFrame; the pixels themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ui::setItemLog(&names);
}

ImGuiHeadless::~ImGuiHeadless() {
    // The log is unhooked before the context goes, so no later frame writes into this object's
    // `names`.
    ui::setItemLog(nullptr);
    ImGui::DestroyContext(context);
}

void ImGuiHeadless::frame(const std::function<void()>& draw) {
    ImGui::NewFrame();
    draw();
    ImGui::Render();
}

void ImGuiHeadless::click(float x, float y, const std::function<void()>& draw) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(x, y);
    frame(draw);  // hover first: Dear ImGui acts on items under a settled cursor
    // The press and release land in separate frames after a hover frame: three frames per click.
    io.MouseDown[0] = true;
    frame(draw);
    io.MouseDown[0] = false;
    frame(draw);
}

void ImGuiHeadless::type(const char* text, const std::function<void()>& draw) {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    frame(draw);
}

const ui::NamedItem* ImGuiHeadless::find(std::string_view path, const std::function<void()>& draw) {
    frame(draw);
    // The lookup uses the frame just drawn, so stale items from an earlier frame are never
    // returned.
    return names.find(path);
}

bool ImGuiHeadless::click(std::string_view path, const std::function<void()>& draw) {
    const ui::NamedItem* item = find(path, draw);
    // Items that are drawn disabled or out of sight are found but not clicked.
    if (item == nullptr || !item->enabled || !item->visible) {
        return false;
    }
    click(item->centreX(), item->centreY(), draw);
    return true;
}

}  // namespace qor::viewer::test
