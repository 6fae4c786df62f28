// Dear ImGui widgets shared by every panel of the viewer.
#pragma once

#include "app/geometry.h"

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qor::viewer {

// A button in the viewer's button colours (hue 3/7; saturation and value
// 0.6 idle, 0.7 hovered, 0.8 pressed). True when pressed.
bool styledButton(const char* label, const ImVec2& size = ImVec2(0, 0));

// A combo over `names` showing names[index]; picking a line (also the
// current one again) sets `index` and returns true. Drawn disabled when asked.
bool drawCombo(const char* label, const std::vector<std::string>& names, std::uint16_t& index, bool disabled);

// The next window's position and size: one of the viewer's fixed windows.
void placeNextWindow(const Rect& r);

// The window flags of the viewer's fixed windows.
inline constexpr ImGuiWindowFlags kFixedWindowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                                      ImGuiWindowFlags_NoCollapse;

}  // namespace qor::viewer
