// The viewer application: what the viewer is doing (AppState), its
// settings, the two pipelines, the renderers, the panels and the window,
// composed; the main loop; and the operations that change what the viewer
// is doing (open and close a device, start and stop capture, take the
// pipeline's events, record, snapshots, the configuration, the layout).
//
// Everything here runs on the main thread. The operations need no window,
// so tests drive them directly; the panels (panels.h) draw the state and
// call them through AppCommands. Every lock of a control is derived from
// `state` each frame (permissions.h).
#pragma once

#include "app/app_commands.h"
#include "app/app_state.h"
#include "app/device_session.h"
#include "app/panels.h"
#include "app/raw_window_port.h"
#include "app/renderer_set.h"
#include "app/shortcuts.h"
#include "persist/png_file.h"
#include "app/viewer_state.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

namespace qor::viewer {

// Exit status of a run that could not open its window or save its settings.
inline constexpr int kExitFailure = 1;

class ViewerApp final : public AppCommands {
public:
    explicit ViewerApp(PipelineFactory factory = sdkPipelineFactory());
    ~ViewerApp() override;
    ViewerApp(const ViewerApp&) = delete;
    ViewerApp& operator=(const ViewerApp&) = delete;

    // --- start-up and shutdown ---------------------------------------------
    // Loads "ViewerConfig.json" of the working directory into the settings;
    // a failed load shows "Viewer configuration is not exist". A file that
    // is there but refused (not JSON, another version, unreadable) is moved
    // aside first, and the notice says why and where it went.
    void applyConfig();
    // Writes the settings to "ViewerConfig.json"; false, logged with the
    // path and the reason, and a notice on failure.
    bool saveConfig() override;
    // Creates both pipelines with their four stages and lists the devices.
    bool init_device();
    // Destroys both pipelines (shutting them down); the state stays.
    void releaseDevices();

    // --- devices -------------------------------------------------------------
    void reloadDevice();
    // Opens the target of combo line `line` (0 opens nothing); a device
    // that cannot be opened shows "Failed to access target device".
    bool selectTarget(std::uint16_t line) override;
    bool openDevice();
    void closeDevice() override;
    // Opens the recording in `dir` with the playback device and starts
    // playing it. False, with a notice, when it cannot.
    bool playRecording(const std::filesystem::path& dir);
    // The recording given on the command line: played when `dir` can be one.
    // Otherwise it is refused with a notice naming it and why, the saved
    // playback directory stays, and the playback device is opened so that
    // the user can pick another. False when it does not play.
    bool openCommandLineRecording(const std::filesystem::path& dir);

    // --- capture and events --------------------------------------------------
    // Leaves a snapshot still held from before the last stop first.
    void startCapture() override;
    // Stops streaming. A finished snapshot is kept (see SnapshotOnStop).
    SnapshotOnStop stopCapture() override;
    // Takes at most one event of the current pipeline; true when it was a frame.
    bool updateCapture();
    void updatePlayInfo(bool withTime) override;

    // --- device information and views ---------------------------------------
    void readDeviceInfo() override;
    void updateModeInfo() override;
    void updateImgKind();
    void applyViewImage() override;
    const ModeInfo* currentMode() const;

    // --- settings pushed to the stages and renderers -------------------------
    void setDepthColorRange(RangeU16 range);
    void sendOriginTransform() override;

    // --- recording and snapshots ----------------------------------------------
    void setRecordStatus(RecordStatus status);
    // Record stage event "start" with the record directory, `seconds` of
    // frames and the packing at the current mode's rate.
    void startRecord(std::uint32_t seconds) override;
    // Stops a running recording; the status becomes Stopped.
    void stopRecord() override;
    // The drawing stage collects `frames` frames (only while frames arrive
    // and nothing records).
    void takeSnapshot(std::uint8_t frames) override;
    void exitSnapshot() override;
    int saveSnapshot(SnapshotFileFormat format = kSnapshotBinary, bool plyBinary = false) override;
    // With a window the pictures are saved once the next frame is drawn
    // (savePictures with the window read back); without one at once.
    void savePicture() override;
    // Writes the depth and IR pictures and `windowPicture` (when given) into
    // the snapshot directory, with a notice saying how it went. The
    // PictureSaver result (0 saved).
    int savePictures(std::optional<RgbaPicture> windowPicture);
    // What a keyboard shortcut does: the same as its button.
    void performShortcut(ShortcutAction action);
    // Paths dropped onto the window: the recording they name is opened with
    // the playback device and played; otherwise a notice says why not.
    bool openDroppedPaths(const std::vector<std::string>& paths);

