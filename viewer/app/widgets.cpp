/*
 * Dear ImGui helpers the panels share: a button in the viewer's fixed colours, placement of a
 * fixed window from a layout rectangle, and a combo that writes the picked line's position back
 * through a reference.
 */
#include "app/widgets.h"

namespace qor::viewer {

bool styledButton(const char* label, const ImVec2& size) {
    constexpr float hue = 3.0f / 7.0f;
    ImGui::PushStyleColor(ImGuiCol_Button, static_cast<ImVec4>(ImColor::HSV(hue, 0.6f, 0.6f)));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, static_cast<ImVec4>(ImColor::HSV(hue, 0.7f, 0.7f)));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, static_cast<ImVec4>(ImColor::HSV(hue, 0.8f, 0.8f)));
    const bool pressed = ImGui::Button(label, size);
    // One PopStyleColor(3) undoes the three pushes above, whether or not the button was pressed,
    // so the style stack stays balanced.
    ImGui::PopStyleColor(3);
    return pressed;
}

void placeNextWindow(const Rect& r) {
    ImGui::SetNextWindowPos(ImVec2(r.pos.x, r.pos.y));
    ImGui::SetNextWindowSize(ImVec2(r.size.x, r.size.y));
}

bool drawCombo(const char* label, const std::vector<std::string>& names, std::uint16_t& index, bool disabled) {
    bool picked = false;
    ImGui::BeginDisabled(disabled);
    // An index past the end, as with an empty list, shows an empty preview instead of reading out
    // of range.
    const char* preview = index < names.size() ? names[index].c_str() : "";
    if (ImGui::BeginCombo(label, preview)) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool selected = i == index;
            // Lines may share the same text, so each line's position becomes part of its ID to
            // keep the Selectables apart.
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(names[i].c_str(), selected)) {
                index = static_cast<std::uint16_t>(i);
                picked = true;
            }
            if (selected) {
                ImGui::SetItemDefaultFocus();
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    // EndDisabled runs whether or not the combo opened, matching the BeginDisabled above.
    ImGui::EndDisabled();
    return picked;
}

}  // namespace qor::viewer
