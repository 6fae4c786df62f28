#include "ui/digit_field.h"

#include "ui/widgets.h"

namespace qor::viewer::ui {

namespace {

int digitsOnly(ImGuiInputTextCallbackData* data) {
    return data->EventChar >= '0' && data->EventChar <= '9' ? 0 : 1;
}

}  // namespace

bool drawDigitField(const char* label, char* buffer, std::size_t size, float width) {
    ImGui::SetNextItemWidth(width);
    inputText(label, buffer, size, ImGuiInputTextFlags_CallbackCharFilter, digitsOnly);
    // While the field is being edited Dear ImGui holds its own copy of the
    // text; the owner rewrites the buffer only after the edit.
    return ImGui::IsItemDeactivatedAfterEdit();
}

}  // namespace qor::viewer::ui
