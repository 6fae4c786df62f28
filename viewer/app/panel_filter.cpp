// "Post Filter": the median, bilateral and flying-pixel filters of the
// smoothing stage (enable, kernel size, flying-pixel threshold).
#include "app/viewer_app.h"

#include "app/widgets.h"

#include <smoothing/smoothing_thread.h>

#include <algorithm>
#include <imgui.h>

namespace qor::viewer {

namespace {

// "##ksize": the kernel sizes offered and their lines.
const std::vector<std::string> kKsizeNames{"3", "5"};
constexpr std::uint8_t kKsizes[] = {3, 5};

// Upper bound for setFlyingPixelThreshold: 9000 becomes 8000 and -5 becomes 0, which also keeps
// the value within the uint16 it is cast to.
constexpr int kMaxThreshold = 8000;  // mm, or mm per metre with log_eval

// One lookup shared by the setters and the drawing; enable and ksize refer into ProcessingState,
// so writes through them change the stored settings, while locked is a copy.
struct FilterRefs {
    bool& enable;
    bool locked;
    std::uint8_t& ksize;
    SmoothingFilter which;
};

FilterRefs filterRefs(ProcessingState& p, PostFilter f) {
    switch (f) {
    case PostFilter::Median:
        return {p.medianEnable, p.medianLocked, p.smoothing.median.ksize, SmoothingFilter::Median};
    case PostFilter::Bilateral:
        return {p.bilateralEnable, p.bilateralLocked, p.smoothing.bilateral.ksize, SmoothingFilter::Bilateral};
    case PostFilter::FlyingPixel:
        break;
    }
    // Every value other than Median or Bilateral reaches this return, so the function always
    // yields one of the three filters.
    return {p.flyingPixelEnable, p.flyingPixelLocked, p.smoothing.flying_pixel.ksize, SmoothingFilter::FlyingPixel};
}

}  // namespace

void ViewerApp::setFilterEnable(PostFilter filter, bool enable) {
    FilterRefs f = filterRefs(processing, filter);
    f.enable = enable;
    // The flag is stored first, then the smoothing stage is sent an EnableFilter message with the
    // new value.
    notifyOpenStage(kSmoothingStage, SmoothingThread::EnableFilter{f.which, f.enable});
}

void ViewerApp::setFilterKsize(PostFilter filter, std::uint8_t ksize) {
    // Any size other than 5 is stored as 3, so 7 becomes 3; the whole smoothing parameter block is
    // then sent, not only the changed kernel.
    filterRefs(processing, filter).ksize = ksize == 5 ? 5 : 3;
    notifyOpenStage(kSmoothingStage, SmoothingThread::SetParams{processing.smoothing});
}

void ViewerApp::setFlyingPixelThreshold(int threshold) {
    // Clamping comes before the cast, so 70000 is stored as 8000 instead of wrapping around in the
    // uint16.
    processing.smoothing.flying_pixel.threshold = static_cast<std::uint16_t>(std::clamp(threshold, 0, kMaxThreshold));
    notifyOpenStage(kSmoothingStage, SmoothingThread::SetParams{processing.smoothing});
}

void ViewerApp::drawFilterPanel() {
    if (!ImGui::CollapsingHeader("Post Filter")) {
        return;
    }
    const Layout& l = window.layout;
    // Recording or snapshot mode disables every filter node, on top of each filter's own locked
    // flag.
    const bool sectionLocked = status.recording || status.snapshotMode;
    struct Node {
        const char* title;
        PostFilter filter;
    };
    for (const Node& node : {Node{"Median Filter", PostFilter::Median}, Node{"Bilateral Filter", PostFilter::Bilateral},
                             Node{"Flying Pixel Filter", PostFilter::FlyingPixel}}) {
        // A closed node is skipped without TreePop, since only an open TreeNode needs one.
        if (!ImGui::TreeNode(node.title)) {
            continue;
        }
        const FilterRefs f = filterRefs(processing, node.filter);
        const bool flying = node.filter == PostFilter::FlyingPixel;
        ImGui::BeginDisabled(sectionLocked || f.locked);
        bool enable = f.enable;
        if (ImGui::Checkbox("Enable", &enable)) {
            setFilterEnable(node.filter, enable);
        }
        ImGui::TextUnformatted("Filter Size");
        ImGui::SameLine(l.px(170));
        ImGui::SetNextItemWidth(l.px(120));
        // The flying-pixel filter's kernel size is fixed in the panel.
        std::uint16_t line = f.ksize == 5 ? 1 : 0;
        // On a change, the picked line selects the new kernel size from kKsizes.
        if (drawCombo("##ksize", kKsizeNames, line, flying)) {
            setFilterKsize(node.filter, kKsizes[line]);
        }
        if (flying) {
            ImGui::TextUnformatted("Threshold");
            ImGui::SameLine(l.px(170));
            ImGui::SetNextItemWidth(l.px(120));
            // Read from the settings every frame; the input steps by 1, or by 100 with the fast
            // step, and the result goes through the clamping setter.
            int threshold = processing.smoothing.flying_pixel.threshold;
            if (ImGui::InputInt("##thr", &threshold, 1, 100)) {
                setFlyingPixelThreshold(threshold);
            }
        }
        // Closes the BeginDisabled opened inside this node, before its TreePop.
        ImGui::EndDisabled();
        ImGui::TreePop();
    }
}

}  // namespace qor::viewer
