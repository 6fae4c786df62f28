// "Post Filter": the median, bilateral and flying-pixel filters of the
// smoothing stage (enable, kernel size, flying-pixel threshold). The
// settings are kept while no device is open and pushed when one opens.
#pragma once

#include "app/device_session.h"
#include "app/panel_frame.h"
#include "app/viewer_state.h"

#include <cstdint>

namespace qor::viewer {

// The three post-filters of the smoothing stage.
enum class PostFilter { Median, Bilateral, FlyingPixel };

class PostFilterPanel {
public:
    PostFilterPanel(ProcessingState& settings, DeviceSession& device);

    void Draw(const PanelFrame& f);

    void setFilterEnable(PostFilter filter, bool enable);
    void setFilterKsize(PostFilter filter, std::uint8_t ksize);  // 3 or 5
    void setFlyingPixelThreshold(int threshold);                 // clamped to 0-8000

private:
    ProcessingState& settings;
    DeviceSession& device;
};

}  // namespace qor::viewer
