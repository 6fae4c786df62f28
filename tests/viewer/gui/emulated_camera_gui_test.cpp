// The real HALDEN_ToF_Viewer with --emulated-camera in a virtual X server,
// used with the mouse and keyboard as a person would, its controls found
// by name: open the emulated camera (in the configured mode 2), change its
// mode to 0, set its light times, start capturing, record 8 s and stop;
// then open the recording in the playback device, play, pause, jump, play
// on slowly, take a 16-frame snapshot, let the recording end and save the
// snapshot it keeps as CSV. The recording on disk holds the 8 s of the
// chosen mode with the chosen light times, frame by frame as the camera
// streamed them, the snapshot its CSV tables, and the notices on the way
// are the expected ones.
//
// Every step waits for what it should lead to (a status, a value, an item
// appearing), not for a time, so that a busy machine only makes it slower.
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
    Widgets w(temp.path());
    const auto status = [&](const char* text) {
        return [&w, text] { return w.value("Status/Device Status") == text; };
    };
    const auto shows = [&w](const char* path, const std::string& value) {
        return [&w, path, value] { return w.value(path) == value; };
    };
    const auto drawn = [&w](const char* path) {
        return [&w, path] {
            w.read();
            return w.find(path) != nullptr;
        };
    };
    const auto gone = [&w](const char* path) {
        return [&w, path] {
            return w.read() && w.find(path) == nullptr;
        };
    };
    // Clicks a field and types `text` over what it holds, ending with Enter.
    const auto typeInto = [&](const char* path, const std::string& text) {
        return clickNamed(x, w, path) && x.key("ctrl+a") && x.type(text) && x.key("Return");
    };
    // A notice saying `message` shows, and its "Close" closes it.
    const auto closeNotice = [&](const char* title, const char* message) -> ::testing::AssertionResult {
        const std::string close = std::string(title) + "/Close";
        const std::string text = std::string(title) + "/Message";
        if (!waitFor(shows(text.c_str(), message), 120s)) {
            return ::testing::AssertionFailure() << "no notice \"" << message << "\", shown: \""
                                                 << w.value(text.c_str()) << '"';
        }
        if (!clickNamed(x, w, close, gone(close.c_str()))) {
            return ::testing::AssertionFailure() << "\"" << message << "\" did not close";
        }
        return ::testing::AssertionSuccess();
    };
    // The window is drawn.
    ASSERT_TRUE(waitFor(status("Closed"), 120s)) << readAll(temp / "stderr.txt");

    // The combo lists "Please select target", "0 : R42K", "PlayBack".
    const char* kCombo = "Target Device/Target Device";
    ASSERT_TRUE(clickNamed(x, w, kCombo, drawn("Target Device/Target Device/0 : R42K")));
    ASSERT_TRUE(clickNamed(x, w, "Target Device/Target Device/0 : R42K", status("Stopped")))
        << readAll(temp / "stderr.txt");

    // "Motion Mode", then its first line: mode 0, whose light times can be set.
    ASSERT_TRUE(clickNamed(x, w, "Device Control/Motion Mode", shows("Device Control/Motion Mode", "open")));
    std::string modeLine;
    ASSERT_TRUE(waitFor(
        [&] {
            w.read();
            modeLine = w.pathStartingWith("Device Control/Motion Mode/0 : ");
            return !modeLine.empty();
        },
        60s));
    ASSERT_TRUE(clickNamed(x, w, modeLine, [&] { return w.usable("Device Control/Light Times"); }));
    // "Light Times", then its slider: a Ctrl+click makes it a text field,
    // which takes 1500.
    const char* kSlider = "Device Control/Light Times/Light Times";
    ASSERT_TRUE(clickNamed(x, w, "Device Control/Light Times", drawn(kSlider)));
    const std::string lightTimes = std::to_string(kLightTimes);
    for (int attempt = 0; attempt < 3 && w.value(kSlider) != lightTimes; ++attempt) {
        ASSERT_TRUE(x.xdotool({"keydown", "ctrl"}).ok);
        ASSERT_TRUE(clickNamed(x, w, kSlider));
        ASSERT_TRUE(x.xdotool({"keyup", "ctrl"}).ok);
        ASSERT_TRUE(x.key("ctrl+a"));
        ASSERT_TRUE(x.type(lightTimes));
        ASSERT_TRUE(x.key("Return"));
        waitFor(shows(kSlider, lightTimes), 30s);
    }
    EXPECT_EQ(w.value(kSlider), lightTimes);
    // "Record", then its length (typed over, the edit ended with Enter).
    ASSERT_TRUE(clickNamed(x, w, "Device Control/Record", drawn("Device Control/Record/(sec)")));
    ASSERT_TRUE(typeInto("Device Control/Record/(sec)", std::to_string(kRecordSeconds)));
    ASSERT_TRUE(waitFor(shows("Device Control/Record/(sec)", std::to_string(kRecordSeconds)), 60s));

    ASSERT_TRUE(clickNamed(x, w, "Device Control/Control/Start Capture", status("Streaming")));
    ASSERT_TRUE(clickNamed(x, w, "Device Control/Record/Start Record", shows("Status/Record Status", "Recording")));
    std::filesystem::path recording;
    RecordingView view;
    EXPECT_TRUE(waitFor(
        [&] {
            recording = onlyEntry(records, "Rec_");
            view = recording.empty() ? RecordingView{} : readRecording(recording);
            return view.readable && view.frames >= kRecordFrames;
        },
        120s))
        << recording << " " << view.frames;
    // The recorder's end shows the notice "Record is finished".
    EXPECT_TRUE(closeNotice("Attention", "Record is finished"));
    EXPECT_EQ(w.value("Status/Record Status"), "Finished");
    ASSERT_TRUE(clickNamed(x, w, "Device Control/Control/Stop Capture", status("Stopped")));

    // The camera is closed, then the combo's last line opens the playback
    // device ("Mode information is empty" is reported until it has a
    // recording).
    ASSERT_TRUE(clickNamed(x, w, "Target Device/Close Device", status("Closed")));
    ASSERT_TRUE(clickNamed(x, w, kCombo, drawn("Target Device/Target Device/PlayBack")));
    ASSERT_TRUE(clickNamed(x, w, "Target Device/Target Device/PlayBack", status("Stopped")));
    // Target Path "Directory": the directory browser; the recording is
    // typed into its path field, then "Select".
    const char* kBrowserPath = "Directory browser/Browser Path";
    ASSERT_TRUE(clickNamed(x, w, "Device Control/Target Path/Directory", drawn(kBrowserPath)));
    ASSERT_TRUE(typeInto(kBrowserPath, recording.string()));
    ASSERT_TRUE(waitFor(shows(kBrowserPath, recording.string()), 60s));
    ASSERT_TRUE(clickNamed(x, w, "Directory browser/Select", gone("Directory browser/Select")));
    ASSERT_TRUE(waitFor(shows("Device Control/Target Path/Playback Directory", recording.string()), 60s));
    // The path and the mode are not needed any more: their nodes are
    // collapsed, so that the snapshot's controls come into the window.
    ASSERT_TRUE(clickNamed(x, w, "Device Control/Target Path", gone("Device Control/Target Path/Directory")));
    ASSERT_TRUE(clickNamed(x, w, "Device Control/Motion Mode", shows("Device Control/Motion Mode", "closed")));

    // "Snapshot Setting", its "Snapshot" node and the frame count: "16"; its
    // "Save Snapshot" node: "Directory" (the browser starts in the working
    // directory: "Select") and "CSV".
    const char* kFrames = "Snapshot Setting/Snapshot/Snapshot Frame Count";
    ASSERT_TRUE(clickNamed(x, w, "Snapshot Setting", drawn("Snapshot Setting/Snapshot")));
    ASSERT_TRUE(clickNamed(x, w, "Snapshot Setting/Snapshot", drawn(kFrames)));
    ASSERT_TRUE(clickNamed(x, w, kFrames, drawn("Snapshot Setting/Snapshot/Snapshot Frame Count/16")));
    ASSERT_TRUE(clickNamed(x, w, "Snapshot Setting/Snapshot/Snapshot Frame Count/16", shows(kFrames, "16")));
    ASSERT_TRUE(clickNamed(x, w, "Snapshot Setting/Save Snapshot", drawn("Snapshot Setting/Save Snapshot/CSV")));
    ASSERT_TRUE(clickNamed(x, w, "Snapshot Setting/Save Snapshot/Directory", drawn("Directory browser/Select")));
    ASSERT_TRUE(clickNamed(x, w, "Directory browser/Select", gone("Directory browser/Select")));
    ASSERT_TRUE(clickNamed(x, w, "Snapshot Setting/Save Snapshot/CSV",
                           shows("Snapshot Setting/Save Snapshot/CSV", "on")));

    // Play, pause, jump to 0:0:1 while paused (the progress slider shows
    // 30 of 240 frames), play on at a third of the speed (two "Slow
    // Play"), which leaves some 20 s to take the snapshot.
    ASSERT_TRUE(clickNamed(x, w, "Device Control/Control/Start Capture", status("Streaming")));
    ASSERT_TRUE(clickNamed(x, w, "Device Control/Control/Pause", status("Pause")));
    ASSERT_TRUE(typeInto("Device Control/Control/seconds", "1"));
    EXPECT_TRUE(clickNamed(x, w, "Device Control/Control/Jump", shows("Device Control/Control/Playtime", "12%")))
        << w.value("Device Control/Control/Playtime");
    ASSERT_TRUE(clickNamed(x, w, "Device Control/Control/Pause", status("Streaming")));  // playing on
    ASSERT_TRUE(clickNamed(x, w, "Device Control/Control/Slow Play", status("Slow")));
    ASSERT_TRUE(clickNamed(x, w, "Device Control/Control/Slow Play",
                           shows("Device Control/Control/Playing framerate", "  10.00")));

    // "Take Snapshot": the status shows "Snapshot"; "Save Snapshot" is
    // enabled once the drawing stage has the 16 frames.
    const char* kSave = "Snapshot Setting/Save Snapshot/Save Snapshot";
    ASSERT_TRUE(clickNamed(x, w, "Snapshot Setting/Snapshot/Take Snapshot",
                           shows("Status/Snapshot Status", "Snapshot")));
    EXPECT_TRUE(waitFor([&] { return w.usable(kSave); }, 120s));
    // The recording ends: the finished snapshot stays, ready to save.
    EXPECT_TRUE(closeNotice("Attention", "Reached End of record file"));
    EXPECT_TRUE(waitFor(status("Stopped"), 60s));
    EXPECT_EQ(w.value("Status/Snapshot Status"), "Snapshot");
    // "Device Control" collapsed brings "Save Snapshot" up into the window.
    ASSERT_TRUE(clickNamed(x, w, "Device Control", shows("Device Control", "closed")));
    ASSERT_TRUE(clickNamed(x, w, kSave, drawn("Attention/Close")));
    EXPECT_TRUE(closeNotice("Attention", "Saving snapshot is finished"));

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
