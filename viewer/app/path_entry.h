// Paths typed or pasted into the directory fields of the panels (record,
// playback, snapshot), checked as the directory browser checks what it
// hands to a field, and the end of a long path shown within a field's width.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qor::viewer {

// The directory fields that take a typed path.
enum class PathField { Record, Playback, Snapshot };

// The longest path a directory field holds: bytes of UTF-8 (the browser's
// limit as well).
inline constexpr std::size_t kMaxPathText = 510;

// What a typed path came to.
struct PathEntry {
    std::filesystem::path path;  // accepted: the directory, absolute and without "." or ".." parts
    std::string text;            // accepted: what the field shows from now on (UTF-8)
    std::string refusal;         // empty when accepted; otherwise why (the field keeps its text)

    bool accepted() const { return refusal.empty(); }
};

// The path in `typed` as a user pastes it: blanks and line ends around it,
// one pair of quotes around it ('...' or "..."), and a local "file://" URI
// (percent escapes decoded) are taken off. A URI naming another host is
// returned as it stands, which no check accepts.
std::string cleanTypedPath(std::string_view typed);

// Applies `typed` to `field`. A relative path is taken from `base` (the
// working directory when empty). Refused: an empty path ("no path given"),
// one longer than kMaxPathText bytes ("path is longer than 510 bytes"), one
// that is not an existing directory ("does not exist", "not a directory",
// or why it cannot be looked at) and, for the playback field, a directory
// that holds no recording ("no RecInfo.json", ...). Never throws.
PathEntry enterDirectory(PathField field, std::string_view typed, const std::filesystem::path& base = {});

// Width of a text in pixels, as the field's font draws it.
using TextWidth = std::function<float(std::string_view)>;

// `text` when it fits in `width` pixels; otherwise "..." and as much of its
// end as fits, starting at a '/' where that keeps whole names (the last
// folder of a recording path is its time stamp). Never cuts a UTF-8
// character. Only "..." when not even one character fits.
std::string pathTailForWidth(const std::string& text, float width, const TextWidth& measure);

}  // namespace qor::viewer
