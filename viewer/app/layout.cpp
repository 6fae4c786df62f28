/*
 * Computes every fixed window's rectangle from the size mode's scale, with the control panel's
 * width, zero when hidden, shifting everything else right.
 */
#include "app/layout.h"

namespace qor::viewer {

Layout computeLayout(SizeMode mode, bool panelHidden) {
    Layout l;
    const int s = mode == SizeMode::Double ? 2 : 1;
    const float sf = static_cast<float>(s);
    l.scale = s;
    l.panelWidth = panelHidden ? 0.0f : 300.0f * sf;
    l.mainWidth = (panelHidden ? 1312 : 1612) * s;
    l.mainHeight = 600 * s;

    const float p = l.panelWidth;
    l.control = {{0.0f, 0.0f}, {p, 600.0f * sf}};
    l.image[0] = {{p, 0.0f}, {656.0f * sf, 516.0f * sf}};
    l.image[1] = {{p + 656.0f * sf, 0.0f}, {656.0f * sf, 516.0f * sf}};

    // The bottom row splits the image area's width in three; "Other" takes
    // what the integer division leaves.
    const int w = 1312 * s / 3;
    const float wf = static_cast<float>(w);
    const float y = 516.0f * sf;
    const float h = 84.0f * sf;
    l.status = {{p, y}, {wf, h}};
    l.cursor = {{p + wf, y}, {wf, h}};
    // Default: w = 437, so status and cursor are 437 wide and Other 438; Double: w = 874 and Other
    // 876.
    l.other = {{p + 2.0f * wf, y}, {static_cast<float>(1312 * s - 2 * w), h}};

    const Vec2 dialogSize{700.0f * sf, 450.0f * sf};
    // Centred on the whole main window, panel included: at Default size the dialog sits at (456,
    // 75).
    l.dialog = {{static_cast<float>(l.mainWidth) / 2.0f - dialogSize.x / 2.0f,
                 static_cast<float>(l.mainHeight) / 2.0f - dialogSize.y / 2.0f},
                dialogSize};
    l.dialogSuffix = s == 2 ? "Double" : "Default";
    return l;
}

}  // namespace qor::viewer
