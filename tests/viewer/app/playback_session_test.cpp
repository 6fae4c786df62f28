// ViewerApp without a window on the SDK's real playback pipeline: a small
// recording plays through all four viewer stages to its end; sessions open
// and close repeatedly; a snapshot is collected by the drawing stage and
// saved.
#include "app/playback_frames.h"
#include "app/viewer_app.h"
#include "flat_recording.h"
#include "log_capture.h"

#include "../persist/temp_dir.h"

#include "render/draw_image.h"

#include <gtest/gtest.h>
#include <smoothing/smoothing_thread.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace qor::viewer::test {
namespace {

using namespace std::chrono_literals;

// Runs the main loop's event step until `done` holds; false after the
// deadline (generous: sanitizer builds on a busy machine are slow).
bool pumpUntil(ViewerApp& app, const std::function<bool()>& done, std::chrono::seconds deadline = 60s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        if (!app.updateCapture()) {
            std::this_thread::sleep_for(2ms);
        }
    }
    return true;
}

class PlaybackSession : public ::testing::Test {
protected:
    void SetUp() override {
        FlatRecording content;
        content.frames = 24;
        content.width = 64;
        content.height = 48;
        ASSERT_EQ(writeFlatRecording(content, temp.path(), recording), Success);
        app = std::make_unique<ViewerApp>();
        app->paths.playback = recording;
        ASSERT_TRUE(app->init_device());
        ASSERT_FALSE(app->device.playbackDevices.empty());
    }

    // A 64 x 48 recording of `frames` flat frames at 60 frames per second,
    // written into folder `name` of the test's directory.
    std::filesystem::path recordingOf(std::uint32_t frames, const char* name) {
        FlatRecording content;
        content.frames = frames;
        content.fps = 6000;
        content.width = 64;
        content.height = 48;
        std::filesystem::create_directory(temp / name);
        std::filesystem::path rec;
        EXPECT_EQ(writeFlatRecording(content, temp / name, rec), Success);
        return rec;
    }

    // Saves the snapshot under "snapshots" of the test's directory (with
    // room to spare), its point cloud binary when asked; the snapshot's
    // folder, empty when it failed.
    std::filesystem::path saveSnapshotHere(bool plyBinary = false) {
        std::filesystem::create_directory(temp / "snapshots");
        app->paths.snapshot = temp / "snapshots";
        app->paths.snapshotSpace = [](const std::filesystem::path&, std::uint64_t& available) {
            available = std::uint64_t{1} << 40;
            return Success;
        };
        if (app->saveSnapshot(kSnapshotBinary, plyBinary) != 0) {
            return {};
        }
        return std::filesystem::directory_iterator(temp / "snapshots")->path();
    }

    // The first depth sample of a saved snapshot's DepthImg.raw (64 x 48).
    static int firstDepth(const std::filesystem::path& snapshot) {
        const std::string image = readText(snapshot / "DepthImg.raw");
        EXPECT_EQ(image.size(), 64u * 48u * 2u);
        return image.size() < 2 ? -1 : static_cast<unsigned char>(image[0]) | static_cast<unsigned char>(image[1]) << 8;
    }

    // Whether control `c` is locked in the viewer's state now.
    bool locked(Control c) const { return !permissionsOf(app->state).enabled(c); }

    bool openPlayback() {
        return app->selectTarget(static_cast<std::uint16_t>(app->device.targetNames.size() - 1));
    }

    std::uint16_t depthSample(std::size_t index) {
        auto& depth = *app->render.all()[kDrawDepth];
        std::lock_guard lock(depth.mutex());
        return index < depth.samples().size() ? depth.samples()[index] : 0;
    }

    TempDir temp;
    std::filesystem::path recording;
    std::unique_ptr<ViewerApp> app;
};

