// "Post Process": distortion correction and the point cloud's coordinates
// (camera or world origin, with the world origin's offset and rotation) of
// the lens stage.
#pragma once

#include "app/device_session.h"
#include "app/panel_frame.h"
#include "app/renderer_set.h"
#include "app/viewer_state.h"

namespace qor::viewer {

class PostProcessPanel {
public:
    PostProcessPanel(ProcessingState& settings, ViewState& view, RendererSet& render, DeviceSession& device);

    void Draw(const PanelFrame& f);

    void setDistortionEnable(bool enable);
    void setPcdCoord(int coord);                     // 0 camera, 1 world origin
    void setOriginOffset(std::size_t axis, int mm);  // clamped to int16
    void setRotation(std::size_t axis, float radians);  // clamped to +-pi

private:
    ProcessingState& settings;
    ViewState& view;
    RendererSet& render;
    DeviceSession& device;
};

}  // namespace qor::viewer
