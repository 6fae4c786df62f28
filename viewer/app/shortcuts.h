// The viewer's keyboard shortcuts: which key does what, when it may, and
// the list the help shows. The main loop turns key presses into KeyPress
// values and carries out the action returned, as the matching button
// would.
#pragma once

#include "app/permissions.h"

#include <array>
#include <optional>

namespace qor::viewer {

enum class ShortcutKey { Space, Left, Right, Home, End, S, F12 };

struct KeyPress {
    ShortcutKey key = ShortcutKey::Space;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

enum class ShortcutAction {
    PauseResume,   // Space: "Pause" of the playback
    StepBack,      // Left: the frame before the one shown, while paused
    StepForward,   // Right: the frame after it, while paused
    JumpToStart,   // Home: the first frame
    JumpToEnd,     // End: the last frame
    SaveConfig,    // Ctrl+S: "Save" of the configuration
    SavePicture,   // F12: the pictures and the main window as PNG files
};

// Which actions are allowed now (the enables of the matching controls),
// and whether a text field has the keyboard.
struct ShortcutPermissions {
    bool pauseResume = false;
    bool stepFrames = false;
    bool jump = false;
    bool saveConfig = false;
    bool savePicture = false;
    // A text field is being edited: the keys that edit text (Space, the
    // arrows, Home, End) belong to it; Ctrl+S and F12 still act.
    bool typing = false;
};

// The shortcuts allowed where `can` enables the matching controls: Space
// and Home / End with the play controls, Left / Right with the frame steps,
// Ctrl+S with "Save" of the configuration; F12 always. `typing`: a text
// field has the keyboard.
ShortcutPermissions shortcutPermissions(const Permissions& can, bool typing);

// The action of `press`, when it has one that is allowed now. Modifiers
// must match: Ctrl+S only with Ctrl, every other key without Ctrl or Alt.
std::optional<ShortcutAction> dispatchShortcut(const KeyPress& press, const ShortcutPermissions& permissions);

// One line of the help: the keys and what they do.
struct ShortcutHelp {
    const char* keys;
    const char* action;
};

inline constexpr std::array<ShortcutHelp, 6> kShortcutHelp{{
    {"Space", "pause / resume the playback"},
    {"Left / Right", "one frame back / forward (paused)"},
    {"Home / End", "jump to the first / last frame"},
    {"Ctrl+S", "save the configuration"},
    {"F12", "save the pictures and the window as PNG"},
    {"Shift / Ctrl + drag", "depth range Min / Max 10x / 100x faster"},
}};

}  // namespace qor::viewer
