// "Device Control" for the playback device: the recording, capture with
// pause, speed, jumps and the progress slider, the mode and the
// information. Draw draws; the other members are what its controls do,
// callable without a window.
#pragma once

#include "app/app_commands.h"
#include "app/device_session.h"
#include "app/panel_device_common.h"
#include "app/panel_frame.h"
#include "app/playback_frames.h"
#include "app/viewer_state.h"

#include <array>
#include <filesystem>

namespace qor::viewer {

struct DeviceControlLayout;

class PlaybackPanel {
public:
    PlaybackPanel(const AppState& state, ModeState& mode, PathState& paths, const Readouts& readouts,
                  WindowState& window, DeviceSession& device, AppCommands& app);

    void Draw(const PanelFrame& f, OpenRequest& opened);

    void choosePlayTarget(const std::filesystem::path& dir);  // the browser chose `dir`
    void startPlayback();              // "Start Capture"
    void pausePlay();                  // "Pause" (pauses or resumes)
    void changePlaySpeed(bool faster); // "Fast Play" / "Slow Play"
    void jumpBy(bool forward);         // "Jump Forward" / "Jump Backward" by the jump time
    void editJumpEntry();              // a jump entry field lost focus after an edit
    void jumpToEntry();                // "Jump" to hours : minutes : seconds
    void seekProgress(int percent);    // the progress slider moved to `percent`
    // "Step Back" / "Step Forward" (Left / Right): the frame before or after
    // the one shown, wrapping at the ends with "Loop".
    void stepFrame(FrameStep step);
    // Home / End: the first or the last frame.
    void jumpToEnd(bool last);
    // The jump entry back to 0 : 0 : 0 (a mode refresh).
    void clearJumpEntry();

    std::array<char, 9> jumpHours{'0'};    // decimal, at most 8 digits
    std::array<char, 9> jumpMinutes{'0'};  // 0-59, at most 2 digits
    std::array<char, 9> jumpSeconds{'0'};  // 0-59, at most 2 digits
    DirectoryFieldState playbackDirectory; // "##Playback Directory"
    bool loop = false;                     // "Loop": the end of the recording plays it again

private:
    // Seeks the paused or playing recording to frame index `frame`.
    void seekFrame(std::uint32_t frame);
    void drawPlayControls(const PanelFrame& f, const DeviceControlLayout& m);

    const AppState& state;
    ModeState& mode;
    PathState& paths;
    const Readouts& readouts;
    WindowState& window;
    DeviceSession& device;
    AppCommands& app;
};

}  // namespace qor::viewer
