/*
 * Keeps the smoothing stage's post-filter settings and draws their controls. filterRefs maps a
 * filter to references into ProcessingState, the stage's filter id and the Control that locks it.
 * The setters write the settings first and then send the change through DeviceSession::notifyOpen.
 * Draw only reads the settings and calls the setters.
 */
#include "app/panel_post_filter.h"

#include "ui/widgets.h"

#include <smoothing/smoothing_thread.h>

#include <algorithm>
#include <imgui.h>

namespace qor::viewer {

namespace {

// "##ksize": the kernel sizes offered and their lines.
const std::vector<std::string> kKsizeNames{"3", "5"};
// Indexed by the combo line of kKsizeNames, so both arrays must keep the same order and length.
constexpr std::uint8_t kKsizes[] = {3, 5};

// Bound used by setFlyingPixelThreshold: values above it become 8000 and negatives become 0.
constexpr int kMaxThreshold = 8000;  // mm, or mm per metre with log_eval

// enable and ksize refer into the panel's settings, so writes through them change the stored
// values; control names the lock that Draw applies to the node.
struct FilterRefs {
    bool& enable;
    std::uint8_t& ksize;
    SmoothingFilter which;
    Control control;
};

FilterRefs filterRefs(ProcessingState& p, PostFilter f) {
    switch (f) {
    case PostFilter::Median:
        return {p.medianEnable, p.smoothing.median.ksize, SmoothingFilter::Median, Control::MedianFilter};
    case PostFilter::Bilateral:
        return {p.bilateralEnable, p.smoothing.bilateral.ksize, SmoothingFilter::Bilateral, Control::BilateralFilter};
    case PostFilter::FlyingPixel:
        break;
    }
    // Every value other than Median or Bilateral ends here, so a filter is always returned.
    return {p.flyingPixelEnable, p.smoothing.flying_pixel.ksize, SmoothingFilter::FlyingPixel,
            Control::FlyingPixelFilter};
}

}  // namespace

PostFilterPanel::PostFilterPanel(ProcessingState& s, DeviceSession& d) : settings(s), device(d) {}

void PostFilterPanel::setFilterEnable(PostFilter filter, bool enable) {
    FilterRefs f = filterRefs(settings, filter);
    f.enable = enable;
    device.notifyOpen(kSmoothingStage, SmoothingThread::EnableFilter{f.which, f.enable});
}

void PostFilterPanel::setFilterKsize(PostFilter filter, std::uint8_t ksize) {
    // Any size other than 5 is stored as 3; the whole parameter block is then sent, not only the
    // changed kernel.
    filterRefs(settings, filter).ksize = ksize == 5 ? 5 : 3;
    device.notifyOpen(kSmoothingStage, SmoothingThread::SetParams{settings.smoothing});
}

void PostFilterPanel::setFlyingPixelThreshold(int threshold) {
    // Clamping precedes the cast: 70000 gives 8000 rather than 4464, its value wrapped into a
    // uint16.
    settings.smoothing.flying_pixel.threshold = static_cast<std::uint16_t>(std::clamp(threshold, 0, kMaxThreshold));
    device.notifyOpen(kSmoothingStage, SmoothingThread::SetParams{settings.smoothing});
}

void PostFilterPanel::Draw(const PanelFrame& f) {
    if (!ui::header("Post Filter")) {
        return;
    }
    const Layout& l = f.layout;
    struct Node {
        const char* title;
        PostFilter filter;
    };
    for (const Node& node : {Node{"Median Filter", PostFilter::Median}, Node{"Bilateral Filter", PostFilter::Bilateral},
                             Node{"Flying Pixel Filter", PostFilter::FlyingPixel}}) {
        if (!ui::treeNode(node.title)) {
            continue;
        }
        const FilterRefs refs = filterRefs(settings, node.filter);
        const bool flying = node.filter == PostFilter::FlyingPixel;
        // Stays in force until the end of this loop iteration, so it also covers the threshold
        // field of the flying-pixel node.
        DisableIfLocked locked(f.can, refs.control);
        bool enable = refs.enable;
        if (ui::checkbox("Enable", &enable)) {
            setFilterEnable(node.filter, enable);
        }
        ImGui::TextUnformatted("Filter Size");
        ImGui::SameLine(l.px(170));
        ImGui::SetNextItemWidth(l.px(120));
        // The flying-pixel filter's kernel size is fixed in the panel.
        std::uint16_t line = refs.ksize == 5 ? 1 : 0;
        if (ui::drawCombo("##ksize", kKsizeNames, line, flying)) {
            setFilterKsize(node.filter, kKsizes[line]);
        }
        if (flying) {
            ImGui::TextUnformatted("Threshold");
            ImGui::SameLine(l.px(170));
            ImGui::SetNextItemWidth(l.px(120));
            // A copy of the stored threshold; the input steps by 1, or by 100 with the fast step,
            // and any change goes through the clamping setter.
            int threshold = settings.smoothing.flying_pixel.threshold;
            if (ui::inputInt("##thr", &threshold, 1, 100)) {
                setFlyingPixelThreshold(threshold);
            }
        }
        ui::treePop();
    }
}

}  // namespace qor::viewer
