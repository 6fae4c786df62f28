// The viewer's state, grouped by concern. ViewerApp owns one of each; the
// panels read and edit them through the application object.
#pragma once

#include "app/browse_directory.h"
#include "app/device_info.h"
#include "app/frame_change.h"
#include "app/idle_pacing.h"
#include "app/layout.h"
#include "app/notice.h"
#include "app/play_info.h"
#include "app/status.h"
#include "app/view_kinds.h"
#include "device/device_pipeline.h"
#include "dialog/file_browser.h"
#include "render/image_texture.h"
#include "render/pcd_view.h"

#include <smoothing/smoothing_params.h>
#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct GLFWwindow;

namespace qor::viewer {

// Position of each viewer stage's id in a pipeline's StageIds.
enum StageSlot : std::size_t { kSmoothingStage = 0, kLensStage = 1, kRecordStage = 2, kDrawStage = 3 };
using StageIds = std::array<unsigned short, 4>;

// Target value of the playback device (camera devices are 0 .. 0xFFFF).
inline constexpr std::uint32_t kPlaybackTarget = 0x10000;

// The main window and the geometry of its fixed windows.
struct WindowState {
    bool running = false;         // the window exists; the main loop runs while set
    GLFWwindow* window = nullptr;
    std::array<unsigned, 3> textures{};  // image windows 0 and 1, the colour bar
    std::array<ImageTexture, 2> imageTextures{};  // what textures 0 and 1 hold
    SizeMode sizeMode = SizeMode::Default;
    bool panelHidden = false;     // "Hide Control Panel"
    bool sizeLocked = false;      // set while a device is open
    // Time the last main-loop iteration took before pacing (events, drawing,
    // uploads, swap), for measurements.
    std::chrono::nanoseconds lastIterationWork{0};
    IdlePacing pacing;            // whether the loop may wait for events
    FrameChange frameChange;      // whether a frame must be drawn
    std::uint64_t framesDrawn = 0;  // frames drawn and presented (for measurements)
    Layout layout = computeLayout(SizeMode::Default, false);
    bool targetHeaderOpenRequest = true;   // "Target Device" forced open
    bool controlHeaderOpenRequest = false; // "Device Control" forced open (a device was opened)
    // The browsers of the panels: directories (record, playback, snapshot)
    // and files.
    FileBrowser directoryBrowser{BrowserKind::Directory};
    FileBrowser fileBrowser{BrowserKind::File};
    BrowseOwner directoryOwner = BrowseOwner::None;  // the field the directory browser answers
};

// The two pipelines and the device lists.
struct DeviceState {
    std::unique_ptr<DevicePipeline> camera;    // CameraType::Usb
    std::unique_ptr<DevicePipeline> playback;  // CameraType::Playback
    StageIds cameraIds{};
    StageIds playbackIds{};
    std::vector<std::string> targetNames;      // lines of "##Target Device"
    std::vector<ConnDevice> cameraDevices;
    std::vector<ConnDevice> playbackDevices;
    std::uint16_t selection = 0;               // combo line; 0 = "Please select target"
    std::uint32_t target = 0;                  // camera list index, or kPlaybackTarget
    bool opened = false;

    bool playbackTarget() const { return target > 0xFFFF; }
};

// What the status window and the capture controls show.
struct StatusState {
    DeviceStatus device = DeviceStatus::Closed;
    RecordStatus record = RecordStatus::Stopped;
    bool recording = false;
    bool snapshotMode = false;
    bool capturing = false;       // camera: "Stop Capture" shown
    bool settingsLocked = false;  // camera settings disabled while capturing
    bool playing = false;         // playback: "Stop Capture" shown
    bool paused = false;
    std::string receiveRate = "-------";  // rate of the frames arriving, "%4u.%02u"
    std::string playingRate = "-------";  // playback rate reported by the device
    PlayTimeView playTime;
};

// Everything read from the device about itself and its current mode.
struct ModeState {
    InfoRows infoRows;
    std::vector<ModeInfo> modes;
    std::vector<std::string> modeNames;   // "id : description"
    std::uint8_t currentModeId = 0;
    std::uint8_t currentModeIndex = 0;
    std::optional<std::size_t> currentMode;  // index into modes; unset: no mode
    std::uint16_t outputKindIndex = 0;       // position of CMD_IMG_KINDS in img_kinds
    std::uint8_t configuredMode = 0;         // camera mode to select on open (configuration)

