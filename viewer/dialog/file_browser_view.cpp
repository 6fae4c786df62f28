// Drawing of the browser with Dear ImGui: a modal window holding the parent
// button and the path field, the listing, and the choice buttons.
#include "dialog/file_browser.h"

#include "ui/widgets.h"

#include <imgui.h>

#include <string>

namespace qor::viewer {

void FileBrowser::display() {
    if (!opened) {
        return;
    }
    if (popupRequested) {
        ImGui::OpenPopup(windowTitle.c_str());
        popupRequested = false;
    }
    ImGui::SetNextWindowPos(ImVec2(pos[0], pos[1]), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(size[0], size[1]), ImGuiCond_Always);
    bool keepOpen = true;
    if (!ui::beginPopupModal(windowTitle.c_str(), &keepOpen,
                             ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_NoSavedSettings,
                             windowTitle.c_str())) {
        // Closed from outside (its identity changed, or another modal took over).
        close();
        return;
    }

    ImGui::BeginDisabled(currentDirectory() == currentDirectory().root_path());
    if (ui::button("Parent")) {
        goUp();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1.0f);
    if (ui::inputText("##Browser Path", pathField.data(), pathField.size(), ImGuiInputTextFlags_EnterReturnsTrue)) {
        goTo(pathField.data());
    }
    if (!error().empty()) {
        ImGui::TextColored(ImVec4(1.0f, 0.4f, 0.4f, 1.0f), "%s", error().c_str());
    }

    // The listing takes the room above the footer line.
    const float listHeight = ImGui::GetContentRegionAvail().y - ImGui::GetFrameHeightWithSpacing();
    if (ImGui::BeginChild("##Browser Entries", ImVec2(0.0f, listHeight), true)) {
        for (std::size_t i = 0; i < entries().size(); ++i) {
            const BrowserEntry& e = entries()[i];
            const std::string label = e.name + (e.directory ? "/" : "") + "##" + std::to_string(i);
            if (ui::selectable(label.c_str(), highlighted() == i, ImGuiSelectableFlags_AllowDoubleClick)) {
                highlight(i);
                if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                    activate(i);  // may list another directory: stop drawing this one
                    break;
                }
            }
        }
    }
    ImGui::EndChild();

    ImGui::BeginDisabled(!canConfirm());
    if (ui::button(kind() == BrowserKind::Directory ? "Select" : "Open")) {
        confirm();
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ui::button("Cancel")) {
        close();
    }
    ImGui::SameLine();
    bool showAll = showHidden();
    if (ui::checkbox("Hidden entries", &showAll)) {
        setShowHidden(showAll);
    }
    // What "Select" / "Open" would choose.
    if (highlighted()) {
        ImGui::SameLine(0.0f, 3.0f * ImGui::GetStyle().ItemSpacing.x);
        ImGui::Text("Selection : %s", entries()[*highlighted()].name.c_str());
    } else if (kind() == BrowserKind::Directory) {
        ImGui::SameLine(0.0f, 3.0f * ImGui::GetStyle().ItemSpacing.x);
        ImGui::TextUnformatted("Selection : this directory");
    }

    if (!keepOpen) {
        close();
    }
    if (!opened) {
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

}  // namespace qor::viewer
