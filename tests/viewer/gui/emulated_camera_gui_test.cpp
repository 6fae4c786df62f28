// The real HALDEN_ToF_Viewer with --emulated-camera in a virtual X server,
// used with the mouse and keyboard as a person would: open the emulated
// camera, change its mode, start capturing, record 2 s and stop; the
// recording on disk then holds the 2 s of the chosen mode.
//
// Control window at Default size with the camera open (every other node
// closed): "Control" at y 100-117 with "Start Capture" / "Stop Capture" at
// y 118-136, "Motion Mode" at y 140-157; with "Motion Mode" open its lines
// at y 156-171 and 172-187 and "Record" at y 276-293; with "Record" open
// the length field "(sec)" at y 316-334 (x 116-216) and "Start Record" at
// y 340-358.
#include "viewer_screen.h"

#include "../persist/temp_dir.h"

#include "persist/viewer_config.h"

#include <sorrel/camera.h>
#include <sorrel/playback.h>

#include <gtest/gtest.h>

#include <functional>

namespace qor::viewer::test {
namespace {

using namespace std::chrono_literals;

// Mode 2 of the emulated camera: 60.00 frames per second.
constexpr std::uint8_t kMode = 2;
constexpr std::uint32_t kFramesIn2s = 120;
// An empty part of the control panel while a modal notice is open (the
// window's background, 0x0e0e0e otherwise).
constexpr std::uint32_t kDimmedBackground = 0x505050;

// The frames a recording holds and its mode, read through the public
// playback device; nothing while it cannot be read (still being written).
struct RecordingView {
    bool readable = false;
    std::uint32_t frames = 0;
    std::uint8_t mode = 0;
};

RecordingView readRecording(const std::filesystem::path& dir) {
    RecordingView v;
    const PlayBack::ConfigParam cfg{dir};
    Result r = Failed;
    Camera cam(CameraType::Playback, &cfg, r);
    if (r != Success || cam.openDevice(0) != Success) {
        return v;
    }
    PlayBack::PlayTime time;
    v.readable = cam.getProperty(CMD_PLAY_TIME, &time) == Success && cam.getProperty(CMD_MODE, &v.mode) == Success;
    v.frames = time.total;
    return v;
}

// The only recording directory ("Rec_<date>_<time>") under `root`.
std::filesystem::path onlyRecording(const std::filesystem::path& root) {
    std::filesystem::path found;
    int count = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root, ec)) {
        if (e.is_directory() && e.path().filename().string().rfind("Rec_", 0) == 0) {
            found = e.path();
            ++count;
        }
    }
    return count == 1 ? found : std::filesystem::path{};
}

TEST(EmulatedCameraGui, OpenChangeModeCaptureAndRecord) {
    TempDir temp;
    const std::filesystem::path records = temp / "records";
    std::filesystem::create_directory(records);
    ViewerConfig config;
    config.record_target = records;
    ASSERT_EQ(saveViewerConfig(config, temp / "ViewerConfig.json"), kConfigOk);

    XSession x(1700, 700);
    ASSERT_TRUE(x.ok());
    auto viewer = startViewer(x, temp.path(), {"--emulated-camera"});
    auto statusWidth = [&] { return deviceStatusTextWidth(x.screenshot(0, 0, 1612, 600)); };
    // "Closed": the window is drawn.
    ASSERT_TRUE(waitFor([&] { return statusWidth() > 35 && statusWidth() <= 42; }, 60s));

    // A slow machine may miss a click between two frames: steps that show
    // are checked and tried once more.
    auto step = [&](int cx, int cy, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (x.click(cx, cy) && waitFor(done, 15s)) {
                return true;
            }
        }
        return false;
    };
    auto stopped = [&] { return statusWidth() > 42 && statusWidth() <= 49; };
    auto streaming = [&] { return statusWidth() > 56 && statusWidth() <= 63; };

    // The combo (y 31-49) lists "Please select target", "0 : R42K", "PlayBack".
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ASSERT_TRUE(x.click(150, 40));
        ASSERT_TRUE(x.click(60, 75));
        opened = waitFor(stopped, 15s);
    }
    ASSERT_TRUE(opened) << readAll(temp / "stderr.txt");

    // "Motion Mode", then its second line: mode 2.
    ASSERT_TRUE(x.click(60, 148));
    ASSERT_TRUE(x.click(60, 180));
    // "Record", then the length: 2 s (selected and typed over), the edit
    // ending with a click on the panel's empty part.
    ASSERT_TRUE(x.click(60, 284));
    ASSERT_TRUE(x.click(166, 325));
    ASSERT_TRUE(x.key("ctrl+a"));
    ASSERT_TRUE(x.type("2"));
    ASSERT_TRUE(x.click(150, 590));

    ASSERT_TRUE(step(60, 127, streaming));
    ASSERT_TRUE(x.click(60, 349));  // "Start Record"
    std::filesystem::path recording;
    RecordingView view;
    EXPECT_TRUE(waitFor(
        [&] {
            recording = onlyRecording(records);
            view = recording.empty() ? RecordingView{} : readRecording(recording);
            return view.readable && view.frames >= kFramesIn2s;
        },
        60s))
        << recording << " " << view.frames;
    // The recorder's end shows the notice "Record is finished" (a modal
    // window: the rest of the screen dims) with "Close" at (792, 318).
    auto dimmed = [&] { return x.screenshot(200, 500, 1, 1).at(200, 500) == kDimmedBackground; };
    EXPECT_TRUE(waitFor(dimmed, 30s));
    EXPECT_TRUE(step(792, 318, [&] { return !dimmed(); }));
    ASSERT_TRUE(step(60, 127, stopped)); // "Stop Capture"

    const unsigned long win = x.findWindow("HALDEN ToF Viewer");
    ASSERT_NE(win, 0u);
    ASSERT_TRUE(x.closeWindow(win));
    EXPECT_EQ(viewer->wait(60s), 0);
    EXPECT_EQ(unexpectedLines(readAll(temp / "stderr.txt")), std::vector<std::string>{});

    // 2 s of mode 2 in one file (the packing is 60 s), as the playback
    // device reads it.
    ASSERT_FALSE(recording.empty());
    view = readRecording(recording);
    EXPECT_TRUE(view.readable);
    EXPECT_EQ(view.frames, kFramesIn2s);
    EXPECT_EQ(view.mode, kMode);
    EXPECT_TRUE(std::filesystem::is_regular_file(recording / "RecInfo.json"));
    EXPECT_TRUE(std::filesystem::is_regular_file(recording / "RecImage_00000000.raw"));
    EXPECT_FALSE(std::filesystem::exists(recording / "RecImage_00000001.raw"));
}

}  // namespace
}  // namespace qor::viewer::test
