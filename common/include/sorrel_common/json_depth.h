// A cheap guard in front of a recursive JSON parser.
//
// Boost.PropertyTree's JSON reader descends once per nesting level, so a
// document nested hundreds of thousands of levels deep overflows the stack.
// jsonDepthWithin scans the text once, without parsing it, and tells whether
// no object or array is nested deeper than `maxDepth`. Brackets inside
// strings (with their escapes) do not count; malformed text is left to the
// parser to refuse.
#pragma once

#include <cstddef>
#include <string_view>

namespace qor::common {

// Deeper than any document the project reads or writes (a recording
// description or a viewer configuration nests at most four levels).
inline constexpr std::size_t kJsonMaxDepth = 64;

inline bool jsonDepthWithin(std::string_view text, std::size_t maxDepth = kJsonMaxDepth) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            if (++depth > maxDepth) {
                return false;
            }
            break;
        case '}':
        case ']':
            if (depth > 0) {
                --depth;
            }
            break;
        default:
            break;
        }
    }
    return true;
}

}  // namespace qor::common
