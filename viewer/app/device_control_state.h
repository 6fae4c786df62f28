// What the device control panels edit besides the device's own records
// (ModeState, PathState): the texts of the record length and jump fields.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace qor::viewer {

struct DeviceControlState {
    std::array<char, 11> recordLength{'1'};  // seconds, decimal, at most 10 digits
    std::array<char, 9> jumpHours{'0'};      // decimal, at most 8 digits
    std::array<char, 9> jumpMinutes{'0'};    // 0-59, at most 2 digits
    std::array<char, 9> jumpSeconds{'0'};    // 0-59, at most 2 digits
};

// Replaces the text of a field buffer, cut to what fits before its NUL.
template <std::size_t N>
void setText(std::array<char, N>& field, std::string_view text) {
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field.data(), n);
    field[n] = '\0';
}

}  // namespace qor::viewer
