// The viewer application: owns every piece of the viewer's state, both
// pipelines, the renderers and the window, and implements what the controls
// and pipeline events do.
//
// Everything here runs on the main thread. The logic members (device
// sessions, capture, events, notices, mode refresh) need no window, so tests
// drive them directly; the draw* members only draw the state and call them.
// Panels built later are further members (or free functions taking the
// application) that read and edit the public state groups below.
#pragma once

#include "app/device_control_state.h"
#include "app/panel_state.h"
#include "app/raw_window_port.h"
#include "app/renderer_set.h"
#include "app/viewer_state.h"

#include <sorrel/playback.h>
#include <sorrel/stage_command.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qor {
class DrawImage;
}

namespace qor::viewer {

struct DeviceControlLayout;

// Creates a pipeline: `param` is null for CameraType::Usb and a
// PlayBack::ConfigParam* for Playback; a non-zero `result` means unusable.
using PipelineFactory =
    std::function<std::unique_ptr<DevicePipeline>(CameraType type, const void* param, Result& result)>;

// What stopping the capture did to snapshot mode: a finished snapshot is
// kept with its pictures until it is saved or left; a collection cut short
// is discarded.
enum class SnapshotOnStop { None, Kept, Discarded };

// Exit status of a run that could not open its window or save its settings.
inline constexpr int kExitFailure = 1;

// The factory of the program: PlFwPipeline over the SDK.
PipelineFactory sdkPipelineFactory();

class ViewerApp {
public:
    explicit ViewerApp(PipelineFactory factory = sdkPipelineFactory());
    ~ViewerApp();
    ViewerApp(const ViewerApp&) = delete;
    ViewerApp& operator=(const ViewerApp&) = delete;

    // --- start-up and shutdown ---------------------------------------------
    // Loads "ViewerConfig.json" of the working directory into the state; a
    // failed load shows "Viewer configuration is not exist". A file that is
    // there but refused (not JSON, another version, unreadable) is moved
    // aside first, and the notice says why and where it went.
    void applyConfig();
    // Writes the state to "ViewerConfig.json"; false, logged with the path
    // and the reason, and a notice on failure.
    bool saveConfig();
    // Creates both pipelines with their four stages and lists the devices.
    bool init_device();
    // Destroys both pipelines (shutting them down); the state stays.
    void releaseDevices();

    // --- devices -------------------------------------------------------------
    void reloadDevice();
    // The "Target Device" combo picked line `line`: opens that target.
    // Line 0 opens nothing. False when the device could not be opened.
    bool selectTarget(std::uint16_t line);
    // The "Reload" button.
    void reloadPressed();
    bool openDevice();
    void closeDevice();
    // Opens the recording in `dir` with the playback device and starts
    // playing it (the program's command line). False, with a notice, when
    // it cannot.
    bool playRecording(const std::filesystem::path& dir);
    // The recording given on the command line: played when `dir` can be one.
    // Otherwise it is refused with a notice naming it and why, the saved
    // playback directory stays, and the playback device is opened so that
    // the user can pick another. False when it does not play.
    bool openCommandLineRecording(const std::filesystem::path& dir);

    // --- capture and events --------------------------------------------------
    // Leaves a snapshot still held from before the last stop first.
    void startCapture();
    // Stops streaming. A finished snapshot is kept (see SnapshotOnStop).
    SnapshotOnStop stopCapture();
    // Takes at most one event of the current pipeline; true when it was a frame.
    bool updateCapture();
    void updatePlayInfo(bool withTime);

    // --- device information and views ---------------------------------------
    void readDeviceInfo();
    void updateModeInfo();
    void updateImgKind();
    void applyViewImage();
    const ModeInfo* currentMode() const;

    // --- settings pushed to the stages and renderers -------------------------
    void setDepthColorRange(RangeU16 range);
    void sendOriginTransform();
    void exitSnapshot();
    void setRecordStatus(RecordStatus status);
    // Stops a running recording (record stage event 1); the status becomes Stopped.
    void stopRecord();
    // Size mode and panel visibility: recomputes the layout and tells the
    // renderers, the RAW window and (with a window) GLFW.
    void updateLayout();

