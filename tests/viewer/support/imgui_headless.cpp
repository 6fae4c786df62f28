#include "imgui_headless.h"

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

}  // namespace qor::viewer::test
