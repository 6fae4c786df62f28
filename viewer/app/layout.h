// Geometry of the main window and its fixed windows for one size mode.
//
// Default size (scale 1): the main window is 1612 x 600 pixels, the control
// panel 300 pixels wide on the left, two 656 x 516 image windows beside it
// and a bottom row of three 84-pixel-high windows (status, cursor monitor,
// "Other"). Double size multiplies every figure by 2. Hiding the control
// panel removes its 300 (600) pixels from the main window's width.
#pragma once

#include "app/geometry.h"

#include <string>

namespace qor::viewer {

enum class SizeMode : int { Default = 0, Double = 1 };

struct Layout {
    int scale = 1;          // 1 Default, 2 Double
    int mainWidth = 1612;   // pixels
    int mainHeight = 600;
    float panelWidth = 300; // 0 while the control panel is hidden
    Rect control;
    Rect image[2];
    Rect status;
    Rect cursor;
    Rect other;
    Rect dialog;                // both file dialogs, centred
    std::string dialogSuffix;   // "Default" or "Double": a dialog identity per size mode

    // Scales a widget width or offset of the panels (pixels at Default size).
    float px(float value) const { return value * static_cast<float>(scale); }
};

Layout computeLayout(SizeMode mode, bool panelHidden);

}  // namespace qor::viewer
