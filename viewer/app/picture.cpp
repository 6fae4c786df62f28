// "Save Picture" and F12: what the viewer shows, as PNG files in the
// snapshot directory.
#include "app/viewer_app.h"

#include "persist/picture_saver.h"
#include "render/draw_image.h"

#include <ctime>

namespace qor::viewer {

// With a main window the save is deferred so that the window's own picture can be part of it.
// Without one, only the renderer pictures are saved, at once.
void ViewerApp::savePicture() {
    if (window.window != nullptr) {
        // The main window is read back once the next frame is drawn.
        window.pictureRequested = true;
        // Marks the frame as changed so that a next frame is drawn, and the read-back can happen
        // then.
        window.frameChange.invalidate();
        return;
    }
    // No window exists, so the set is saved now with no window picture.
    savePictures(std::nullopt);
}

// Collects the depth and IR renderer pictures, each only when that renderer exists, plus the
// optional window picture into one set. It saves the set under the snapshot path, shows a notice
// listing the written files one per line, and returns the saver's result.
int ViewerApp::savePictures(std::optional<RgbaPicture> windowPicture) {
    PictureSet set;
    if (const auto& depth = render.all()[kDrawDepth]) {
        set.depth = rendererPicture(*depth);
    }
    if (const auto& ir = render.all()[kDrawIr]) {
        set.ir = rendererPicture(*ir);
    }
    set.window = std::move(windowPicture);
    // The saver gets the snapshot space setting and a clock that returns the current time_t.
    PictureSaver saver(paths.snapshotSpace, [] { return std::time(nullptr); });
    const int result = saver.save(paths.snapshot, set);
    std::string files;
    for (const auto& f : saver.written()) {
        files += f.string() + "\n";
    }
    // The list holds whatever saver.written() reports, also on failure, and may be empty.
    showSaveNotice(result, "Saving picture is finished", "Failed to save picture", files);
    return result;
}

// JumpToStart and JumpToEnd share jumpToEnd: its flag picks the last frame (true) or the first
// (false).
void ViewerApp::performShortcut(ShortcutAction action) {
    switch (action) {
    case ShortcutAction::PauseResume:
        panels.playback.pausePlay();
        break;
    case ShortcutAction::StepBack:
        panels.playback.stepFrame(FrameStep::Back);
        break;
    case ShortcutAction::StepForward:
        panels.playback.stepFrame(FrameStep::Forward);
        break;
    case ShortcutAction::JumpToStart:
        panels.playback.jumpToEnd(false);
        break;
    case ShortcutAction::JumpToEnd:
        panels.playback.jumpToEnd(true);
        break;
    case ShortcutAction::SaveConfig:
        saveConfig();
        break;
    case ShortcutAction::SavePicture:
        savePicture();
        break;
    }
}

}  // namespace qor::viewer