TEST_F(PlaybackSession, PlaysToTheEndWithOneNotice) {
    ASSERT_TRUE(openPlayback());
    EXPECT_EQ(app->view.windows.kinds, (std::array{WindowKind::Depth, WindowKind::Ir}));
    EXPECT_EQ(app->view.windows.formats[0].width, 64);
    app->startCapture();
    ASSERT_EQ(app->state.device(), DeviceStatus::Streaming);
    EXPECT_FALSE(app->notice.open);

    int frames = 0;
    // Frames arrive drawn: the depth renderer holds the recording's samples.
    ASSERT_TRUE(pumpUntil(*app, [&] {
        if (app->readouts.receiveRate != "-------" || depthSample(0) != 0) {
            ++frames;
        }
        return depthSample(0) == 1000 && depthSample(63) == 3000;
    }));
    ASSERT_TRUE(pumpUntil(*app, [&] { return app->notice.open; }));
    EXPECT_EQ(app->notice.title, "Attention");
    EXPECT_EQ(app->notice.message, "Reached End of record file");
    EXPECT_EQ(app->state.device(), DeviceStatus::Stopped);
    EXPECT_FALSE(app->state.playing());
    EXPECT_GT(frames, 0);

    // Nothing more comes after the end: the notice is not shown again.
    app->notice.open = false;
    for (int i = 0; i < 100; ++i) {
        app->updateCapture();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_FALSE(app->notice.open);
    EXPECT_EQ(app->state.device(), DeviceStatus::Stopped);
    // The last frame stays on screen, with its number (a busy stage may
    // have dropped the very last one).
    EXPECT_NE(depthSample(0), 0);
    EXPECT_GT(app->readouts.shownFrame.current, 0u);
    EXPECT_EQ(app->readouts.shownFrame.total, 24u);
}

TEST_F(PlaybackSession, OpenCloseOpenAgain) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(openPlayback());
        app->startCapture();
        ASSERT_EQ(app->state.device(), DeviceStatus::Streaming);
        ASSERT_TRUE(pumpUntil(*app, [&] { return depthSample(0) == 1000; }));
        app->closeDevice();
        EXPECT_EQ(app->state.device(), DeviceStatus::Closed);
        EXPECT_FALSE(app->state.open());
    }
    // A session closed before it started.
    ASSERT_TRUE(openPlayback());
    app->closeDevice();
    EXPECT_FALSE(app->notice.open);
}

TEST_F(PlaybackSession, DirectoryThatIsNoRecordingLeavesTheViewerUsable) {
    qor::test::LogCapture log;
    EXPECT_FALSE(app->playRecording(temp.path() / "missing"));
    EXPECT_EQ(app->notice.message, "Not exist record files");
    app->notice.open = false;
    EXPECT_TRUE(app->playRecording(recording));
    EXPECT_EQ(app->state.device(), DeviceStatus::Streaming);
    ASSERT_TRUE(pumpUntil(*app, [&] { return depthSample(0) == 1000; }));
    app->closeDevice();
}

TEST_F(PlaybackSession, SnapshotOf128FramesBecomesSavableWhenTheDrawingStageHasThem) {
    // Long enough that the snapshot completes well before the end: 600
    // frames at 60 frames per second.
    ASSERT_TRUE(app->playRecording(recordingOf(600, "long")));
    ASSERT_TRUE(pumpUntil(*app, [&] { return depthSample(0) == 1000; }));
    ASSERT_FALSE(locked(Control::TakeSnapshot));

    app->takeSnapshot(128);
    ASSERT_TRUE(app->state.snapshotMode());
    EXPECT_TRUE(locked(Control::SaveSnapshot));
    ASSERT_TRUE(pumpUntil(*app, [&] { return !locked(Control::SaveSnapshot) || !app->state.snapshotMode(); }));
    ASSERT_TRUE(app->state.snapshotMode()) << "the recording ended first";
    {
        auto& depth = *app->render.all()[kDrawDepth];
        std::lock_guard lock(depth.mutex());
        EXPECT_EQ(depth.snapshotLength(), 128);
        // The mean of 128 flat frames, and no deviation.
        EXPECT_EQ(depth.samples()[0], 1000);
        EXPECT_EQ(depth.samples()[63], 3000);
        ASSERT_EQ(depth.deviation().size(), 64u * 48u);
        EXPECT_EQ(depth.deviation()[0], 0);
    }

    const std::filesystem::path saved = saveSnapshotHere();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(app->notice.message, "Saving snapshot is finished");
    EXPECT_EQ(firstDepth(saved), 1000);
    EXPECT_TRUE(std::filesystem::exists(saved / "IrStd.raw"));
    EXPECT_NE(readText(saved / "SnapshotInfo.json").find("\"frame_count\": \"128\""), std::string::npos);
    app->closeDevice();
    EXPECT_FALSE(app->state.snapshotMode());
}

