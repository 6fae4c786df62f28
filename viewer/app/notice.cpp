#include "app/notice.h"

namespace qor::viewer {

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

Notice makeNotice(NoticeKind kind, std::string_view text, int scale, int mainWidth, int mainHeight) {
    Notice n;
    n.open = true;
    n.title = noticeTitle(kind);
    n.message = std::string(text);
    const float s = static_cast<float>(scale);
    n.rect.size = {(static_cast<float>(text.size()) * 8.0f + 30.0f) * s, 72.0f * s};
    n.rect.pos = {static_cast<float>(mainWidth) / 2.0f - n.rect.size.x / 2.0f,
                  static_cast<float>(mainHeight) / 2.0f - n.rect.size.y / 2.0f};
    return n;
}

}  // namespace qor::viewer
