// The depth colour legend: a vertical colour scale with labels in mm,
// drawn over a corner of the depth image with the colour table's own
// colours, following the chosen colour range (far at the top, near at the
// bottom).
#pragma once

#include <sorrel/properties.h>

#include <cstdint>
#include <string>
#include <vector>

struct ImDrawList;

namespace qor {

class ColorTable;

// The label spacing for `range`: the smallest of 1, 2, 5, 10, 20, 50, ...
// mm that puts at most `maxLabels` (at least 2) labels on its round values
// within the range.
std::uint32_t legendStep(RangeU16 range, int maxLabels);

// The labelled values: the multiples of legendStep within the range,
// ascending.
std::vector<std::uint16_t> legendValues(RangeU16 range, int maxLabels);

// The depth a row of the scale shows, for `rows` rows from the top (row 0,
// the range's max) to the bottom (row rows - 1, its min).
std::uint16_t legendValueAtRow(RangeU16 range, int row, int rows);

// Where the legend's parts go inside its rectangle.
struct DepthLegendLayout {
    float barX0 = 0.0f, barY0 = 0.0f;  // the scale, pixels; its rows are whole pixels
    float barX1 = 0.0f, barY1 = 0.0f;
    int rows = 0;                      // pixel rows of the scale
    float unitX = 0.0f, unitY = 0.0f;  // top left of the unit "mm"
    struct Label {
        std::uint16_t value = 0;       // mm
        std::string text;              // the value in decimal
        float y = 0.0f;                // centre of the value's row
    };
    std::vector<Label> labels;
};

// The layout in the rectangle (x0, y0)-(x1, y1) for text `textHeight`
// pixels high: the unit at the top, the scale at the right edge below it,
// the labels to its left as many as fit one and a half text heights apart.
DepthLegendLayout layoutDepthLegend(RangeU16 range, float x0, float y0, float x1, float y1, float textHeight);

// Draws the legend on `drawList` in that rectangle over a dark backing, the
// scale's rows in `colors`' entries, with the current font. Main thread.
void drawDepthLegend(ImDrawList* drawList, const ColorTable& colors, RangeU16 range, float x0, float y0, float x1,
                     float y1);

}  // namespace qor
