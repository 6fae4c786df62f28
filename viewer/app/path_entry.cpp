#include "app/path_entry.h"

#include "app/recording_dir.h"

#include <system_error>

namespace qor::viewer {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEllipsis = "...";
constexpr std::string_view kFileScheme = "file://";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "%20" and the like decoded; a '%' without two hex digits stays as it is.
std::string percentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = hexValue(s[i + 1]);
            const int lo = hexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// Whether byte i of `s` starts a UTF-8 character (is no continuation byte).
bool startsCharacter(const std::string& s, std::size_t i) {
    return i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

}  // namespace

std::string cleanTypedPath(std::string_view typed) {
    while (!typed.empty() && isBlank(typed.front())) {
        typed.remove_prefix(1);
    }
    while (!typed.empty() && isBlank(typed.back())) {
        typed.remove_suffix(1);
    }
    if (typed.size() >= 2 && (typed.front() == '"' || typed.front() == '\'') && typed.back() == typed.front()) {
        typed = typed.substr(1, typed.size() - 2);
    }
    if (typed.substr(0, kFileScheme.size()) == kFileScheme) {
        std::string_view rest = typed.substr(kFileScheme.size());
        // file:///a/b or file://localhost/a/b; any other host is not ours.
        if (rest.substr(0, 9) == "localhost") {
            rest.remove_prefix(9);
        }
        if (!rest.empty() && rest.front() == '/') {
            return percentDecoded(rest);
        }
    }
    return std::string(typed);
}

PathEntry enterDirectory(PathField field, std::string_view typed, const fs::path& base) {
    PathEntry entry;
    const std::string cleaned = cleanTypedPath(typed);
    if (cleaned.empty()) {
        entry.refusal = "no path given";
        return entry;
    }
    fs::path p(cleaned);
    if (p.is_relative()) {
        std::error_code ec;
        const fs::path from = base.empty() ? fs::current_path(ec) : base;
        if (ec) {
            entry.refusal = "the working directory cannot be found: " + ec.message();
            return entry;
        }
        p = from / p;
    }
    p = p.lexically_normal();
    // "/a/b/" names the folder b, as the browser would give it.
    if (!p.has_filename() && p.has_relative_path()) {
        p = p.parent_path();
    }
    std::string text = p.string();
    if (text.size() > kMaxPathText) {
        entry.refusal = "path is longer than " + std::to_string(kMaxPathText) + " bytes";
        return entry;
    }
    entry.refusal = field == PathField::Playback ? recordingDirProblem(p) : directoryProblem(p);
    if (entry.accepted()) {
        entry.path = std::move(p);
        entry.text = std::move(text);
    }
    return entry;
}

std::string pathTailForWidth(const std::string& text, float width, const TextWidth& measure) {
    if (measure(text) <= width) {
        return text;
    }
    const float room = width - measure(kEllipsis);
    // The shortest tail that no longer fits bounds the search: tails only
    // grow wider as they start earlier.
    std::size_t start = text.size();
    for (std::size_t i = text.size(); i-- > 0;) {
        if (!startsCharacter(text, i)) {
            continue;
        }
        if (measure(std::string_view(text).substr(i)) > room) {
            break;
        }
        start = i;
    }
    if (start > 0 && text[start - 1] != '/') {
        // Begin at the next folder boundary when the tail still holds one,
        // so that no name is shown cut.
        const std::size_t slash = text.find('/', start);
        if (slash != std::string::npos && slash + 1 < text.size()) {
            start = slash;
        }
    }
    return std::string(kEllipsis) + text.substr(start);
}

}  // namespace qor::viewer