    // --- configuration and the main window ------------------------------------
    // "Reload" of the "Other" window.
    void reloadConfig() override;
    // "Hide" / "Show" of the "Other" window.
    void toggleControlPanel() override;
    // Default or Double size; ignored while a device is open.
    void setSizeMode(SizeMode mode) override;
    // Size mode and panel visibility: recomputes the layout and tells the
    // renderers, the RAW window and (with a window) GLFW.
    void updateLayout();

    // --- properties of the current device ------------------------------------
    bool getDeviceProperty(std::uint16_t id, void* value);
    bool setDeviceProperty(std::uint16_t id, const void* value);

    void showNotice(NoticeKind kind, std::string_view text, std::string_view detail = {}) override;

    // --- the window and the main loop (app_window.cpp) ------------------------
    // Runs the program: configuration, pipelines, window, main loop,
    // shutdown. `recording` (may be empty) is played at start. Returns when
    // the window closes or `stopRequested` answers true: 0, or
    // kExitFailure when no window could be opened (nothing is saved then)
    // or the settings could not be saved at the end (both logged).
    int run(const std::filesystem::path& recording, const std::function<bool()>& stopRequested);
    bool createWindow();
    // Logs why no window could be opened: the display and GLFW's reason.
    void reportNoWindow();
    void destroyWindow();
    // One iteration of the main loop; false when the window should close.
    bool mainLoopIteration();
    // Takes the window events: at once while the loop is busy, otherwise
    // after waiting for one (idle_pacing.h). True when an event ended a wait.
    bool waitForEvents();
    // A mouse button is held (a drag or a repeating button needs frames).
    static bool mouseHeld();
    // Everything inside the main window, for one frame (between Dear ImGui's
    // NewFrame and Render), with the permissions of the current state.
    void drawWindows();
    // The keyboard shortcuts pressed in this frame, carried out when allowed.
    void takeShortcuts();

    // --- what the viewer is doing, its settings and parts ----------------------
    AppState state;
    DeviceSession device;
    ModeState mode;
    ProcessingState processing;
    ViewState view;
    PathState paths;
    Readouts readouts;
    Notice notice;
    RendererSet render;
    std::unique_ptr<RawWindowPort> rawWindow;  // null without a window
    WindowState window;
    Panels panels;

private:
    // Moves the refused configuration file aside (see applyConfig); the
    // notice's detail: the file, `why`, and where it went.
    std::string setRefusedConfigAside(const std::string& why);
    void readModeList();
    void refreshModeSettings(const ModeInfo& current, bool playback);
    // stopCapture; with `keepPictures` the last pictures stay on screen (the
    // end of a recording).
    SnapshotOnStop stopStreaming(bool keepPictures);
    // Stopped pictures: the renderers and the RAW window cleared, the
    // point-cloud view drawn empty.
    void clearPictures();
    // The notice after saving into the snapshot directory with `result`
    // (a saver's result): `finished`, the directory or the space missing,
    // or `failed`; `detail` under the first and the last.
    void showSaveNotice(int result, const char* finished, const char* failed, std::string_view detail = {});
    // The notice line for a snapshot that a stop discarded (empty otherwise).
    std::string snapshotDiscardedText(SnapshotOnStop snapshot) const;
    // GLFW window size and Dear ImGui font scale of the layout (with a window).
    void applyWindowSize();
};

}  // namespace qor::viewer
