// A text field that takes decimal digits only (no sign, point or blank).
#pragma once

#include <cstddef>

namespace qor::viewer::ui {

// Draws the field over `buffer` (`size` bytes with the NUL, so at most
// size - 1 digits), `width` pixels wide. True when an edit was finished:
// the field lost focus or Enter was pressed after its text changed.
bool drawDigitField(const char* label, char* buffer, std::size_t size, float width);

}  // namespace qor::viewer::ui
