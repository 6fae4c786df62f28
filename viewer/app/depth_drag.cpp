#include "app/depth_drag.h"

#include <algorithm>
#include <cmath>

namespace qor::viewer {

namespace {
constexpr int kShiftStep = 10;
constexpr int kCtrlStep = 100;
// Dear ImGui's drag speeds up its mouse movement this much with Shift.
constexpr float kImGuiShiftBoost = 10.0f;
}  // namespace

int depthDragStep(bool shift, bool ctrl) {
    if (ctrl) {
        return kCtrlStep;
    }
    return shift ? kShiftStep : 1;
}

float depthDragSpeed(bool shift, bool ctrl) {
    const auto step = static_cast<float>(depthDragStep(shift, ctrl));
    return shift ? step / kImGuiShiftBoost : step;
}

int dragDepth(int value, float pixels, bool shift, bool ctrl, int lo, int hi) {
    const double moved = std::round(static_cast<double>(pixels) * depthDragStep(shift, ctrl));
    const double v = std::clamp(static_cast<double>(value) + moved, static_cast<double>(lo), static_cast<double>(hi));
    // lo wins should the bounds be inverted, as in the panel's own clamping.
    return std::max(lo, static_cast<int>(v));
}

RangeU16 rememberedDepthRange(RangeU16 mode, RangeU16 saved, int gap) {
    if (saved.min == 0 && saved.max == 0) {
        return mode;
    }
    const int lo = std::clamp<int>(saved.min, mode.min, mode.max);
    const int hi = std::clamp<int>(saved.max, mode.min, mode.max);
    if (hi - lo < gap) {
        return mode;
    }
    return RangeU16{static_cast<std::uint16_t>(lo), static_cast<std::uint16_t>(hi)};
}

}  // namespace qor::viewer
