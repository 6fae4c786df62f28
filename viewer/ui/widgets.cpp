/*
 * Wraps Dear ImGui widget calls so that each draws as usual, then reports itself to the item log,
 * and shows a lock tooltip when drawn inside a locked scope. Each wrapper returns Dear ImGui's
 * result unchanged. The note always follows the widget, because item_names reads Dear ImGui's
 * last-item data. A file-level stack of lock reasons, pushed and popped by callers around groups
 * of controls, picks which reason the tooltip shows. Scope calls pair up: treeNode with treePop,
 * and an open combo list with its own leaveScope, while beginWindow and beginPopupModal reset the
 * scopes for their window.
 */
#include "ui/widgets.h"

#include "ui/item_names.h"

#include <imgui_internal.h>

#include <cstdio>
#include <string_view>
#include <vector>

namespace qor::viewer::ui {

namespace {

const char* onOff(bool on) { return on ? "on" : "off"; }

// The value shown by a scalar widget, formatted as the widget formats it
// (only when a log records it).
std::string formatted(ImGuiDataType type, const void* value, const char* format) {
    // The formatter is given this buffer's size, so the value text is bounded by 64 bytes
    // including the NUL.
    char text[64];
    ImGui::DataTypeFormatString(text, sizeof text, type, value, format);
    return text;
}

// Why the controls drawn now are locked: the reasons of the enclosing
// locked scopes, outermost first (null entries: not locked).
std::vector<const char*> lockReasons;

// Outermost first: with reasons {null, "Capturing", "Busy"} the tip says "Capturing". An empty
// stack, or one holding only nulls, gives null and no tip.
const char* currentLock() {
    for (const char* r : lockReasons) {
        if (r != nullptr) {
            return r;
        }
    }
    return nullptr;
}

// Records the control just drawn, and explains it when it is locked.
void noteControl(const char* label, std::string_view value = {}) {
    noteItem(label, value);
    lockedTip(currentLock());
}

// Records the last item with its scalar value.
bool noteScalar(bool changed, const char* label, ImGuiDataType type, const void* value, const char* format) {
    // Formatting builds a string for every widget, so it is skipped when no log is installed; the
    // lock tip is still shown either way.
    if (itemLogActive()) {
        noteItem(label, formatted(type, value, format));
    }
    lockedTip(currentLock());
    return changed;
}

}  // namespace

// Callers pair each push with a pop. A null push still takes a level, so the pairs stay balanced
// around unlocked groups.
void pushLockReason(const char* reason) { lockReasons.push_back(reason); }

void popLockReason() {
    // An extra pop on an empty stack is ignored.
    if (!lockReasons.empty()) {
        lockReasons.pop_back();
    }
}

namespace {

// The viewer's button colours, pushed for one button.
void pushButtonColours() {
    constexpr float hue = 3.0f / 7.0f;
    ImGui::PushStyleColor(ImGuiCol_Button, static_cast<ImVec4>(ImColor::HSV(hue, 0.6f, 0.6f)));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, static_cast<ImVec4>(ImColor::HSV(hue, 0.7f, 0.7f)));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, static_cast<ImVec4>(ImColor::HSV(hue, 0.8f, 0.8f)));
}

}  // namespace

bool styledButton(const char* label, const ImVec2& size) {
    pushButtonColours();
    const bool pressed = ImGui::Button(label, size);
    // The three pops match the three pushes in pushButtonColours, so the colours do not reach
    // later widgets.
    ImGui::PopStyleColor(3);
    noteControl(label);
    return pressed;
}

bool styledArrowButton(const char* id, ImGuiDir dir) {
    pushButtonColours();
    const bool pressed = ImGui::ArrowButton(id, dir);
    ImGui::PopStyleColor(3);
    noteControl(id);
    return pressed;
}

bool button(const char* label, const ImVec2& size) {
    const bool pressed = ImGui::Button(label, size);
    noteControl(label);
    return pressed;
}

bool drawCombo(const char* label, const std::vector<std::string>& names, std::uint16_t& index, bool disabled) {
    return drawCombo(label, names, index, disabled, ComboNote{});
}

