// What the main window shows from the rendering and dialog folders: the
// RAW window, the point-cloud view, the cursor monitor and the browsers.
#include "app/viewer_app.h"

#include <imgui.h>

namespace qor::viewer {

std::unique_ptr<RawWindowPort> ViewerApp::makeRawWindow() { return nullptr; }

void ViewerApp::drawPointCloud(std::size_t) {}

void ViewerApp::drawCursorMonitor() {
    ImGui::TextUnformatted("Cursor Monitor (Average)");
    ImGui::TextUnformatted("Pos  (---,---)");
}

void ViewerApp::drawDialogs() {}

}  // namespace qor::viewer