    LightTimesInfo lightTimes{0, 100, 50};
    std::uint32_t lightTimesShown = 50;
    bool noLightTimes = true;
    bool autoExposure = false;
    AEIntervalInfo aeInterval{0, 255, 4};
    SignalThresholdInfo rawSatThreshold{0, 4095, 3500};
    SignalThresholdInfo irDarkThreshold{0, 4095, 0};
    ExtTriggerType triggerType = Standalone;
    bool slave = false;
    float triggerOffset = 0.0f;  // microseconds
    IntSuppInfo intSupp{0, {0, 255, 0}, {0, 255, 31}, {0, 255, 65}, {0, 7, 4}};
    std::uint16_t fovHorz = 0;   // 0.01 degree

    std::uint8_t jumpTime = 10;       // seconds
    std::uint32_t jumpFrames = 0;     // jumpTime at the mode's rate
};

// Post-filter and lens-conversion settings that are pushed to the stages.
struct ProcessingState {
    bool medianEnable = false;
    bool bilateralEnable = false;
    bool flyingPixelEnable = false;
    bool medianLocked = false;
    bool bilateralLocked = false;
    bool flyingPixelLocked = false;
    SmoothingParams smoothing;

    bool distortionEnable = false;
    bool distortionLocked = false;
    int pcdCoord = 0;                         // 0 camera origin, 1 world origin
    std::array<std::int32_t, 3> offset{};     // world origin offset, mm
    std::array<float, 3> rotation{};          // radians
    int pointColor = 0;                       // 0 depth, 1 Grayscale(IR)
};

// What the image windows show and how depth and grey are coloured.
struct ViewState {
    int outputKind = -1;                      // ImgOutKind of the current mode; -1 none
    std::vector<std::string> viewLines{"None"};
    std::vector<int> viewKinds;
    std::uint16_t viewIndex = 0;
    ImageWindows windows;                     // kinds and texture formats of windows 0, 1
    ImageFormats deviceFormats{};             // CMD_IMG_FORMAT
    PrimaryImage primary = PrimaryImage::Depth;
    std::array<Vec2, 2> imageOrigin{};        // screen position of each window's image

    RangeU16 modeRange{0, 65534};             // mm
    int colorMin = 0;
    int colorMax = 65534;
    std::array<int, 2> minBounds{0, 65526};   // {low, high} of the minimum control
    std::array<int, 2> maxBounds{8, 65534};   // {low, high} of the maximum control
    std::vector<std::uint32_t> colorBar;      // RGBA, (300*s - 33) x 20*s

    float gain = 1.0f;
    float gamma = 1.0f;

    bool auxLines = true;
    int auxStyle = 0;                         // 0 rays, 1 grid, 2 grid (wide field of view)
    int gridInterval = 1000;                  // mm
    bool interleave = true;
    int interleaveDistance = 0;               // mm
    std::uint8_t interleaveStep = 2;
    int viewPreset = 0;                       // point-cloud view: 0 Top, 1 Front, 2 Left, 3 Right
    bool pcdForceRedraw = false;              // redraw an empty point-cloud view next frame
    PcdViewState pcdView;                     // mouse state, lines and points of the view
};

// Directories and recording options from the configuration.
struct PathState {
    std::filesystem::path record;
    std::uint8_t recordPacking = 60;  // seconds per recording file
    std::filesystem::path playback;
    std::filesystem::path snapshot;
    // The configuration file was refused at load and could not be moved
    // aside: saving would overwrite the user's file, so it is not saved.
    bool configHeld = false;
};

}  // namespace qor::viewer
