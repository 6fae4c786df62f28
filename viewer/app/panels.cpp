// The viewer's windows inside the main window: the control window's target
// and capture sections (the sections below them are panel_*.cpp), the image
// windows, the status window and the notice. They draw the state and call ViewerApp's operations.
#include "app/viewer_app.h"

#include "app/widgets.h"

#include <imgui.h>


namespace qor::viewer {

namespace {

ImVec2 toImVec(const Vec2& v) { return {v.x, v.y}; }

}  // namespace

void ViewerApp::drawWindows() {
    drawControlWindow();
    drawImageWindows();
    drawStatusWindow();
    drawCursorWindow();
    drawOtherWindow();
    drawNotice();
    drawDialogs();
}

void ViewerApp::drawControlWindow() {
    if (window.panelHidden) {
        return;
    }
    placeNextWindow(window.layout.control);
    if (ImGui::Begin("Control", nullptr, kFixedWindowFlags)) {
        drawTargetDevice();
        drawDeviceControl();
        drawFilterPanel();
        drawPostProcess();
        drawViewSetting();
        drawSnapShotLbl();
    }
    ImGui::End();
}

void ViewerApp::drawTargetDevice() {
    const Layout& l = window.layout;
    if (window.targetHeaderOpenRequest) {
        ImGui::SetNextItemOpen(true);
    }
    if (!ImGui::CollapsingHeader("Target Device")) {
        window.targetHeaderOpenRequest = false;
        return;
    }
    ImGui::SetNextItemWidth(l.panelWidth - 10.0f);
    std::uint16_t line = device.selection;
    if (drawCombo("##Target Device", device.targetNames, line, device.opened) && line > 0) {
        selectTarget(line);
    }
    ImGui::Indent();
    if (device.opened) {
        if (styledButton("Close Device", ImVec2(l.px(130), 0))) {
            closeDevice();
        }
    } else if (styledButton("Reload")) {
        reloadPressed();
    }
    ImGui::Unindent();
}

void ViewerApp::drawDeviceControl() {
    if (window.controlHeaderOpenRequest) {
        ImGui::SetNextItemOpen(true);
    }
    if (!ImGui::CollapsingHeader("Device Control")) {
        window.controlHeaderOpenRequest = false;
        return;
    }
    if (!device.opened) {
        return;
    }
    if (device.playbackTarget()) {
        drawDevCtrlPlay();
    } else {
        drawDevCtrlCam();
    }
}

void ViewerApp::drawImageWindows() {
    if (updateCapture() && rawWindow) {
        rawWindow->refresh();
    }
    const Layout& l = window.layout;
    for (std::size_t i = 0; i < 2; ++i) {
        const WindowKind kind = view.windows.kinds[i];
        placeNextWindow(l.image[i]);
        const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse;
        // One window identity per slot: the title changes with the kind.
        const std::string title = std::string(windowTitle(kind, status.snapshotMode)) + "###Image" + std::to_string(i);
        if (ImGui::Begin(title.c_str(), nullptr, flags)) {
            const ImVec2 origin = ImGui::GetCursorScreenPos();
            view.imageOrigin[i] = {origin.x, origin.y};
            if (kind == WindowKind::Depth || kind == WindowKind::Ir) {
                drawImage(i, *render.all()[kind == WindowKind::Depth ? kDrawDepth : kDrawIr]);
            } else if (kind == WindowKind::PointCloud) {
                drawPointCloud(i);
            }
        }
        ImGui::End();
    }
}

void ViewerApp::drawStatusWindow() {
    const Layout& l = window.layout;
    placeNextWindow(l.status);
    if (ImGui::Begin("Status", nullptr, kFixedWindowFlags)) {
        const float x = l.px(150);
        ImGui::TextUnformatted("Device Status");
        ImGui::SameLine(x);
        ImGui::TextUnformatted(deviceStatusText(status.device));
        ImGui::TextUnformatted("Record Status");
        ImGui::SameLine(x);
        ImGui::TextUnformatted(recordStatusText(status.record));
        ImGui::TextUnformatted("Snapshot Status");
        ImGui::SameLine(x);
        ImGui::TextUnformatted(status.snapshotMode ? "Snapshot" : "Stopped");
        ImGui::TextUnformatted("Receive Rate");
        ImGui::SameLine(x);
        ImGui::TextUnformatted(status.receiveRate.c_str());
        ImGui::SameLine(l.px(200));
        ImGui::TextUnformatted(" fps");
    }
    ImGui::End();
}

void ViewerApp::drawCursorWindow() {
    placeNextWindow(window.layout.cursor);
    if (ImGui::Begin("Cursor position value", nullptr, kFixedWindowFlags)) {
        drawCursorMonitor();
    }
    ImGui::End();
}

void ViewerApp::drawNotice() {
    if (!notice.open) {
        return;
    }
    ImGui::SetNextWindowSize(toImVec(notice.rect.size));
    ImGui::SetNextWindowPos(toImVec(notice.rect.pos));
    ImGui::OpenPopup(notice.title.c_str());
    if (ImGui::BeginPopupModal(notice.title.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextUnformatted(notice.message.c_str());
        if (!notice.detail.empty()) {
            ImGui::TextUnformatted(notice.detail.c_str());
        }
        if (styledButton("Close", ImVec2(window.layout.px(130), 0))) {
            ImGui::CloseCurrentPopup();
            notice.open = false;
        }
        ImGui::EndPopup();
    }
}

}  // namespace qor::viewer
