// The two image windows (depth, IR or the point cloud, by the selected
// view) and the "Cursor position value" window under them, which reads the
// images where the mouse points.
#pragma once

#include "app/panel_frame.h"
#include "app/raw_window_port.h"
#include "app/renderer_set.h"
#include "app/viewer_state.h"

#include <memory>

struct GLFWwindow;

namespace qor {
class DrawImage;
}

namespace qor::viewer {

class ImageWindowsPanel {
public:
    ImageWindowsPanel(ViewState& view, WindowState& window, RendererSet& render) : view(view), window(window), render(render) {}

    void Draw(const PanelFrame& f);
    void DrawCursorWindow(const PanelFrame& f);

private:
    // Uploads renderer `renderer`'s picture into image window `slot`'s
    // texture and shows it (nothing without a GL context).
    void drawImage(std::size_t slot, DrawImage& renderer);
    // The depth colour legend over the depth image in window `slot`.
    void drawLegend(std::size_t slot, const Layout& l);
    // The point-cloud view in image window `slot`.
    void drawPointCloud(std::size_t slot);
    // The content of "Cursor position value".
    void drawCursorMonitor();

    ViewState& view;
    WindowState& window;
    RendererSet& render;
};

// The RAW window of the program over DisplayRaw (needs GLFW); the main
// window's GL context is current again after every call.
std::unique_ptr<RawWindowPort> makeRawWindow(const RendererArray& renderers, GLFWwindow* mainWindow);

}  // namespace qor::viewer