bool drawCombo(const char* label, const std::vector<std::string>& names, std::uint16_t& index, bool disabled,
               const ComboNote& note) {
    bool picked = false;
    ImGui::BeginDisabled(disabled);
    // An index past the end, or any index into an empty list, shows an empty preview instead of
    // reading out of range.
    const char* preview = index < names.size() ? names[index].c_str() : "";
    const bool open = ImGui::BeginCombo(label, preview);
    // The combo is noted whether or not its list is open, with the preview text as its value.
    noteControl(label, preview);
    if (open) {
        // The lines of an open list are named under the combo: a line "Fast" of combo "Mode" reads
        // ".../Mode/Fast".
        enterScope(label);
        // The loop runs to names.size() inclusive so that a note whose before equals names.size()
        // is drawn after the last line; a before beyond that is never drawn.
        for (std::size_t i = 0; i <= names.size(); ++i) {
            if (note.text != nullptr && i == note.before) {
                selectable(note.text, false, ImGuiSelectableFlags_Disabled);
            }
            if (i == names.size()) {
                break;
            }
            const bool selected = i == index;
            // Pushing the line index as an ID keeps lines with equal names distinct to Dear ImGui.
            ImGui::PushID(static_cast<int>(i));
            if (selectable(names[i].c_str(), selected)) {
                index = static_cast<std::uint16_t>(i);
                picked = true;
            }
            if (selected) {
                // The current line gets the default focus, so Dear ImGui focuses it and scrolls it
                // into view when the list opens.
                ImGui::SetItemDefaultFocus();
            }
            ImGui::PopID();
        }
        leaveScope();
        ImGui::EndCombo();
    }
    // EndDisabled runs whether or not the list opened, matching the BeginDisabled above.
    ImGui::EndDisabled();
    return picked;
}

bool checkbox(const char* label, bool* value) {
    const bool changed = ImGui::Checkbox(label, value);
    // The value is read after the call, so a click in this frame is logged as the new state.
    noteControl(label, onOff(*value));
    return changed;
}

bool radioButton(const char* label, int* value, int button) {
    const bool picked = ImGui::RadioButton(label, value, button);
    // A radio button is "on" when the shared value equals its own number: value 2 makes button 2
    // "on" and all the others "off".
    noteControl(label, onOff(*value == button));
    return picked;
}

bool selectable(const char* label, bool selected, ImGuiSelectableFlags flags) {
    const bool picked = ImGui::Selectable(label, selected, flags);
    noteControl(label, onOff(selected));
    return picked;
}

bool sliderScalar(const char* label, ImGuiDataType type, void* value, const void* min, const void* max,
                  const char* format, ImGuiSliderFlags flags) {
    return noteScalar(ImGui::SliderScalar(label, type, value, min, max, format, flags), label, type, value, format);
}

bool sliderFloat(const char* label, float* value, float min, float max, const char* format, ImGuiSliderFlags flags) {
    return noteScalar(ImGui::SliderFloat(label, value, min, max, format, flags), label, ImGuiDataType_Float, value,
                      format);
}

bool sliderInt(const char* label, int* value, int min, int max, const char* format, ImGuiSliderFlags flags) {
    return noteScalar(ImGui::SliderInt(label, value, min, max, format, flags), label, ImGuiDataType_S32, value,
                      format);
}

bool sliderAngle(const char* label, float* radians, float minDegrees, float maxDegrees, const char* format,
                 ImGuiSliderFlags flags) {
    const bool changed = ImGui::SliderAngle(label, radians, minDegrees, maxDegrees, format, flags);
    // The slider stores radians but shows degrees, so the logged value is converted to match the
    // shown text: 1.5708 rad logs as 90 under `format`.
    const float degrees = *radians * 180.0f / IM_PI;
    return noteScalar(changed, label, ImGuiDataType_Float, &degrees, format);
}

bool dragInt(const char* label, int* value, float speed, int min, int max, const char* format, ImGuiSliderFlags flags) {
    return noteScalar(ImGui::DragInt(label, value, speed, min, max, format, flags), label, ImGuiDataType_S32, value,
                      format);
}

