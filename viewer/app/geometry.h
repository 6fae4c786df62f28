// Plain 2-D geometry of the viewer's fixed windows, in screen pixels. Kept
// free of Dear ImGui so that layout and notice rules are testable alone.
#pragma once

namespace qor::viewer {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const Vec2&) const = default;
};

struct Rect {
    Vec2 pos;
    Vec2 size;

    bool operator==(const Rect&) const = default;
};

}  // namespace qor::viewer
