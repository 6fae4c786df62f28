// Widths and offsets of the device control panels for one layout, in screen
// pixels. P is the control panel's width (300 at Default size, 600 at
// Double); every other figure is scaled with the layout.
#pragma once

#include "app/layout.h"

namespace qor::viewer {

struct DeviceControlLayout {
    float wide;          // "##Light Times", "##ExtTrigger", "##Playtime": P - 33
    float value;         // value widgets after a label, and the panels' buttons: 130
    float valueX;        // x of such a widget or of a second button: P - 4 - 130
    float directoryButton;  // "Directory": 80
    float directoryField;   // the read-only path beside it: P - 33 - 84
    float lengthField;   // record length: 100
    float lengthX;       // its x: 78 + 38 (the 38 is not scaled)
    float jumpField;     // "##hour", "##minutes", "##seconds": 50
    float jumpGap;       // around each ":" between them: 2
    float jumpButton;    // "Jump": 70
    float jumpButtonX;   // its x: P - 4 - 70
};

inline DeviceControlLayout deviceControlLayout(const Layout& l) {
    const float p = l.panelWidth;
    return {p - 33.0f,          l.px(130),        p - 4.0f - l.px(130), l.px(80),
            p - 33.0f - l.px(84), l.px(100),       l.px(78) + 38.0f,    l.px(50),
            l.px(2),            l.px(70),         p - 4.0f - l.px(70)};
}

}  // namespace qor::viewer