TEST_F(PlaybackSession, FinishedSnapshotOutlivesTheEndOfTheRecordingUntilItIsLeft) {
    // 120 frames at 60 frames per second: a snapshot of 16 completes well
    // before the end.
    ASSERT_TRUE(app->playRecording(recordingOf(120, "end")));
    ASSERT_TRUE(pumpUntil(*app, [&] { return depthSample(0) == 1000; }));
    app->takeSnapshot(16);
    ASSERT_TRUE(pumpUntil(*app, [&] { return app->notice.open; }));
    EXPECT_EQ(app->notice.message, "Reached End of record file");
    EXPECT_EQ(app->notice.detail, "");
    EXPECT_EQ(app->state.device(), DeviceStatus::Stopped);
    ASSERT_TRUE(app->state.snapshotMode());
    EXPECT_FALSE(locked(Control::SaveSnapshot));
    EXPECT_FALSE(locked(Control::ExitSnapshot));
    EXPECT_TRUE(locked(Control::SaveConfig) && locked(Control::ReloadConfig)) << "the configuration stays locked in snapshot mode";
    EXPECT_EQ(depthSample(0), 1000) << "the mean is still shown";

    const std::filesystem::path saved = saveSnapshotHere();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(firstDepth(saved), 1000);
    EXPECT_NE(readText(saved / "SnapshotInfo.json").find("\"frame_count\": \"16\""), std::string::npos);

    // "Exit Snapshot" leaves the pictures of a stopped device.
    app->exitSnapshot();
    EXPECT_FALSE(app->state.snapshotMode());
    EXPECT_EQ(depthSample(0), 0);
    EXPECT_FALSE(locked(Control::ReloadConfig));
    app->closeDevice();
}

TEST_F(PlaybackSession, SnapshotTheEndCutsShortIsDiscardedWithANotice) {
    ASSERT_TRUE(app->playRecording(recording));  // 24 frames
    app->takeSnapshot(128);
    ASSERT_TRUE(app->state.snapshotMode());
    ASSERT_TRUE(pumpUntil(*app, [&] { return app->notice.open; }));
    EXPECT_EQ(app->notice.message, "Reached End of record file");
    EXPECT_EQ(app->notice.detail, "The snapshot of 128 frames was not complete and is discarded.");
    EXPECT_FALSE(app->state.snapshotMode());
    EXPECT_TRUE(locked(Control::SaveSnapshot));
    EXPECT_EQ(depthSample(0), 0);
    app->closeDevice();
}

