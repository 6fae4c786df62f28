// The real HALDEN_ToF_Viewer with --emulated-camera in a virtual X server,
// used with the mouse and keyboard as a person would: open the emulated
// camera (in the configured mode 2), change its mode to 0, set its light
// times, start capturing, record 8 s and stop; then open the recording in
// the playback device, play, pause, jump, take a 16-frame snapshot and save
// it as CSV. The recording on disk holds the 8 s of the chosen mode with
// the chosen light times, frame by frame as the camera streamed them, the
// snapshot its CSV tables, and the notices on the way are the expected ones.
//
// Control window at Default size with the camera open (every other node
// closed): "Control" at y 100-117 with "Start Capture" / "Stop Capture" at
// y 118-136, "Motion Mode" at y 140-157; with "Motion Mode" open its lines
// at y 156-171 and 172-187, "Light Times" at y 206-222 and "Record" at
// y 276-293; with "Light Times" open its slider at y 263-281 (x 29-295);
// with "Record" open the length field "(sec)" at y 316-334 (x 116-216) and
// "Start Record" at y 340-358.
#include "viewer_screen.h"

#include "../persist/temp_dir.h"

#include "persist/viewer_config.h"

#include <sorrel/camera.h>
#include <sorrel/playback.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>

namespace qor::viewer::test {
namespace {

using namespace std::chrono_literals;

// Mode 0 of the emulated camera: 640 x 480 at 30.00 frames per second,
// light times 100-2000 (800 at first); recorded for 8 s, so that playing it
// back leaves time to pause, jump and snapshot. The viewer opens the camera
// in mode 2 (320 x 240, fixed light times), the configured one.
constexpr std::uint8_t kConfiguredMode = 2;
constexpr std::uint8_t kMode = 0;
constexpr std::uint32_t kLightTimes = 1500;
constexpr int kRecordSeconds = 8;
constexpr std::uint32_t kRecordFrames = 240;
// An empty part of the control panel while a modal notice is open (the
// window's background, 0x0e0e0e otherwise).
constexpr std::uint32_t kDimmedBackground = 0x505050;
// Widths in pixels of the notices met on the way (7 pixels a character):
// "Record is finished", "Saving snapshot is finished", "Reached End of
// record file".
constexpr int kRecordFinishedSpan = 172;
constexpr int kSnapshotSavedSpan = 244;
constexpr int kEndOfRecordSpan = 236;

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

// The only directory under `root` whose name starts with `prefix`
// ("Rec_<date>_<time>", "Snapshot_<date>_<time>").
std::filesystem::path onlyEntry(const std::filesystem::path& root, const std::string& prefix) {
    std::filesystem::path found;
    int count = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root, ec)) {
        if (e.is_directory() && e.path().filename().string().rfind(prefix, 0) == 0) {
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
    config.camera_mode = kConfiguredMode;
    // Frames then reach the recorder as the camera sent them (the flying-pixel
    // filter and distortion correction are on by default).
    config.fly_enable = false;
    config.distortion = false;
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

    // Where the grab (0x3d85e0, 10 pixels wide) of a slider spanning x 29-295
    // stands on row `y`: the mean x of its pixels, 0 when none shows.
    auto grabCentre = [&](int y) {
        constexpr std::uint32_t kGrab = 0xFFE0853D;  // RGBA bytes 3d 85 e0 ff
        return area(x.screenshot(0, 0, 296, y + 1), kGrab, PixelRect{29, y, 296, y + 1}, 0).meanX;
    };
    auto grabAt = [](double share) { return 29 + 5 + share * (267 - 10); };

    // "Motion Mode", then its first line: mode 0.
    ASSERT_TRUE(x.click(60, 148));
    ASSERT_TRUE(x.click(60, 164));
    // "Light Times" (enabled in mode 0), then its slider: a Ctrl+click makes
    // it a text field, which takes 1500. Its grab (row 272) then stands at
    // 1400 / 1900 of the slider's travel. The node is closed again.
    const double lightTimesGrab = grabAt((kLightTimes - 100.0) / 1900.0);
    ASSERT_TRUE(step(60, 214, [&] { return grabCentre(272) > 0; }));
    ASSERT_TRUE(x.xdotool({"keydown", "ctrl"}).ok);
    ASSERT_TRUE(x.click(160, 272));
    ASSERT_TRUE(x.xdotool({"keyup", "ctrl"}).ok);
    ASSERT_TRUE(x.key("ctrl+a"));
    ASSERT_TRUE(x.type(std::to_string(kLightTimes)));
    ASSERT_TRUE(x.key("Return"));
    EXPECT_TRUE(waitFor([&] { return std::abs(grabCentre(272) - lightTimesGrab) <= 4; }, 15s)) << grabCentre(272);
    ASSERT_TRUE(step(60, 214, [&] { return grabCentre(272) == 0; }));
    // "Record", then the length (selected and typed over), the edit ending
    // with a click on the panel's empty part.
    ASSERT_TRUE(x.click(60, 284));
    ASSERT_TRUE(x.click(166, 325));
    ASSERT_TRUE(x.key("ctrl+a"));
    ASSERT_TRUE(x.type(std::to_string(kRecordSeconds)));
    ASSERT_TRUE(x.click(150, 590));

    // Notices are modal: the rest of the screen dims. The notice's width
    // (its title bar, 0x294a7a, on row 275) follows the length of its text;
    // "Close" is at (760, 318) for each notice here.
    auto dimmedAt = [&](int px, int py) { return x.screenshot(px, py, 1, 1).at(px, py) == kDimmedBackground; };
    auto noticeSpan = [&] {
        const Screenshot shot = x.screenshot(300, 275, 1312, 1);
        int first = -1, last = -1;
        for (int px = 300; px < 1612; ++px) {
            if (shot.at(px, 275) == 0x294a7a) {
                first = first < 0 ? px : first;
                last = px;
            }
        }
        return first < 0 ? 0 : last - first + 1;
    };
    auto closeNotice = [&](int expectedSpan) {
        const bool shown = waitFor([&] { return dimmedAt(150, 590); }, 60s);
        const int span = noticeSpan();
        const bool closed = step(760, 318, [&] { return !dimmedAt(150, 590); });
        return shown && closed && std::abs(span - expectedSpan) <= 3 ? ::testing::AssertionSuccess()
                                                                    : ::testing::AssertionFailure() << span;
    };

    ASSERT_TRUE(step(60, 127, streaming));
    ASSERT_TRUE(x.click(60, 349));  // "Start Record"
    std::filesystem::path recording;
    RecordingView view;
    EXPECT_TRUE(waitFor(
        [&] {
            recording = onlyEntry(records, "Rec_");
            view = recording.empty() ? RecordingView{} : readRecording(recording);
            return view.readable && view.frames >= kRecordFrames;
        },
        60s))
        << recording << " " << view.frames;
    // The recorder's end shows the notice "Record is finished" (a modal
    // window: the rest of the screen dims).
    EXPECT_TRUE(closeNotice(kRecordFinishedSpan));
    ASSERT_TRUE(step(60, 127, stopped)); // "Stop Capture"

    // The camera is closed ("Close Device" at (93, 63)), then the combo's
    // third line opens the playback device ("Mode information is empty" is
    // reported until it has a recording).
    auto closed = [&] { return statusWidth() > 35 && statusWidth() <= 42; };
    ASSERT_TRUE(step(93, 63, closed));
    ASSERT_TRUE(x.click(150, 40));
    ASSERT_TRUE(step(60, 92, stopped));
    // Target Path "Directory": the directory browser at (456, 75), its path
    // field at y 98-116, "Select" at (488, 507). The recording is typed in.
    ASSERT_TRUE(step(40, 127, [&] { return dimmedAt(150, 590); }));
    ASSERT_TRUE(x.click(800, 107));
    ASSERT_TRUE(x.key("ctrl+a"));
    ASSERT_TRUE(x.type(recording.string()));
    ASSERT_TRUE(x.key("Return"));
    ASSERT_TRUE(step(488, 507, [&] { return !dimmedAt(150, 590); }));

    // "Snapshot Setting" (y 435 below the open Device Control), its
    // "Snapshot" node and the frame count combo: "16".
    ASSERT_TRUE(x.click(80, 435));
    ASSERT_TRUE(x.click(60, 454));
    ASSERT_TRUE(x.click(224, 474));
    ASSERT_TRUE(x.click(200, 512));
    // Its "Save Snapshot" node: "Directory" (the browser starts in the
    // working directory: "Select") and "CSV".
    ASSERT_TRUE(x.click(71, 517));
    ASSERT_TRUE(step(68, 537, [&] { return dimmedAt(150, 590); }));
    ASSERT_TRUE(step(488, 507, [&] { return !dimmedAt(150, 590); }));
    ASSERT_TRUE(x.click(111, 577));

    // Play, pause, jump to 0:0:3 while paused, play on at a quarter speed
    // (two "Slow Play"), which leaves 20 s to take and save the snapshot
    // before the recording ends. The progress slider (its grab on row 252)
    // shows the jump: 3 s of 8.
    const double jumpedGrab = grabAt(3.0 / kRecordSeconds);
    auto paused = [&] { return statusWidth() > 28 && statusWidth() <= 35; };      // "Pause"
    auto slow = [&] { return statusWidth() > 21 && statusWidth() <= 28; };        // "Slow"
    ASSERT_TRUE(step(60, 167, streaming));  // "Start Capture"
    ASSERT_TRUE(step(230, 167, paused));    // "Pause"
    ASSERT_TRUE(x.click(174, 235));         // the seconds of the jump entry
    ASSERT_TRUE(x.key("ctrl+a"));
    ASSERT_TRUE(x.type("3"));
    EXPECT_TRUE(step(260, 235, [&] { return std::abs(grabCentre(252) - jumpedGrab) <= 4; }))  // "Jump"
        << grabCentre(252);
    ASSERT_TRUE(step(230, 167, streaming));  // "Pause" again: playing on
    ASSERT_TRUE(step(93, 190, slow));        // "Slow Play"
    ASSERT_TRUE(x.click(93, 190));

    // "Take Snapshot": the status shows "Snapshot" once it started.
    auto snapshotting = [&] {
        const int w = statusTextWidth(x.screenshot(0, 0, 1612, 600), 2);
        return w > 49 && w <= 56;
    };
    ASSERT_TRUE(step(93, 497, snapshotting));
    // Device Control closed: "Save Snapshot" at (93, 344).
    ASSERT_TRUE(x.click(80, 86));
    ASSERT_TRUE(x.click(93, 344));
    EXPECT_TRUE(closeNotice(kSnapshotSavedSpan));
    EXPECT_TRUE(closeNotice(kEndOfRecordSpan));
    EXPECT_TRUE(waitFor(stopped, 30s));

    const unsigned long win = x.findWindow("HALDEN ToF Viewer");
    ASSERT_NE(win, 0u);
    ASSERT_TRUE(x.closeWindow(win));
    EXPECT_EQ(viewer->wait(60s), 0);
    const std::vector<std::string> reported = unexpectedLines(readAll(temp / "stderr.txt"));
    EXPECT_THAT(reported, ::testing::Each(::testing::HasSubstr("Mode information is empty")));

    // 8 s of mode 0 in one file (the packing is 60 s), as the playback
    // device reads it.
    ASSERT_FALSE(recording.empty());
    view = readRecording(recording);
    EXPECT_TRUE(view.readable);
    EXPECT_EQ(view.frames, kRecordFrames);
    EXPECT_EQ(view.mode, kMode);
    EXPECT_TRUE(std::filesystem::is_regular_file(recording / "RecInfo.json"));
    EXPECT_TRUE(std::filesystem::is_regular_file(recording / "RecImage_00000000.raw"));
    EXPECT_FALSE(std::filesystem::exists(recording / "RecImage_00000001.raw"));
    // Frame by frame, what the emulated camera streamed, taken with the
    // light times set.
    Child check({EMULATED_RECORDING_CHECK, recording.string(), std::to_string(kMode), std::to_string(kRecordFrames),
                 std::to_string(kLightTimes)},
                temp.path(), {}, temp / "check.txt");
    EXPECT_EQ(check.wait(120s), 0) << readAll(temp / "check.txt");

    // The 16-frame snapshot, saved as CSV in the working directory: the
    // mean and deviation of both images, each a 640 x 480 table of mode 0
    // (one line per row, a comma after every value), the point cloud and
    // the description.
    const std::filesystem::path snapshot = onlyEntry(temp.path(), "Snapshot_");
    ASSERT_FALSE(snapshot.empty());
    for (const char* name : {"DepthImg.csv", "DepthStd.csv", "IrImg.csv", "IrStd.csv"}) {
        const std::string text = readAll(snapshot / name);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 480) << name;
        EXPECT_EQ(std::count(text.begin(), text.end(), ','), 640 * 480) << name;
    }
    std::error_code ec;
    EXPECT_GT(std::filesystem::file_size(snapshot / "PointCloud.ply", ec), 0u);
    EXPECT_TRUE(std::regex_search(readAll(snapshot / "SnapshotInfo.json"),
                                  std::regex(R"("frame_count"\s*:\s*"?16\b)")));
}

}  // namespace
}  // namespace qor::viewer::test
