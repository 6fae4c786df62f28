/*
 * Maps a key press to a viewer action. shortcutPermissions turns the control enables and the
 * typing flag into one ShortcutPermissions value. dispatchShortcut then looks the key up in a
 * fixed table and checks that value before returning the row's action.
 */
#include "app/shortcuts.h"

namespace qor::viewer {

ShortcutPermissions shortcutPermissions(const Permissions& can, bool typing) {
    ShortcutPermissions p;
    p.pauseResume = can.enabled(Control::PlayControls);
    // Home and End share the play controls' enable, so they are allowed exactly when Space is.
    p.jump = p.pauseResume;
    p.stepFrames = can.enabled(Control::FrameStep);
    p.saveConfig = can.enabled(Control::SaveConfig);
    p.savePicture = true;
    p.typing = typing;
    return p;
}

std::optional<ShortcutAction> dispatchShortcut(const KeyPress& press, const ShortcutPermissions& p) {
    struct Row {
        ShortcutKey key;
        bool ctrl;           // Ctrl must be held (otherwise it must not be)
        bool editsText;      // the key belongs to a text field being edited
        // A member pointer that picks which ShortcutPermissions flag gates this row.
        bool ShortcutPermissions::*allowed;
        ShortcutAction action;
    };
    static constexpr Row kTable[] = {
        {ShortcutKey::Space, false, true, &ShortcutPermissions::pauseResume, ShortcutAction::PauseResume},
        {ShortcutKey::Left, false, true, &ShortcutPermissions::stepFrames, ShortcutAction::StepBack},
        {ShortcutKey::Right, false, true, &ShortcutPermissions::stepFrames, ShortcutAction::StepForward},
        {ShortcutKey::Home, false, true, &ShortcutPermissions::jump, ShortcutAction::JumpToStart},
        {ShortcutKey::End, false, true, &ShortcutPermissions::jump, ShortcutAction::JumpToEnd},
        {ShortcutKey::S, true, false, &ShortcutPermissions::saveConfig, ShortcutAction::SaveConfig},
        {ShortcutKey::F12, false, false, &ShortcutPermissions::savePicture, ShortcutAction::SavePicture},
    };
    // Alt with any key yields no action, while Shift is never looked at, so Shift+Space still
    // pauses.
    if (press.alt) {
        return std::nullopt;
    }
    for (const Row& row : kTable) {
        if (row.key != press.key) {
            continue;
        }
        // Each key has a single row, so a mismatch ends the search. Ctrl+Space gives nothing, and
        // Ctrl+S while typing gives SaveConfig when saveConfig is set.
        if (row.ctrl != press.ctrl || (row.editsText && p.typing) || !(p.*row.allowed)) {
            return std::nullopt;
        }
        return row.action;
    }
    return std::nullopt;
}

}  // namespace qor::viewer