TEST_F(PlaybackSession, FilterSettingsTheStageWouldRefuseAreNotLoaded) {
    // Kernel size 4 and spreads of 0 in the file: the post-filter stage
    // refuses a parameter set holding any of them (and then every later
    // edit made with it).
    const std::filesystem::path previousDir = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    writeText(temp / "ViewerConfig.json", R"({"Smoothing": {"Median": {"ksize": "4"},
        "Bilateral": {"ksize": "4", "sigma_depth": "0", "sigma_ir": "0", "sigma_space": "0"},
        "FlyingPixel": {"ksize": "4"}}})");
    app->applyConfig();
    std::filesystem::current_path(previousDir);
    const SmoothingParams& p = app->processing.smoothing;
    EXPECT_EQ(p.median.ksize, 3);
    EXPECT_EQ(p.bilateral.ksize, 3);
    EXPECT_EQ(p.flying_pixel.ksize, 3);
    EXPECT_EQ(p.bilateral.sigma_depth, 500.0);
    EXPECT_EQ(p.bilateral.sigma_ir, 100.0);
    EXPECT_EQ(p.bilateral.sigma_space, 1.0);

    qor::test::LogCapture log;
    ASSERT_TRUE(openPlayback());  // pushes the settings to the stage
    app->panels.filter.setFilterKsize(PostFilter::Median, 5);
    EXPECT_EQ(app->device.notify(kSmoothingStage, SmoothingThread::SetParams{app->processing.smoothing}), Success);
    const std::string logged = log.text();
    EXPECT_EQ(logged.find("Invalid parameter"), std::string::npos) << logged;
    app->closeDevice();
}

}  // namespace
}  // namespace qor::viewer::test

namespace qor::viewer::test {
namespace {

// The playback of a longer recording, paused on a frame: the frame shown
// and the device paused, the recording's 240 frames at 60 frames per second.
class PausedPlayback : public PlaybackSession {
protected:
    void pauseOnAFrame() {
        ASSERT_TRUE(app->playRecording(recordingOf(240, "long")));
        ASSERT_TRUE(pumpUntil(*app, [&] { return app->readouts.shownFrame.current >= 3; }));
        app->panels.playback.pausePlay();
        ASSERT_TRUE(app->state.paused());
        settle();
    }

