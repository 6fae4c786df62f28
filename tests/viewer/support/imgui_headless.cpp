#include "imgui_headless.h"

#include <imgui_internal.h>

namespace qor::viewer::test {

ImGuiHeadless::ImGuiHeadless(float width, float height) {
    context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;  // tests leave no imgui.ini behind
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
}

ImGuiHeadless::~ImGuiHeadless() { ImGui::DestroyContext(context); }

void ImGuiHeadless::frame(const std::function<void()>& draw) {
    ImGui::NewFrame();
    draw();
    ImGui::Render();
}

void ImGuiHeadless::click(float x, float y, const std::function<void()>& draw) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(x, y);
    frame(draw);  // hover first: Dear ImGui acts on items under a settled cursor
    io.MouseDown[0] = true;
    frame(draw);
    io.MouseDown[0] = false;
    frame(draw);
}

void ImGuiHeadless::type(const char* text, const std::function<void()>& draw) {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    frame(draw);
}

ImGuiID ImGuiHeadless::itemId(const char* window, std::initializer_list<const char*> path) {
    // A window's id stack starts with the window's own id; each scope
    // hashes its label onto it.
    ImGuiID id = ImHashStr(window);
    for (const char* label : path) {
        id = ImHashStr(label, 0, id);
    }
    return id;
}

std::optional<ImVec2> ImGuiHeadless::locate(ImGuiID id, const std::function<void()>& draw) {
    ImGuiIO& io = ImGui::GetIO();
    for (const float x : {60.0f, 200.0f, 280.0f, 30.0f}) {
        for (float y = 0.0f; y < io.DisplaySize.y; y += 2.0f) {
            io.MousePos = ImVec2(x, y);
            frame(draw);
            // A disabled item still takes the hover, flagged as disabled.
            if (GImGui->HoveredId == id && !GImGui->HoveredIdDisabled) {
                return io.MousePos;
            }
        }
    }
    return std::nullopt;
}

bool ImGuiHeadless::clickItem(ImGuiID id, const std::function<void()>& draw) {
    const auto at = locate(id, draw);
    if (!at) {
        return false;
    }
    click(at->x, at->y, draw);
    return true;
}

}  // namespace qor::viewer::test