    // --- properties of the current device ------------------------------------
    bool getDeviceProperty(std::uint16_t id, void* value);
    bool setDeviceProperty(std::uint16_t id, const void* value);
    // A user event to one viewer stage of the current pipeline, as a typed
    // command of that stage's class (<sorrel/stage_command.h>).
    template <StageCommand C>
    Result notifyStage(StageSlot stage, C command) {
        DevicePipeline* pl = currentPipeline();
        return pl != nullptr ? notify(*pl, currentIds()[stage], command) : InvalidState;
    }
    DevicePipeline* currentPipeline();
    const StageIds& currentIds() const;

    // --- notices ---------------------------------------------------------------
    // `detail` (optional) goes under the specified text: the path and the
    // reason a case needs.
    void showNotice(NoticeKind kind, std::string_view text, std::string_view detail = {});

    // --- the window (see app_window.cpp, panels.cpp) -------------------------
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
    // NewFrame and Render).
    void drawWindows();
    void drawControlWindow();
    void drawTargetDevice();
    void drawDeviceControl();
    void drawImageWindows();
    void drawStatusWindow();
    void drawCursorWindow();
    void drawOtherWindow();
    void drawNotice();
    // Uploads renderer `renderer`'s picture into image window `slot`'s texture
    // and shows it.
    void drawImage(std::size_t slot, DrawImage& renderer);
    // The point-cloud view in image window `slot`.
    void drawPointCloud(std::size_t slot);
    // The content of "Cursor position value".
    void drawCursorMonitor();

    // --- "Device Control": the camera and playback sections ------------------
    // (panel_device_*.cpp draw; camera_controls.cpp, playback_controls.cpp
    // and recording.cpp hold what the controls do.)
    void drawDevCtrlCam();
    void drawDevCtrlPlay();
    // The 22-row information table of the open device.
    void drawInformation();
    // A directory field: the "Directory" button (opening the shared browser
    // at `field`) and the read-only path. The directory the browser chose
    // for `owner`, once, when it fits the field.
    std::optional<std::filesystem::path> drawDirectoryField(const char* label, const std::filesystem::path& field,
                                                         BrowseOwner owner, bool disabled);
    // Camera: what each control does; refusals show a notice.
    void selectMode(std::size_t line);
    void changeLightTimes(std::uint32_t value);
    void changeAutoExposure(bool on);
    void changeAEInterval(std::uint8_t value);
    void applyThresholds();            // "Set" of "Threshold"
    void selectTriggerType(std::uint16_t line);
    void applyTriggerOffset();         // "Set" of the trigger offset
    void applyIntSupp();               // "Set" of "Interference Suppression"
    void editRecordLength();           // the length field lost focus after an edit
    // Record stage event 0 with the record directory, the length field and
    // the packing at the current mode's rate.
    void startRecord();
    // Playback: what each control does.
    void choosePlayTarget(const std::filesystem::path& dir);  // the browser chose `dir`
    void startPlayback();              // "Start Capture"
    void pausePlay();                  // "Pause" (pauses or resumes)
    void changePlaySpeed(bool faster); // "Fast Play" / "Slow Play"
    void jumpBy(bool forward);         // "Jump Forward" / "Jump Backward" by the jump time
    void editJumpEntry();              // a jump entry field lost focus after an edit
    void jumpToEntry();                // "Jump" to hours : minutes : seconds
    void seekProgress(int percent);    // the progress slider moved to `percent`

