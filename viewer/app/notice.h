// The modal notice through which every user-visible error is reported.
#pragma once

#include "app/geometry.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qor::viewer {

enum class NoticeKind : std::uint8_t { Warning = 0, Caution = 1, Attention = 2 };

const char* noticeTitle(NoticeKind kind);

struct Notice {
    bool open = false;
    std::string title;
    std::string message;
    // Lines under the message where a case needs them (the path and the
    // reason); empty for most notices.
    std::string detail;
    Rect rect;  // fixed size and position of the popup, pixels
};

// A notice of `text` sized for the text (8 pixels per byte plus 30, 72 high,
// times the scale) and centred in a main window of mainWidth x mainHeight.
// With a `detail`, the notice is as wide as its longest line needs (at most
// the main window) and 17 pixels higher per detail line.
Notice makeNotice(NoticeKind kind, std::string_view text, int scale, int mainWidth, int mainHeight,
                  std::string_view detail = {});

}  // namespace qor::viewer
