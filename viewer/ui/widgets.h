// The Dear ImGui widgets of the viewer's panels and dialogs: each draws as
// its Dear ImGui namesake does and names its item for tests
// (item_names.h). Panels draw through these, never through ImGui's widget
// calls directly, so that every control can be found by name.
#pragma once

#include "app/geometry.h"

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::viewer::ui {

// A button in the viewer's button colours (hue 3/7; saturation and value
// 0.6 idle, 0.7 hovered, 0.8 pressed). True when pressed.
bool styledButton(const char* label, const ImVec2& size = ImVec2(0, 0));
// A square button with an arrow pointing `dir`, in the viewer's colours;
// `id` names it ("##Step Back" reads "Step Back").
bool styledArrowButton(const char* id, ImGuiDir dir);
// A button in Dear ImGui's own colours (the dialogs).
bool button(const char* label, const ImVec2& size = ImVec2(0, 0));

// A combo over `names` showing names[index]; picking a line (also the
// current one again) sets `index` and returns true. Drawn disabled when asked.
bool drawCombo(const char* label, const std::vector<std::string>& names, std::uint16_t& index, bool disabled);
// A line of a combo's list that cannot be picked (drawn greyed), shown
// before names[before].
struct ComboNote {
    const char* text = nullptr;
    std::size_t before = 0;
};
bool drawCombo(const char* label, const std::vector<std::string>& names, std::uint16_t& index, bool disabled,
               const ComboNote& note);

bool checkbox(const char* label, bool* value);
bool radioButton(const char* label, int* value, int button);
bool selectable(const char* label, bool selected, ImGuiSelectableFlags flags = 0);
bool sliderScalar(const char* label, ImGuiDataType type, void* value, const void* min, const void* max,
                  const char* format, ImGuiSliderFlags flags);
bool sliderFloat(const char* label, float* value, float min, float max, const char* format, ImGuiSliderFlags flags);
bool sliderInt(const char* label, int* value, int min, int max, const char* format, ImGuiSliderFlags flags);
bool sliderAngle(const char* label, float* radians, float minDegrees, float maxDegrees, const char* format,
                 ImGuiSliderFlags flags);
bool dragInt(const char* label, int* value, float speed, int min, int max, const char* format, ImGuiSliderFlags flags);
bool inputInt(const char* label, int* value, int step, int fastStep);
bool inputText(const char* label, char* buffer, std::size_t size, ImGuiInputTextFlags flags = 0,
               ImGuiInputTextCallback callback = nullptr);
// `value` (when given) is the value named for tests in place of the
// buffer's text (a field showing part of its value).
bool inputTextWithHint(const char* label, const char* hint, char* buffer, std::size_t size, ImGuiInputTextFlags flags,
                       ImGuiInputTextCallback callback = nullptr, void* userData = nullptr,
                       const char* value = nullptr);

// A multi-line text field (a tooltip's text, a help line) named `name`.
void wrappedText(const char* name, const char* shown);
// Controls drawn between these are locked for `reason` (null: not
// locked); each shows the reason as its tooltip while hovered. Scopes nest:
// the outermost reason is shown.
void pushLockReason(const char* reason);
void popLockReason();
// When the last item is hovered (also while disabled) and `reason` is set:
// a tooltip saying why the item is locked, named "Locked" under the item's
// scope for tests.
void lockedTip(const char* reason);
// When the last item is hovered: `text` as its tooltip.
void itemTip(const char* text);
// Where a field may start on the line of the label `label` that is about
// to be drawn at the cursor: at `specified`, or further right when the
// label needs the room (nested tree nodes indent it).
float fieldAfterLabel(const char* label, float specified);

// A collapsing section header of a window; items below an open one are
// named under it up to the next header.
bool header(const char* label);
// A tree node; while open (until treePop) its items are named under it.
bool treeNode(const char* label);
void treePop();

// `shown` as text, named `name` with `shown` as its value (a status row's
// value, a notice's message).
void text(const char* name, const char* shown);

// A window of the main window (ImGui::Begin); its items are named under
// `scope` (null: under its sections only). End it with ImGui::End.
bool beginWindow(const char* title, ImGuiWindowFlags flags, const char* scope, bool* open = nullptr);
// A modal popup named under `scope`. End it with ImGui::EndPopup.
bool beginPopupModal(const char* title, bool* open, ImGuiWindowFlags flags, const char* scope);

// The next window's position and size: one of the viewer's fixed windows.
void placeNextWindow(const Rect& r);

// The window flags of the viewer's fixed windows.
inline constexpr ImGuiWindowFlags kFixedWindowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                                      ImGuiWindowFlags_NoCollapse;

}  // namespace qor::viewer::ui