    // --- processing, view and snapshot panels, "Other" (panel_*.cpp) -------
    // The sections of the control window below "Device Control", once per
    // frame; they draw the state and call the operations below.
    void drawFilterPanel();
    void drawPostProcess();
    void drawViewSetting();
    void drawSnapShotLbl();
    // What their controls do. Stage events go out only while a device is
    // open; openDevice pushes what was changed before.
    void setFilterEnable(PostFilter filter, bool enable);
    void setFilterKsize(PostFilter filter, std::uint8_t ksize);  // 3 or 5
    void setFlyingPixelThreshold(int threshold);                 // clamped to 0-8000
    void setDistortionEnable(bool enable);
    void setPcdCoord(int coord);                                 // 0 camera, 1 world origin
    void setOriginOffset(std::size_t axis, int mm);              // clamped to int16
    void setRotation(std::size_t axis, float radians);           // clamped to +-pi
    void setDepthColorMin(int mm);                               // within its control's bounds
    void setDepthColorMax(int mm);
    void setGrayTone(float gain, float gamma);                   // 0.1-50.0, 0.1-5.0
    void selectViewImage(std::uint16_t index);
    void setAuxLines(bool enable);
    void setGridInterval(int mm);                                // 100-10000
    // Grayscale(IR) points need an IR plane (not DepthOnly, not RawOnly).
    bool pointColorIrAllowed() const;
    void setPointColor(int color);                               // 0 depth, 1 Grayscale(IR)
    void selectViewPoint(int preset);                            // PcdViewType
    void setInterleave(bool enable, int distanceMm, std::uint8_t step);
    void setSizeMode(SizeMode mode);                             // ignored while size-locked
    // The RAW window was closed by the user and the mode has RAW planes.
    bool rawWindowShowable() const;
    void showRawWindow();
    void takeSnapshot();
    // Exports the finished snapshot; the SnapshotSaver result (0 saved).
    int saveSnapshot();
    // "Reload" and "Hide"/"Show" of the "Other" window.
    void reloadConfig();
    void toggleControlPanel();

    // --- state -------------------------------------------------------------------
    WindowState window;
    DeviceState device;
    StatusState status;
    ModeState mode;
    ProcessingState processing;
    ViewState view;
    PathState paths;
    ControlLocks locks;
    Notice notice;
    DeviceControlState control;
    RendererSet render;
    std::unique_ptr<RawWindowPort> rawWindow;  // null without a window
    PanelState panel;

private:
    // Moves the refused configuration file aside (see applyConfig); the
    // notice's detail: the file, `why`, and where it went.
    std::string setRefusedConfigAside(const std::string& why);
    bool addStages(DevicePipeline& pipeline, StageIds& ids);
    void readStageLocks();
    void readModeList();
    void pushStageSettings();
    void rebuildColorBar();
    // Stopped pictures: the renderers and the RAW window cleared, the
    // point-cloud view drawn empty.
    void clearPictures();
    // The notice line for a snapshot that a stop discarded (empty otherwise).
    std::string snapshotDiscardedText(SnapshotOnStop snapshot) const;
    // The RAW window over DisplayRaw (needs GLFW).
    std::unique_ptr<RawWindowPort> makeRawWindow();
    void makeMainContextCurrent();
    // The directory and file browsers draw themselves.
    void drawDialogs();
    void refreshModeSettings(const ModeInfo& current, bool playback);
    // GLFW window size and Dear ImGui font scale of the layout (with a window).
    void applyWindowSize();
    // Pieces of the "Device Control" sections.
    bool drawControlNode(const char* label);
    void drawCaptureButton(bool running);
    void drawLightTimes(const DeviceControlLayout& m);
    void drawRecord(const DeviceControlLayout& m);
    void drawPlayControls(const DeviceControlLayout& m);

    // notifyStage while a device is open; nothing otherwise. Results are not
    // checked: the stages log their own errors.
    template <StageCommand C>
    void notifyOpenStage(StageSlot stage, C command) {
        if (device.opened) {
            notifyStage(stage, command);
        }
    }
    // After a colour-table change while paused: the held samples coloured again.
    void recolorPaused(bool depthTable);


    PipelineFactory factory;
    PlayBack::ConfigParam playbackParam;  // kept for the playback pipeline's lifetime
};

}  // namespace qor::viewer
