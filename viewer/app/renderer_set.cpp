/*
 * Owns the colour and gray tables and the renderer array built over them, and applies group
 * operations. Formats, scale and clearing go to the renderers, depth range and gain/gamma go to
 * the tables, and point-cloud settings go to that renderer. The tables are initialized before the
 * array because createRenderers receives them, which follows the members' declaration order.
 * Point-cloud operations go through pointCloud(), a dynamic cast that yields null when renderer
 * kDrawPcd is not a DrawPcd, and then they do nothing.
 */
#include "app/renderer_set.h"

#include "render/color_table.h"
#include "render/draw_image.h"
#include "render/draw_pcd.h"
#include "render/draw_thread.h"
#include "render/gray_table.h"

namespace qor::viewer {

RendererSet::RendererSet()
    : colorTable(std::make_shared<ColorTable>()),
      grayTable(std::make_shared<GrayTable>()),
      renderers(createRenderers(colorTable, grayTable)) {
    setGray(1.0f, 1.0f);
}

RendererSet::~RendererSet() = default;

std::shared_ptr<EvtThread> RendererSet::makeDrawThread() { return std::make_shared<DrawThread>(renderers); }

void RendererSet::setFormats(const ImageFormats& formats) {
    // Only the first kImageKinds renderers get a format; any others keep theirs.
    for (std::size_t i = 0; i < kImageKinds; ++i) {
        renderers[i]->setImageFormat(formats[i]);
    }
}

void RendererSet::clearAll() {
    for (const auto& r : renderers) {
        r->clear();
    }
}

bool RendererSet::snapshotComplete() const {
    // The plane renderers take every snapshot frame together.
    return renderers[kDrawDepth]->snapshotComplete();
}

void RendererSet::setScale(std::uint16_t scale) {
    for (const auto& r : renderers) {
        r->setScale(scale);
    }
}

void RendererSet::setDepthRange(RangeU16 range, RangeU16 barRange, int barWidth, int barHeight,
                                std::vector<std::uint32_t>& bar) {
    // The range sets the table's colours; the bar over barRange, which may differ, is written into
    // `bar` at barWidth by barHeight.
    colorTable->setRange(range);
    colorTable->makeBar(barRange, barWidth, barHeight, bar);
}

void RendererSet::setGray(float gain, float gamma) {
    grayTable->setGain(gain);
    grayTable->setGamma(gamma);
}

std::shared_ptr<DrawPcd> RendererSet::pointCloud() const {
    return std::dynamic_pointer_cast<DrawPcd>(renderers[kDrawPcd]);
}

void RendererSet::setPointColor(bool ir) {
    if (const auto pcd = pointCloud()) {
        pcd->setPointColor(ir);
    }
}

void RendererSet::setFieldOfView(std::uint16_t horz) {
    if (const auto pcd = pointCloud()) {
        pcd->camera().setFieldOfView(horz);
    }
}

void RendererSet::setModeView(std::uint16_t rangeMax, bool interleave, float distance, std::uint8_t step) {
    if (const auto pcd = pointCloud()) {
        pcd->camera().setRangeMax(rangeMax);
        // Each mode change also resets the point-cloud view to kViewTop.
        pcd->camera().setViewType(kViewTop);
        pcd->setInterleave({interleave, distance, step});
    }
}

void RendererSet::setViewGeometry(const Rect& rect) {
    if (const auto pcd = pointCloud()) {
        pcd->camera().setViewGeometry(rect.pos.x, rect.pos.y, rect.size.x, rect.size.y);
    }
}

}  // namespace qor::viewer
