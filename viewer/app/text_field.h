// The text buffers of the panels' typed fields.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace qor::viewer {

// Replaces the text of a field buffer, cut to what fits before its NUL.
template <std::size_t N>
void setText(std::array<char, N>& field, std::string_view text) {
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field.data(), n);
    field[n] = '\0';
}

}  // namespace qor::viewer
