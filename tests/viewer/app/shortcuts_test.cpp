// Keyboard shortcuts: every key against the permissions it needs, the
// modifiers, a text field holding the keyboard, the playback facts behind
// the permissions; and the drag steps of the depth range.
#include "app/depth_drag.h"
#include "app/shortcuts.h"

#include <gtest/gtest.h>

#include <functional>

namespace qor::viewer {
namespace {

using Action = std::optional<ShortcutAction>;

// Baseline permissions with the first five aggregate fields set and the sixth clear; each case
// below clears one field from this otherwise permissive set.
ShortcutPermissions all() { return {true, true, true, true, true, false}; }

TEST(Shortcuts, EachKeyActsOnlyWhenItsControlWould) {
    const struct {
        ShortcutKey key;
        bool ctrl;
        // Pointer to the one permission field the key depends on, so that a single loop can clear
        // it through `.*` and check that the key is refused.
        bool ShortcutPermissions::*needs;
        ShortcutAction action;
    } cases[] = {
        {ShortcutKey::Space, false, &ShortcutPermissions::pauseResume, ShortcutAction::PauseResume},
        {ShortcutKey::Left, false, &ShortcutPermissions::stepFrames, ShortcutAction::StepBack},
        {ShortcutKey::Right, false, &ShortcutPermissions::stepFrames, ShortcutAction::StepForward},
        {ShortcutKey::Home, false, &ShortcutPermissions::jump, ShortcutAction::JumpToStart},
        {ShortcutKey::End, false, &ShortcutPermissions::jump, ShortcutAction::JumpToEnd},
        {ShortcutKey::S, true, &ShortcutPermissions::saveConfig, ShortcutAction::SaveConfig},
        {ShortcutKey::F12, false, &ShortcutPermissions::savePicture, ShortcutAction::SavePicture},
    };
    for (const auto& c : cases) {
        // The enum is cast to int so that a failure message names the case's key.
        SCOPED_TRACE(static_cast<int>(c.key));
        const KeyPress press{c.key, c.ctrl, false, false};
        EXPECT_EQ(dispatchShortcut(press, all()), Action(c.action));
        // Holding Shift never changes the result: the same action comes back with Shift down.
        EXPECT_EQ(dispatchShortcut(KeyPress{c.key, c.ctrl, true, false}, all()), Action(c.action)) << "Shift is free";
        ShortcutPermissions denied = all();
        denied.*c.needs = false;
        EXPECT_EQ(dispatchShortcut(press, denied), std::nullopt) << "not allowed now";
        // Ctrl must match exactly: Ctrl+S needs it, so a plain S gives nothing, while Ctrl+Space
        // or Ctrl+Left give nothing because those keys must come without it.
        EXPECT_EQ(dispatchShortcut(KeyPress{c.key, !c.ctrl, false, false}, all()), std::nullopt) << "Ctrl differs";
        // Alt held refuses every key in the table, whatever the permissions.
        EXPECT_EQ(dispatchShortcut(KeyPress{c.key, c.ctrl, false, true}, all()), std::nullopt) << "Alt";
    }
}

TEST(Shortcuts, KeysThatEditTextBelongToTheFieldBeingEdited) {
    ShortcutPermissions typing = all();
    // The typing flag set stands for a focused text field that owns the keyboard.
    typing.typing = true;
    for (const ShortcutKey key :
         {ShortcutKey::Space, ShortcutKey::Left, ShortcutKey::Right, ShortcutKey::Home, ShortcutKey::End}) {
        EXPECT_EQ(dispatchShortcut(KeyPress{key}, typing), std::nullopt) << static_cast<int>(key);
    }
    // Ctrl+S and F12 still act while typing, because neither key edits text.
    EXPECT_EQ(dispatchShortcut(KeyPress{ShortcutKey::S, true}, typing), Action(ShortcutAction::SaveConfig));
    EXPECT_EQ(dispatchShortcut(KeyPress{ShortcutKey::F12}, typing), Action(ShortcutAction::SavePicture));
    // Without Ctrl and with typing clear, S still matches no shortcut.
    EXPECT_EQ(dispatchShortcut(KeyPress{ShortcutKey::S}, all()), std::nullopt) << "a plain S types";
}

TEST(Shortcuts, PermissionsOfThePlaybackGiveTheKeys) {
    // Common steps that bring the state up as a playback device: the target is chosen, the device
    // is opened and a mode is reported.
    const auto playback = [](AppState& s) {
        s.targetChosen(kPlaybackTarget);
        s.opened();
        s.modeRefreshed({0, false, true, false});
    };
    // Each case builds an AppState through a chain of calls (joined by the comma operator, so they
    // run in order) and lists the expected pause, step and save permissions.
    const struct {
        const char* what;
        std::function<void(AppState&)> steps;
        bool pause, step, save;
    } cases[] = {
        {"playing: no steps", [&](AppState& s) { playback(s), s.captureStarted(), s.playStateRead(PlayBack::Play); },
         true, false, true},
        {"paused", [&](AppState& s) { playback(s), s.captureStarted(), s.playStateRead(PlayBack::Pause); }, true,
         true, true},
        {"snapshot mode locks them",
         [&](AppState& s) { playback(s), s.captureStarted(), s.playStateRead(PlayBack::Pause), s.snapshotTaken(1); },
         false, false, false},
        {"stopped", [&](AppState& s) { playback(s); }, false, false, true},
        {"a camera streaming",
         [](AppState& s) {
             s.targetChosen(0);
             s.opened();
             s.captureStarted();
         },
         false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppState state;
        c.steps(state);
        // Every case passes true as the second argument, and every case expects typing and
        // savePicture to come out true.
        const ShortcutPermissions p = shortcutPermissions(permissionsOf(state), true);
        EXPECT_EQ(p.pauseResume, c.pause);
        // Jumping is expected to follow pausing exactly, so both are checked against the same
        // flag.
        EXPECT_EQ(p.jump, c.pause);
        EXPECT_EQ(p.stepFrames, c.step);
        EXPECT_EQ(p.saveConfig, c.save);
        EXPECT_TRUE(p.savePicture);
        EXPECT_TRUE(p.typing);
    }
}

TEST(DepthDrag, OneTenOrAHundredMillimetresPerPixel) {
    // The step is 1 mm per pixel, 10 with the first flag and 100 with the second; the second wins
    // when both are set.
    EXPECT_EQ(depthDragStep(false, false), 1);
    EXPECT_EQ(depthDragStep(true, false), 10);
    EXPECT_EQ(depthDragStep(false, true), 100);
    EXPECT_EQ(depthDragStep(true, true), 100);
    // Dear ImGui's drag multiplies by 10 with Shift: the speeds undo it.
    EXPECT_FLOAT_EQ(depthDragSpeed(false, false), 1.0f);
    // With the first flag the speed is 1.0, and ImGui's Shift factor of ten turns it into the 10
    // mm step.
    EXPECT_FLOAT_EQ(depthDragSpeed(true, false) * 10.0f, 10.0f);
    EXPECT_FLOAT_EQ(depthDragSpeed(false, true), 100.0f);
    EXPECT_FLOAT_EQ(depthDragSpeed(true, true) * 10.0f, 100.0f);

    // The drag moves by pixels times step, added to the value: 1000 + 3 × 1 = 1003, 1000 − 3 × 10
    // = 970, 1000 + 2.4 × 100 = 1240.
    EXPECT_EQ(dragDepth(1000, 3.0f, false, false, 0, 5000), 1003);
    EXPECT_EQ(dragDepth(1000, -3.0f, true, false, 0, 5000), 970);
    EXPECT_EQ(dragDepth(1000, 2.4f, false, true, 0, 5000), 1240);
    // 1000 + 100 × 100 = 11000 is clamped to the upper bound of 5000.
    EXPECT_EQ(dragDepth(1000, 100.0f, false, true, 0, 5000), 5000) << "held within the bounds";
    // 1000 − 10000 falls below the lower bound and is clamped to 500.
    EXPECT_EQ(dragDepth(1000, -100.0f, false, true, 500, 5000), 500);
}

TEST(DepthDrag, RememberedRangeFitsTheMode) {
    const RangeU16 mode{100, 4000};
    // A remembered {0, 0} means no range was stored, so the mode's own range is used.
    EXPECT_EQ(rememberedDepthRange(mode, {0, 0}), mode) << "nothing remembered";
    EXPECT_EQ(rememberedDepthRange(mode, {500, 2500}), (RangeU16{500, 2500}));
    // {50, 9000} clipped to the mode becomes {100, 4000}, the mode itself.
    EXPECT_EQ(rememberedDepthRange(mode, {50, 9000}), mode) << "clipped to the mode";
    EXPECT_EQ(rememberedDepthRange(mode, {3000, 9000}), (RangeU16{3000, 4000}));
    EXPECT_EQ(rememberedDepthRange(mode, {6000, 7000}), mode) << "outside the mode altogether";
    // {3996, 5000} clipped gives {3996, 4000}, only 4 mm wide, so the mode range is used instead.
    EXPECT_EQ(rememberedDepthRange(mode, {3996, 5000}), mode) << "narrower than 8 mm once clipped";
}

}  // namespace
}  // namespace qor::viewer
