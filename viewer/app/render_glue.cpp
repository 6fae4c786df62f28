// What the main window shows from the rendering folder: the RAW window,
// the image textures, the point-cloud view and the cursor monitor.
#include "app/image_windows.h"

#include "render/cursor_monitor.h"
#include "render/display_raw.h"
#include "render/draw_pcd.h"
#include "render/image_texture.h"
#include "render/pcd_view.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

namespace qor::viewer {

namespace {

// drawCursorMonitor below passes window kinds as ints cast from WindowKind, so those enum values
// must equal the monitor's constants. The build stops if they differ.
static_assert(static_cast<int>(WindowKind::Depth) == kWindowDepth && static_cast<int>(WindowKind::Ir) == kWindowIr &&
                  static_cast<int>(WindowKind::PointCloud) == kWindowPointCloud &&
                  static_cast<int>(WindowKind::None) == kWindowNone,
              "the cursor monitor reads the application's window kinds");

// Adapts DisplayRaw to RawWindowPort. Each call that can touch the RAW window's GL context ends by
// making the main window's context current again, so the main window's drawing after it uses its
// own context.
class DisplayRawPort final : public RawWindowPort {
public:
    DisplayRawPort(const RendererArray& renderers, GLFWwindow* main) : raw(renderers), mainWindow(main) {}

    void setScale(std::uint16_t scale) override { raw.setScale(scale); }
    void setFormats(const ImageFormats& formats) override {
        raw.setFormats(formats);
        // setFormats re-creates the window, so the cursor callbacks are set again on the new one.
        raw.setCursorCallbacks();
        glfwMakeContextCurrent(mainWindow);
    }
    void refresh() override {
        raw.updateMosaic();
        raw.drawWindow();
        glfwMakeContextCurrent(mainWindow);
    }
    void clear() override {
        raw.clearMosaic();
        raw.drawWindow();
        glfwMakeContextCurrent(mainWindow);
    }
    void close() override { raw.closeWindow(); }
    // False when no RAW window exists; true only for an existing window that is hidden.
    bool hidden() const override { return raw.hasWindow() && raw.isHidden(); }
    void show() override {
        raw.showWindow();
        glfwMakeContextCurrent(mainWindow);
    }

private:
    DisplayRaw raw;
    GLFWwindow* mainWindow;
};

}  // namespace

std::unique_ptr<RawWindowPort> makeRawWindow(const RendererArray& renderers, GLFWwindow* mainWindow) {
    return std::make_unique<DisplayRawPort>(renderers, mainWindow);
}

void ImageWindowsPanel::drawImage(std::size_t slot, DrawImage& renderer) {
    // Without a GL context (logic tests) nothing can be uploaded.
    if (window.window != nullptr) {
        // Texture holder, GL texture and format are all indexed by the same slot.
        window.imageTextures[slot].show(window.textures[slot], renderer, view.windows.formats[slot]);
    }
}

// Nothing is drawn without a point-cloud renderer. Line thickness and point radius follow the
// layout scale, and a pending forced redraw is used up by this one draw.
void ImageWindowsPanel::drawPointCloud(std::size_t slot) {
    const auto pcd = render.pointCloud();
    if (!pcd) {
        return;
    }
    PcdViewState& state = view.pcdView;
    state.lineStyle = view.auxStyle;
    state.linesEnabled = view.auxLines;
    state.lineThickness = static_cast<float>(window.layout.scale);
    state.pointRadius = static_cast<float>(window.layout.scale);
    const Rect& r = window.layout.image[slot];
    showPcdView(*pcd, state, r.pos.x, r.pos.y, r.size.x, r.size.y, view.pcdForceRedraw);
    view.pcdForceRedraw = false;
}

void ImageWindowsPanel::drawCursorMonitor() {
    CursorMonitorInput in;
    // Only the two image windows are described to the monitor, each with its kind, image origin
    // and format size.
    for (std::size_t i = 0; i < 2; ++i) {
        in.windows[i] = {static_cast<int>(view.windows.kinds[i]), view.imageOrigin[i].x, view.imageOrigin[i].y,
                         view.windows.formats[i].width, view.windows.formats[i].height};
    }
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    in.mouseX = mouse.x;
    in.mouseY = mouse.y;
    in.scale = static_cast<std::uint16_t>(window.layout.scale);
    in.formats = view.deviceFormats;
    // The monitor reads from the image windows, the RAW window's cursor and all renderers, then
    // draws the result at the layout scale.
    qor::drawCursorMonitor(readCursorMonitor(in, rawCursor(), render.all()), in.scale);
}

}  // namespace qor::viewer
