/*
 * Builds the modal notice record: a title for each notice kind, and a fixed popup rectangle sized
 * from the message and detail lines and centred in the main window.
 */
#include "app/notice.h"

#include <algorithm>

namespace qor::viewer {

// Values outside the three kinds fall back to "Warning".
const char* noticeTitle(NoticeKind kind) {
    switch (kind) {
    case NoticeKind::Warning:
        return "Warning";
    case NoticeKind::Caution:
        return "Caution";
    case NoticeKind::Attention:
        return "Attention";
    }
    return "Warning";
}

namespace {

// Height of one more line of text (the default font and item spacing), pixels.
constexpr float kDetailLine = 17.0f;

}  // namespace

Notice makeNotice(NoticeKind kind, std::string_view text, int scale, int mainWidth, int mainHeight,
                  std::string_view detail) {
    Notice n;
    n.open = true;
    n.title = noticeTitle(kind);
    n.message = std::string(text);
    n.detail = std::string(detail);
    const float s = static_cast<float>(scale);
    std::size_t widest = text.size();
    float lines = 0.0f;
    // Counts detail lines split at '\n' and keeps the widest; a trailing newline counts as one
    // more empty line. "ab\ncde" gives 2 lines, widest 3. Text of 20 bytes, scale 1 and 2 lines
    // give 190 x 106, placed at 545, 307 in a 1280 x 720 window.
    for (std::size_t at = 0; !detail.empty() && at <= detail.size(); ++lines) {
        const std::size_t end = std::min(detail.find('\n', at), detail.size());
        widest = std::max(widest, end - at);
        at = end + 1;
    }
    const float width = (static_cast<float>(widest) * 8.0f + 30.0f) * s;
    n.rect.size = {lines > 0.0f ? std::min(width, static_cast<float>(mainWidth)) : width,
                   (72.0f + lines * kDetailLine) * s};
    n.rect.pos = {static_cast<float>(mainWidth) / 2.0f - n.rect.size.x / 2.0f,
                  static_cast<float>(mainHeight) / 2.0f - n.rect.size.y / 2.0f};
    return n;
}

}  // namespace qor::viewer
