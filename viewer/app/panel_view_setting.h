// "View Setting": depth colour range with its colour bar, grey tone, the
// view of the image windows (and the RAW window), the point-cloud view's
// settings and the window size. Draw draws; the other members are what
// its controls do, callable without a window.
#pragma once

#include "app/app_commands.h"
#include "app/device_session.h"
#include "app/panel_frame.h"
#include "app/raw_window_port.h"
#include "app/renderer_set.h"
#include "app/viewer_state.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qor::viewer {

class ViewSettingPanel {
public:
    ViewSettingPanel(const AppState& state, ViewState& view, ProcessingState& processing, WindowState& window,
                     RendererSet& render, std::unique_ptr<RawWindowPort>& rawWindow, DeviceSession& device,
                     AppCommands& app);

    void Draw(const PanelFrame& f);

    void setDepthColorMin(int mm);                 // within its control's bounds
    void setDepthColorMax(int mm);
    void setGrayTone(float gain, float gamma);     // 0.1-50.0, 0.1-5.0
    void selectViewImage(std::uint16_t index);
    void setAuxLines(bool enable);
    void setGridInterval(int mm);                  // 100-10000
    void setPointColor(int color);                 // 0 depth, 1 Grayscale(IR) (needs an IR plane)
    void setPointSize(int px);                     // kPcdPointSizeMin-kPcdPointSizeMax, pixels
    void selectViewPoint(int preset);              // PcdViewType
    void setInterleave(bool enable, int distanceMm, std::uint8_t step);
    // The RAW window was closed by the user and the mode has RAW planes.
    bool rawWindowShowable() const;
    void showRawWindow();

private:
    void drawDepthColor(const PanelFrame& f);
    void drawPointCloud(const PanelFrame& f);
    // After a colour-table change while paused: the held samples coloured again.
    void recolorPaused(bool depthTable);

    const AppState& state;
    ViewState& view;
    ProcessingState& processing;
    WindowState& window;
    RendererSet& render;
    std::unique_ptr<RawWindowPort>& rawWindow;
    DeviceSession& device;
    AppCommands& app;

    // The range texts, rebuilt when the mode range changes; the colour bar
    // version texture 2 holds.
    RangeU16 textRange{1, 0};
    std::string rangeMinText;
    std::string rangeMaxText;
    std::uint64_t uploadedBar = ~std::uint64_t{0};
};

}  // namespace qor::viewer
