// The depth colour legend: round label values for a range, the rows of the
// scale, and the scale drawn on a draw list with the colour table's colours.
#include "render/color_table.h"
#include "render/depth_legend.h"

#include "draw_list_probe.h"
#include "imgui_headless.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

using Values = std::vector<std::uint16_t>;

// Each case gives the step chosen for a range and a label limit, and the multiples of that step
// that lie inside the range. For example, 500..5000 with 6 labels takes step 1000, giving five
// labels, where step 500 would give ten.
TEST(DepthLegend, LabelsOnRoundValuesOfTheRange) {
    const struct {
        RangeU16 range;
        int maxLabels;
        std::uint32_t step;
        Values values;
    } cases[] = {
        {{500, 5000}, 6, 1000, {1000, 2000, 3000, 4000, 5000}},
        {{1000, 3000}, 5, 500, {1000, 1500, 2000, 2500, 3000}},
        {{1000, 3000}, 4, 1000, {1000, 2000, 3000}},
        {{100, 108}, 5, 2, {100, 102, 104, 106, 108}},
        {{100, 108}, 9, 1, {100, 101, 102, 103, 104, 105, 106, 107, 108}},
        {{0, 65534}, 8, 10000, {0, 10000, 20000, 30000, 40000, 50000, 60000}},
        {{0, 65534}, 1, 50000, {0, 50000}},  // at least two labels
        {{1234, 1234}, 5, 1, {1234}},
        {{4001, 4999}, 3, 500, {4500}},      // no round value but one
    };
    for (const auto& c : cases) {
        // The trace names the failing case by its range and label limit.
        SCOPED_TRACE(testing::Message() << c.range.min << "-" << c.range.max << " / " << c.maxLabels);
        EXPECT_EQ(legendStep(c.range, c.maxLabels), c.step);
        EXPECT_EQ(legendValues(c.range, c.maxLabels), c.values);
    }
}

TEST(DepthLegend, RowsRunFromFarAtTheTopToNearAtTheBottom) {
    const RangeU16 range{1000, 3000};
    // 201 rows span 2000, so each row is 10. Row 0 is the maximum, row 100 is 3000 - 1000 = 2000,
    // and row 200 is the minimum.
    EXPECT_EQ(legendValueAtRow(range, 0, 201), 3000);
    EXPECT_EQ(legendValueAtRow(range, 100, 201), 2000);
    EXPECT_EQ(legendValueAtRow(range, 200, 201), 1000);
    EXPECT_EQ(legendValueAtRow(range, 999, 201), 1000) << "held to the scale";
    // A one-row scale shows the maximum.
    EXPECT_EQ(legendValueAtRow(range, 0, 1), 3000);

    // Labels sit on the rows of their values, inside the rectangle.
    const DepthLegendLayout l = layoutDepthLegend(range, 10.0f, 20.0f, 90.0f, 260.0f, 13.0f);
    ASSERT_FALSE(l.labels.empty());
    EXPECT_GE(l.barY0, 20.0f + 13.0f);
    EXPECT_LE(l.barY1, 260.0f);
    EXPECT_LE(l.barX1, 90.0f);
    for (const auto& label : l.labels) {
        // The label's row is its offset from the bar's top. The tolerance is one row's share of
        // the range plus one, since a label may sit between rows.
        const int row = static_cast<int>(label.y - l.barY0);
        EXPECT_NEAR(legendValueAtRow(range, row, l.rows), label.value, (range.max - range.min) / l.rows + 1);
        EXPECT_EQ(label.text, std::to_string(label.value));
    }
    // The last label is the range maximum, and its y is smaller than the first label's. So labels
    // run from near (bottom) to far (top).
    EXPECT_EQ(l.labels.back().value, 3000);
    EXPECT_LT(l.labels.back().y, l.labels.front().y) << "far above near";
}

// Draws the legend in a headless ImGui frame and samples the bar's middle column every 7 rows,
// comparing each drawn colour with the colour table's lookup of that row's value.
TEST(DepthLegend, ScaleIsDrawnInTheColourTablesColours) {
    ColorTable colors;
    const RangeU16 range{800, 4200};
    colors.setRange(range);
    viewer::test::ImGuiHeadless gui;
    const float x0 = 500.0f, y0 = 50.0f, x1 = 580.0f, y1 = 350.0f;
    DepthLegendLayout layout;
    std::vector<std::uint32_t> seen;
    std::vector<std::uint32_t> expected;
    gui.frame([&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(800.0f, 500.0f));
        ImGui::Begin("Depth Image");
        ImDrawList* list = ImGui::GetWindowDrawList();
        drawDepthLegend(list, colors, range, x0, y0, x1, y1);
        // The layout is recomputed with the same font size the drawing used, so its rows match the
        // drawn ones.
        layout = layoutDepthLegend(range, x0, y0, x1, y1, ImGui::GetFontSize());
        const float x = 0.5f * (layout.barX0 + layout.barX1);
        for (int row = 0; row < layout.rows; row += 7) {
            // A point with no drawn colour becomes 0, which then fails the comparison instead of
            // being skipped.
            seen.push_back(viewer::test::colourAt(*list, x, layout.barY0 + row + 0.5f).value_or(0));
            expected.push_back(colors.lookup(legendValueAtRow(range, row, layout.rows)));
        }
        // The backing beside the scale, the scale's ends.
        EXPECT_EQ(viewer::test::colourAt(*list, x1 - 1.0f, y0 + 1.0f), IM_COL32(0, 0, 0, 160));
        ImGui::End();
    });
    // More than 200 rows means about 30 sampled rows, spread over the whole scale.
    ASSERT_GT(layout.rows, 200);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(expected.front(), colors.lookup(4200)) << "far: blue";
    // The last sampled row is (rows - 1) / 7 * 7, the largest multiple of 7 below the row count.
    EXPECT_EQ(expected.back(), colors.lookup(legendValueAtRow(range, (layout.rows - 1) / 7 * 7, layout.rows)));
}

}  // namespace
}  // namespace qor