bool inputInt(const char* label, int* value, int step, int fastStep) {
    // InputInt takes no format here, so the log writes the value with "%d".
    return noteScalar(ImGui::InputInt(label, value, step, fastStep), label, ImGuiDataType_S32, value, "%d");
}

bool inputText(const char* label, char* buffer, std::size_t size, ImGuiInputTextFlags flags,
               ImGuiInputTextCallback callback) {
    const bool changed = ImGui::InputText(label, buffer, size, flags, callback);
    // The value is the buffer after the call, so text typed in this frame is included.
    noteControl(label, buffer);
    return changed;
}

bool inputTextWithHint(const char* label, const char* hint, char* buffer, std::size_t size, ImGuiInputTextFlags flags,
                       ImGuiInputTextCallback callback, void* userData, const char* value) {
    const bool changed = ImGui::InputTextWithHint(label, hint, buffer, size, flags, callback, userData);
    noteControl(label, value != nullptr ? value : buffer);
    return changed;
}

void wrappedText(const char* name, const char* shown) {
    ImGui::TextWrapped("%s", shown);
    noteItem(name, shown);
}

namespace {

// A tooltip named `name` showing `shown` while the last item is hovered,
// locked or not. As opaque as any popup even over a locked item: a
// disabled block fades everything drawn inside it, the tooltip too.
void hoverTip(const char* name, const char* shown) {
    // AllowWhenDisabled lets a locked, disabled item still show why it is locked.
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        return;
    }
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 1.0f);
    ImGui::BeginTooltip();
    text(name, shown);
    // EndTooltip comes before PopStyleVar, so the alpha of 1 covers the whole tooltip window.
    ImGui::EndTooltip();
    ImGui::PopStyleVar();
}

}  // namespace

void lockedTip(const char* reason) {
    if (reason != nullptr) {
        hoverTip("Locked", reason);
    }
}

void itemTip(const char* shown) { hoverTip("Tooltip", shown); }

float fieldAfterLabel(const char* label, float specified) {
    // Example: a cursor at x 40, a label 100 px wide and spacing 8 give 148. A specified 120
    // becomes 148, while a specified 200 stays 200.
    const float needed =
        ImGui::GetCursorPosX() + ImGui::CalcTextSize(label).x + ImGui::GetStyle().ItemSpacing.x;
    return needed > specified ? needed : specified;
}

bool header(const char* label) {
    const bool open = ImGui::CollapsingHeader(label);
    noteSection(label, open);
    return open;
}

bool treeNode(const char* label) {
    const bool open = ImGui::TreeNode(label);
    // The node is noted before its scope is entered, so it is named beside its siblings and not
    // under itself.
    noteControl(label, open ? "open" : "closed");
    if (open) {
        enterScope(label);
    }
    return open;
}

void treePop() {
    // leaveScope mirrors treeNode's enterScope. Call this only after treeNode returned true, as
    // Dear ImGui requires TreePop only for open nodes.
    leaveScope();
    ImGui::TreePop();
}

void text(const char* name, const char* shown) {
    ImGui::TextUnformatted(shown);
    noteItem(name, shown);
}

bool beginWindow(const char* title, ImGuiWindowFlags flags, const char* scope, bool* open) {
    // noteWindow runs before Begin, so the scopes are reset even when Begin returns false;
    // ImGui::End is still required then.
    noteWindow(scope);
    return ImGui::Begin(title, open, flags);
}

bool beginPopupModal(const char* title, bool* open, ImGuiWindowFlags flags, const char* scope) {
    noteWindow(scope);
    return ImGui::BeginPopupModal(title, open, flags);
}

// Both setters apply only to the next Begin call.
void placeNextWindow(const Rect& r) {
    ImGui::SetNextWindowPos(ImVec2(r.pos.x, r.pos.y));
    ImGui::SetNextWindowSize(ImVec2(r.size.x, r.size.y));
}

}  // namespace qor::viewer::ui
