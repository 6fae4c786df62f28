// The depth colour legend.
#include "render/depth_legend.h"

#include "render/color_table.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace qor {

namespace {

constexpr float kPad = 4.0f;          // pixels around the parts
constexpr float kBarWidth = 12.0f;    // pixels, at most a third of the legend
constexpr float kTickLength = 4.0f;   // pixels left of the scale
constexpr float kLabelSpacing = 1.5f; // text heights between label centres
constexpr ImU32 kBacking = IM_COL32(0, 0, 0, 160);
constexpr ImU32 kTextColor = IM_COL32(255, 255, 255, 255);
constexpr const char* kUnit = "mm";

// Labels on multiples of `step` within lo..hi.
std::uint64_t labelCount(std::uint64_t lo, std::uint64_t hi, std::uint64_t step) {
    // Counts the multiples from ceil(lo / step) to floor(hi / step). For 500..2000 with step 200
    // that is 3..10, so 8 labels. It works in 64 bits so that lo + step - 1 cannot overflow for
    // large steps.
    const std::uint64_t first = (lo + step - 1) / step;
    const std::uint64_t last = hi / step;
    return last >= first ? last - first + 1 : 0;
}

// Row of the scale (0 at the top) that shows `value`.
int rowOf(RangeU16 range, std::uint16_t value, int rows) {
    // A range that is empty or reversed, or a scale of one row, puts every value on row 0.
    if (range.max <= range.min || rows <= 1) {
        return 0;
    }
    // t is the fraction of the range down from the top, so max gives 0 and min gives 1. For
    // 0..1000 over 101 rows, value 250 gives t 0.75, which is row 75.
    const double t = static_cast<double>(range.max - value) / (range.max - range.min);
    return static_cast<int>(std::lround(t * (rows - 1)));
}

}  // namespace

std::uint32_t legendStep(RangeU16 range, int maxLabels) {
    // At least two labels are always allowed. The loop ends: once the step exceeds hi, at most one
    // multiple remains. For 500..2000 with 5 labels, steps up to 200 give too many (200 gives 8),
    // and 500 gives 4, so the step is 500.
    const auto most = static_cast<std::uint64_t>(std::max(maxLabels, 2));
    // A reversed range is taken in ascending order.
    const std::uint64_t lo = std::min(range.min, range.max);
    const std::uint64_t hi = std::max(range.min, range.max);
    std::uint64_t decade = 1;
    for (;;) {
        for (const std::uint64_t m : {1, 2, 5}) {
            const std::uint64_t step = m * decade;
            if (labelCount(lo, hi, step) <= most) {
                return static_cast<std::uint32_t>(step);
            }
        }
        decade *= 10;
    }
}

std::vector<std::uint16_t> legendValues(RangeU16 range, int maxLabels) {
    const std::uint32_t step = legendStep(range, maxLabels);
    const std::uint32_t lo = std::min(range.min, range.max);
    const std::uint32_t hi = std::max(range.min, range.max);
    std::vector<std::uint16_t> out;
    // Starts at the first multiple that is not below lo. It counts in 32 bits so that v + step
    // past 65535 cannot wrap and loop forever.
    for (std::uint32_t v = (lo + step - 1) / step * step; v <= hi; v += step) {
        out.push_back(static_cast<std::uint16_t>(v));
    }
    return out;
}

// This is the inverse of rowOf, with the row clamped into the scale. For 0..1000 over 101 rows,
// row 75 gives 1000 - 750 = 250.
std::uint16_t legendValueAtRow(RangeU16 range, int row, int rows) {
    if (rows <= 1 || range.max <= range.min) {
        return range.max;
    }
    const int r = std::clamp(row, 0, rows - 1);
    const double down = static_cast<double>(range.max - range.min) * r / (rows - 1);
    return static_cast<std::uint16_t>(range.max - std::lround(down));
}

DepthLegendLayout layoutDepthLegend(RangeU16 range, float x0, float y0, float x1, float y1, float textHeight) {
    DepthLegendLayout l;
    // The bar is at most a third of the legend's width, and its edges are floored to whole pixels.
    const float barWidth = std::min(kBarWidth, (x1 - x0) / 3.0f);
    l.barX1 = std::floor(x1 - kPad);
    l.barX0 = l.barX1 - std::floor(barWidth);
    l.unitX = x0 + kPad;
    l.unitY = y0 + kPad;
    // Room above the scale for the unit and half of the top label, below it
    // for half of the bottom label.
    l.barY0 = std::ceil(y0 + kPad + 1.5f * textHeight);
    l.rows = std::max(1, static_cast<int>(std::floor(y1 - kPad - 0.5f * textHeight - l.barY0)));
    l.barY1 = l.barY0 + static_cast<float>(l.rows);
    // One label per 1.5 text heights, plus one. For 200 rows and 13-pixel text, 200 / 19.5 =
    // 10.25, giving 11.
    const int maxLabels = static_cast<int>(static_cast<float>(l.rows) / (kLabelSpacing * textHeight)) + 1;
    for (const std::uint16_t v : legendValues(range, maxLabels)) {
        // The + 0.5 puts the label at the centre of its pixel row.
        l.labels.push_back({v, std::to_string(v), l.barY0 + static_cast<float>(rowOf(range, v, l.rows)) + 0.5f});
    }
    return l;
}

void drawDepthLegend(ImDrawList* drawList, const ColorTable& colors, RangeU16 range, float x0, float y0, float x1,
                     float y1) {
    const float textHeight = ImGui::GetFontSize();
    const DepthLegendLayout l = layoutDepthLegend(range, x0, y0, x1, y1, textHeight);
    drawList->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), kBacking);
    // One rectangle per run of rows of the same colour.
    int runStart = 0;
    ImU32 runColor = colors.lookup(legendValueAtRow(range, 0, l.rows));
    // The loop runs one step past the last row so that the final run is drawn; c is 0 there only
    // as a placeholder and is never drawn.
    for (int row = 1; row <= l.rows; ++row) {
        const ImU32 c = row < l.rows ? colors.lookup(legendValueAtRow(range, row, l.rows)) : 0;
        if (row < l.rows && c == runColor) {
            continue;
        }
        drawList->AddRectFilled(ImVec2(l.barX0, l.barY0 + static_cast<float>(runStart)),
                                ImVec2(l.barX1, l.barY0 + static_cast<float>(row)), runColor | IM_COL32_A_MASK);
        runStart = row;
        runColor = c;
    }
    drawList->AddText(ImVec2(l.unitX, l.unitY), kTextColor, kUnit);
    for (const auto& label : l.labels) {
        const float tickX = l.barX0 - kTickLength;
        drawList->AddLine(ImVec2(tickX, label.y), ImVec2(l.barX0, label.y), kTextColor);
        const float width = ImGui::CalcTextSize(label.text.c_str()).x;
        // The label is right-aligned 2 pixels left of its tick and centred vertically on it.
        drawList->AddText(ImVec2(tickX - 2.0f - width, label.y - 0.5f * textHeight), kTextColor, label.text.c_str());
    }
}

}  // namespace qor
