// The viewer's settings and readouts, grouped by concern: what the device
// told about itself and its mode, the processing and view settings, the
// paths, the texts of the status row and the main window. ViewerApp owns
// one of each; the panels draw them and edit the settings. What the viewer
// is doing (device, capture, record and snapshot status) is AppState's.
#pragma once

#include "app/browse_directory.h"
#include "app/device_info.h"
#include "app/frame_change.h"
#include "app/idle_pacing.h"
#include "app/layout.h"
#include "app/play_info.h"
#include "app/view_kinds.h"
#include "dialog/file_browser.h"
#include "persist/disk_space.h"
#include "render/image_texture.h"
#include "render/pcd_view.h"

#include <smoothing/smoothing_params.h>
#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct GLFWwindow;

namespace qor::viewer {

// The main window and the geometry of its fixed windows.
struct WindowState {
    bool running = false;         // the window exists; the main loop runs while set
    GLFWwindow* window = nullptr;
    std::array<unsigned, 3> textures{};  // image windows 0 and 1, the colour bar
    std::array<ImageTexture, 2> imageTextures{};  // what textures 0 and 1 hold
    SizeMode sizeMode = SizeMode::Default;
    // Time the last main-loop iteration took before pacing (events, drawing,
    // uploads, swap), for measurements.
    std::chrono::nanoseconds lastIterationWork{0};
    IdlePacing pacing;            // whether the loop may wait for events
    FrameChange frameChange;      // whether a frame must be drawn
    std::uint64_t framesDrawn = 0;  // frames drawn and presented (for measurements)
    Layout layout = computeLayout(SizeMode::Default, false);
    // The browsers the panels share: directories (record, playback,
    // snapshot) and files.
    FileBrowser directoryBrowser{BrowserKind::Directory};
    FileBrowser fileBrowser{BrowserKind::File};
    BrowseOwner directoryOwner = BrowseOwner::None;  // the field the directory browser answers
    bool pictureRequested = false;  // "Save Picture": the next drawn frame is read back and saved
    std::vector<std::string> dropped;  // paths dropped onto the window, UTF-8, not yet opened
};

// Everything read from the device about itself and its current mode (the
// current mode's position in `modes` is AppState's).
struct ModeState {
    InfoRows infoRows;
    std::vector<ModeInfo> modes;
    std::vector<std::string> modeNames;   // "id : description"
    std::uint16_t outputKindIndex = 0;    // position of CMD_IMG_KINDS in the current mode's img_kinds
    std::uint8_t configuredMode = 0;      // camera mode to select on open (configuration)

    LightTimesInfo lightTimes{0, 100, 50};
    std::uint32_t lightTimesShown = 50;
    bool autoExposure = false;
    AEIntervalInfo aeInterval{0, 255, 4};
    SignalThresholdInfo rawSatThreshold{0, 4095, 3500};
    SignalThresholdInfo irDarkThreshold{0, 4095, 0};
    ExtTriggerType triggerType = Standalone;
    float triggerOffset = 0.0f;  // microseconds
    IntSuppInfo intSupp{0, {0, 255, 0}, {0, 255, 31}, {0, 255, 65}, {0, 7, 4}};
    std::uint16_t fovHorz = 0;   // 0.01 degree

    std::uint8_t jumpTime = 10;       // seconds
    std::uint32_t jumpFrames = 0;     // jumpTime at the mode's rate

    // The mode at `index` (AppState::mode().index); null when unset or
    // beyond the list.
    const ModeInfo* at(std::optional<std::size_t> index) const {
        return index && *index < modes.size() ? &modes[*index] : nullptr;
    }
};

// Post-filter and lens-conversion settings that are pushed to the stages.
struct ProcessingState {
    bool medianEnable = false;
    bool bilateralEnable = false;
    bool flyingPixelEnable = false;
    SmoothingParams smoothing;

    bool distortionEnable = false;
    int pcdCoord = 0;                         // 0 camera origin, 1 world origin
    std::array<std::int32_t, 3> offset{};     // world origin offset, mm
    std::array<float, 3> rotation{};          // radians
    int pointColor = 0;                       // 0 depth, 1 Grayscale(IR)
};

// What the image windows show and how depth and grey are coloured.
struct ViewState {
    std::vector<std::string> viewLines{"None"};
    std::vector<int> viewKinds;
    std::uint16_t viewIndex = 0;
    ImageWindows windows;                     // kinds and texture formats of windows 0, 1
    ImageFormats deviceFormats{};             // CMD_IMG_FORMAT
    PrimaryImage primary = PrimaryImage::Depth;
    std::array<Vec2, 2> imageOrigin{};        // screen position of each window's image

    RangeU16 modeRange{0, 65534};             // mm
    // What the configuration remembers: the colour range the user chose
    // last (mm; both 0: the mode's own) and the "View Image" kind (-1: the
    // first). A mode refresh shows the mode's range and first view, except
    // the first one after the configuration was loaded (the pending flags).
    RangeU16 savedRange{0, 0};
    int savedViewKind = -1;
    bool savedRangePending = false;
    bool savedViewPending = false;
    int colorMin = 0;
    int colorMax = 65534;
    std::array<int, 2> minBounds{0, 65526};   // {low, high} of the minimum control
    std::array<int, 2> maxBounds{8, 65534};   // {low, high} of the maximum control
    std::vector<std::uint32_t> colorBar;      // RGBA, (300*s - 33) x 20*s
    std::uint64_t colorBarVersion = 0;        // counts the bar's rebuilds (the panel uploads it then)

    float gain = 1.0f;
    float gamma = 1.0f;
    bool legend = true;                       // "Legend": the colour scale over the depth image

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

// Width and height in pixels of the colour bar at `scale`: it spans the
// control panel's widgets, hidden or not.
inline std::array<int, 2> colorBarSize(int scale) { return {300 * scale - 33, 20 * scale}; }

// Directories and recording options from the configuration.
struct PathState {
    std::filesystem::path record;
    std::uint8_t recordPacking = 60;  // seconds per recording file
    std::filesystem::path playback;
    std::filesystem::path snapshot;
    SpaceQuery snapshotSpace = &statvfsSpace;  // free space of the snapshot's volume
    // The configuration file was refused at load and could not be moved
    // aside: saving would overwrite the user's file, so it is not saved.
    bool configHeld = false;
};

// The texts the status row and the playback controls show.
struct Readouts {
    std::string receiveRate = "-------";  // rate of the frames arriving, "%4u.%02u"
    std::string playingRate = "-------";  // playback rate reported by the device
    PlayTimeView playTime;
    // The play time of the frame shown (current: its number from 1, 0 while
    // none is shown; total: the recording's frames).
    PlayBack::PlayTime shownFrame{};
};

}  // namespace qor::viewer
