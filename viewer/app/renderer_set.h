// The renderers both pipelines draw into, with their lookup tables, and the
// operations the viewer's logic performs on them as a group.
//
// Threads: the drawing stage of the open pipeline writes the renderers; the
// main thread calls everything here. Each renderer and table locks itself.
#pragma once

#include "app/geometry.h"
#include "render/renderers.h"

#include <sorrel/evt_thread.h>
#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qor {
class ColorTable;
class GrayTable;
class DrawPcd;
}  // namespace qor

namespace qor::viewer {

class RendererSet {
public:
    // Tables (gain 1.0, gamma 1.0) and the seven renderers in their order.
    RendererSet();
    ~RendererSet();

    // A drawing stage over these renderers, for one pipeline.
    std::shared_ptr<EvtThread> makeDrawThread();

    // The six plane formats into renderers 0-5.
    void setFormats(const ImageFormats& formats);
    void clearAll();
    // A snapshot was begun and the renderers have all its frames.
    bool snapshotComplete() const;
    // 1 (Default size) or 2 (Double size), for every renderer.
    void setScale(std::uint16_t scale);
    // Depth colours over `range` (mm) and the colour bar over `barRange`.
    void setDepthRange(RangeU16 range, RangeU16 barRange, int barWidth, int barHeight, std::vector<std::uint32_t>& bar);
    void setGray(float gain, float gamma);

    // The point-cloud view.
    void setPointColor(bool ir);
    void setFieldOfView(std::uint16_t horz);
    void setModeView(std::uint16_t rangeMax, bool interleave, float distance, std::uint8_t step);
    void setViewGeometry(const Rect& rect);

    const std::shared_ptr<ColorTable>& colors() const { return colorTable; }
    const std::shared_ptr<GrayTable>& grays() const { return grayTable; }
    const RendererArray& all() const { return renderers; }
    std::shared_ptr<DrawPcd> pointCloud() const;

private:
    std::shared_ptr<ColorTable> colorTable;
    std::shared_ptr<GrayTable> grayTable;
    RendererArray renderers;
};

}  // namespace qor::viewer