    // Takes the frames still on their way after a pause or a seek, until
    // none has come for a while: the frame shown is then the last one.
    void settle() {
        auto last = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - last < 300ms) {
            if (app->updateCapture()) {
                last = std::chrono::steady_clock::now();
            } else {
                std::this_thread::sleep_for(2ms);
            }
        }
    }
};

TEST_F(PausedPlayback, StepsMoveTheFrameCounterByOneAndHomeEndReachTheEnds) {
    pauseOnAFrame();
    const std::uint32_t shown = app->readouts.shownFrame.current;
    EXPECT_EQ(frameCounterText(app->readouts.shownFrame), "frame " + std::to_string(shown) + " / 240");

    app->performShortcut(ShortcutAction::StepForward);
    ASSERT_TRUE(pumpUntil(*app, [&] { return app->readouts.shownFrame.current == shown + 1; }));
    app->performShortcut(ShortcutAction::StepBack);
    ASSERT_TRUE(pumpUntil(*app, [&] { return app->readouts.shownFrame.current == shown; }));
    settle();
    EXPECT_EQ(app->readouts.shownFrame.current, shown) << "one frame per step";
    EXPECT_TRUE(app->state.paused());

    app->performShortcut(ShortcutAction::JumpToEnd);
    ASSERT_TRUE(pumpUntil(*app, [&] { return app->readouts.shownFrame.current == 240; }));
    app->panels.playback.stepFrame(FrameStep::Forward);  // at the end, without Loop
    settle();
    EXPECT_EQ(app->readouts.shownFrame.current, 240u);
    app->panels.playback.loop = true;                   // with Loop: the first frame
    app->panels.playback.stepFrame(FrameStep::Forward);
    ASSERT_TRUE(pumpUntil(*app, [&] { return app->readouts.shownFrame.current == 1; }));
    app->closeDevice();
}

TEST_F(PausedPlayback, OneFrameSnapshotHoldsThePausedFrame) {
    pauseOnAFrame();
    const std::uint32_t shown = app->readouts.shownFrame.current;
    app->takeSnapshot(1);
    ASSERT_TRUE(pumpUntil(*app, [&] { return app->state.snapshot() == SnapshotPhase::Complete; }));
    EXPECT_TRUE(app->state.paused()) << "a one-frame snapshot needs no frames after it";
    EXPECT_EQ(app->readouts.shownFrame.current, shown) << "the paused frame delivered again";
    EXPECT_FALSE(locked(Control::SaveSnapshot));
    // "Binary PLY" reaches the export.
    const std::filesystem::path saved = saveSnapshotHere(true);
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(readText(saved / "PointCloud.ply").find("format binary_little_endian 1.0"), std::string::npos);
    app->closeDevice();
}

TEST_F(PausedPlayback, LongerSnapshotResumesAfterThePausedFrame) {
    pauseOnAFrame();
    const std::uint32_t shown = app->readouts.shownFrame.current;
    app->takeSnapshot(16);
    EXPECT_FALSE(app->state.paused()) << "the frames after it are needed";
    ASSERT_TRUE(pumpUntil(*app, [&] { return app->state.snapshot() == SnapshotPhase::Complete; }));
    EXPECT_GT(app->readouts.shownFrame.current, shown) << "the frames after the paused one";
    app->closeDevice();
}

TEST_F(PlaybackSession, LoopPlaysTheRecordingAgainWithoutANotice) {
    app->panels.playback.loop = true;
    ASSERT_TRUE(app->playRecording(recording));  // 24 frames
    // Played on from the first frame after the last: the counter goes back.
    std::uint32_t highest = 0;
    ASSERT_TRUE(pumpUntil(*app, [&] {
        const std::uint32_t shown = app->readouts.shownFrame.current;
        highest = std::max(highest, shown);
        return highest > 12 && shown > 0 && shown < highest;
    }));
    EXPECT_TRUE(app->state.playing());
    EXPECT_FALSE(app->notice.open);
    app->panels.playback.loop = false;
    ASSERT_TRUE(pumpUntil(*app, [&] { return app->notice.open; }));
    EXPECT_EQ(app->notice.message, "Reached End of record file");
    app->closeDevice();
}

TEST_F(PlaybackSession, DroppedFileOfARecordingPlaysItAndOtherDropsAreRefused) {
    EXPECT_FALSE(app->openDroppedPaths({(temp / "nothing here").string()}));
    EXPECT_EQ(app->notice.message, "Not exist record files");
    EXPECT_NE(app->notice.detail.find("nothing here"), std::string::npos) << app->notice.detail;
    EXPECT_FALSE(app->state.open());

    const std::filesystem::path other = recordingOf(30, "dropped");
    ASSERT_TRUE(app->openDroppedPaths({(temp / "nothing here").string(), (other / "RecInfo.json").string()}));
    EXPECT_TRUE(app->state.playing());
    EXPECT_EQ(app->paths.playback, other);
    ASSERT_TRUE(pumpUntil(*app, [&] { return app->readouts.shownFrame.total == 30; }));
    app->closeDevice();
}

TEST_F(PlaybackSession, SavePictureWithoutAWindowWritesDepthAndIr) {
    ASSERT_TRUE(app->playRecording(recording));
    ASSERT_TRUE(pumpUntil(*app, [&] { return app->readouts.shownFrame.current > 0; }));
    app->paths.snapshot = temp / "missing";
    app->performShortcut(ShortcutAction::SavePicture);
    EXPECT_EQ(app->notice.message, "Snapshot directory is not exist");

    std::filesystem::create_directory(temp / "pictures");
    app->paths.snapshot = temp / "pictures";
    app->paths.snapshotSpace = [](const std::filesystem::path&, std::uint64_t& available) {
        available = std::uint64_t{1} << 40;
        return Success;
    };
    app->savePicture();
    EXPECT_EQ(app->notice.message, "Saving picture is finished");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(temp / "pictures")) {
        names.push_back(e.path().filename().string());
    }
    ASSERT_EQ(names.size(), 2u);
    std::sort(names.begin(), names.end());
    EXPECT_TRUE(names[0].ends_with("_Depth.png")) << names[0];
    EXPECT_TRUE(names[1].ends_with("_IR.png")) << names[1];
    app->closeDevice();
}

}  // namespace
}  // namespace qor::viewer::test
