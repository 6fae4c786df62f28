// The depth colour range controls ("Min" and "Max" of "Depth Color"): fine
// dragging and the range the configuration remembers.
#pragma once

#include <sorrel/properties.h>

#include <cstdint>

namespace qor::viewer {

// Millimetres a drag moves per pixel: 1, 10 with Shift, 100 with Ctrl
// (Ctrl wins when both are held).
int depthDragStep(bool shift, bool ctrl);

// The speed to give Dear ImGui's DragInt for that step: the drag itself
// multiplies its mouse movement by 10 while Shift is held, which this
// takes out again.
float depthDragSpeed(bool shift, bool ctrl);

// `value` moved by a drag of `pixels` (rounded to whole millimetres) and
// kept within lo..hi.
int dragDepth(int value, float pixels, bool shift, bool ctrl, int lo, int hi);

// The colour range to use for a mode of range `mode` when the configuration
// remembers `saved`: the saved range moved inside the mode's range, with
// at least `gap` mm between its ends; the mode's range when nothing is
// remembered (both ends 0) or the saved range cannot be made to fit.
RangeU16 rememberedDepthRange(RangeU16 mode, RangeU16 saved, int gap = 8);

}  // namespace qor::viewer
