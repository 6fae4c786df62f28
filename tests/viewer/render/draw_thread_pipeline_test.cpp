// The drawing stage in a real playback pipeline, read by the test thread
// the way the viewer's main loop reads it while the stage draws.
#include "render/color_table.h"
#include "render/draw_image.h"
#include "render/draw_thread.h"
#include "render/gray_table.h"
#include "sample_writer.h"

#include <sorrel/playback.h>
#include <sorrel/plfw.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <thread>

namespace qor {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kDeadline = std::chrono::seconds(60);

// Bounds every polling loop below, so a pipeline that stops sending events fails the test after 60
// seconds instead of hanging it.
class ScratchDir {
public:
    // The name joins the process id and the steady clock's tick count, so test processes running
    // side by side, and fixtures made one after another, each get their own directory.
    ScratchDir() {
        path = fs::temp_directory_path() /
               ("viewer_render_" + std::to_string(::getpid()) + "_" + std::to_string(Clock::now().time_since_epoch().count()));
        fs::create_directories(path);
    }
    ~ScratchDir() {
        // The error_code overload of remove_all reports failure instead of throwing, so a
        // directory that cannot be removed never throws out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// Members are built in declaration order, and renderers must come before drawStage, whose
// initializer takes it. The fixture keeps drawStage as a DrawThread so the tests can call
// keepPictures and read the renderers directly.
struct PlaybackDraw : ::testing::Test {
    ScratchDir scratch;
    fs::path recording;
    std::shared_ptr<ColorTable> colors = std::make_shared<ColorTable>();
    std::shared_ptr<GrayTable> greys = std::make_shared<GrayTable>();
    RendererArray renderers = createRenderers(colors, greys);
    std::unique_ptr<PlFw> fw;
    std::shared_ptr<DrawThread> drawStage = std::make_shared<DrawThread>(renderers);
    // Filled in by addPlProc; the stage's own events come back under this id, and notifyEvent uses
    // it to reach the stage.
    unsigned short drawId = 0;

    // Each test gets a fresh 40-frame, 32 x 24 recording, and a playback framework opened on it
    // with the drawing stage attached. An ASSERT failure here skips the test body.
    void SetUp() override {
        sample::SceneParam scene;
        scene.frames = 40;
        scene.fps = 6000;
        scene.packing = 10;
        scene.width = 32;
        scene.height = 24;
        ASSERT_EQ(sample::writeSample(scene, scratch.path, recording), Success);
        colors->setRange({500, 5000});

        PlayBack::ConfigParam cfg{recording};
        Result r = Failed;
        fw = std::make_unique<PlFw>(CameraType::Playback, &cfg, r);
        ASSERT_EQ(r, Success);
        std::vector<ConnDevice> devices;
        ASSERT_EQ(fw->getCamDeviceList(devices), Success);
        ASSERT_FALSE(devices.empty());
        // addPlProc is given the stage through its EvtThread base, while the fixture keeps its own
        // DrawThread pointer to the same object.
        std::shared_ptr<EvtThread> stage = drawStage;
        ASSERT_EQ(fw->addPlProc(stage, 0, drawId), Success);
        ASSERT_EQ(fw->wakeupPl(devices[0].id, false, [](unsigned short, Result) {}), Success);
    }
    void TearDown() override {
        // SetUp can stop at an ASSERT before fw exists, so the shutdown is skipped then.
        if (fw) {
            fw->shutdownPl();
        }
    }

    // One event, without waiting; frames go straight back to the pool,
    // after `seen` (when given) looked at them.
    Result poll(unsigned short& id, const std::function<void(const FrameData&)>& seen = {}) {
        FrameData* frame = nullptr;
        // The false argument makes getEvent return at once, with NotAvailable when nothing is
        // queued.
        const Result r = fw->getEvent(id, &frame, false);
        // Only id 0 with a frame is a device frame; any other event is handed back to the caller
        // through the result alone.
        if (r == Success && id == 0 && frame != nullptr) {
            if (seen) {
                seen(*frame);
            }
            // Released right after the callback, so the callback must copy whatever it needs; the
            // pool is never drained by the test.
            fw->releaseBuf(&frame);
        }
        return r;
    }

    // Polls until a frame numbered `number` arrives; its depth plane and
    // play time go to the out-values. False when none comes in time.
    bool frameNumbered(std::uint32_t number, std::vector<std::uint16_t>& depth, PlayBack::PlayTime& at) {
        bool found = false;
        const auto end = Clock::now() + kDeadline;
        while (!found && Clock::now() < end) {
            unsigned short id = 0;
            // The depth plane and play time are copied inside the callback because the frame is
            // released as soon as it returns.
            const Result r = poll(id, [&](const FrameData& f) {
                if (f.img[Depth].info.number == number) {
                    depth = f.img[Depth].data;
                    at = f.play_time;
                    found = true;
                }
            });
            // The loop sleeps only on an empty queue, so events that are already waiting are
            // drained at full speed.
            if (r == NotAvailable) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return found;
    }

    // Polls until the event `want` comes from stage `from`.
    bool awaitEvent(unsigned short from, Result want) {
        const auto end = Clock::now() + kDeadline;
        while (Clock::now() < end) {
            unsigned short id = 0;
            // Frames and unrelated events that arrive while waiting are consumed and dropped.
            const Result r = poll(id);
            if (r == want && id == from) {
                return true;
            }
            if (r == NotAvailable) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return false;
    }

    // Pauses and lets the frames already on their way arrive.
    void pauseAndSettle() {
        ASSERT_EQ(fw->setCamProperty(CMD_PLAY_PAUSE, nullptr), Success);
        // Draining for 200 ms after the pause keeps frames sent before it from being taken for the
        // result of a later seek.
        const auto quiet = Clock::now() + std::chrono::milliseconds(200);
        while (Clock::now() < quiet) {
            unsigned short id = 0;
            if (poll(id) == NotAvailable) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    std::vector<std::uint16_t> depthSamples() {
        // The drawing stage writes the renderers from its own thread, so the samples are copied
        // under the renderer's mutex.
        std::lock_guard lock(renderers[kDrawDepth]->mutex());
        return renderers[kDrawDepth]->samples();
    }
    bool depthPictureBlack() {
        const auto& depth = renderers[kDrawDepth];
        std::lock_guard lock(depth->mutex());
        const auto& rgba = depth->rgba();
        // 0xFF000000 is the cleared picture, opaque black. An empty picture also counts as black,
        // since all_of is true on an empty range.
        return std::all_of(rgba.begin(), rgba.end(), [](std::uint32_t c) { return c == 0xFF000000; });
    }
};

// Frame by frame while paused: each seek makes the device deliver exactly
// the frame asked for, and it reaches the drawing stage's picture.
TEST_F(PlaybackDraw, PausedSeekShowsTheFrameAskedFor) {
    ASSERT_EQ(fw->startCapture(), Success);
    std::vector<std::uint16_t> depth;
    PlayBack::PlayTime at;
    // Waiting for frame 0 ensures playback is running before it is paused.
    ASSERT_TRUE(frameNumbered(0, depth, at));
    pauseAndSettle();
    // The order covers a repeated index (20), the next frame (21), a jump back (20), the last
    // frame (39) and the first (0).
    for (const std::uint32_t index : {20u, 21u, 20u, 39u, 0u}) {
        SCOPED_TRACE(index);
        PlayBack::PlayTime to{0, index};
        ASSERT_EQ(fw->setCamProperty(CMD_PLAY_TIME, &to), Success);
        ASSERT_TRUE(frameNumbered(index, depth, at));
        // For index 20 the reply reads {40, 21}: the first field matches scene.frames, and current
        // runs one past the frame delivered.
        EXPECT_EQ(at, (PlayBack::PlayTime{40, index + 1})) << "the frame shown is current - 1";
        EXPECT_EQ(depthSamples(), depth) << "the picture is that frame";
    }
    ASSERT_EQ(fw->stopCapture(), Success);
}

// The end of a recording with the pictures kept: the last frame stays
// through the stop, and a start from the beginning shows no black picture
// before its first frame.
TEST_F(PlaybackDraw, KeptPicturesOutlastTheEndOfARecording) {
    ASSERT_EQ(fw->startCapture(), Success);
    ASSERT_TRUE(awaitEvent(0, EndOfData));
    // Called after the end of the recording and before the stop, so the reset that comes with the
    // stop keeps the pictures.
    drawStage->keepPictures();
    ASSERT_EQ(fw->stopCapture(), Success);
    EXPECT_FALSE(depthPictureBlack()) << "the last frame stays";
    const auto last = depthSamples();

    ASSERT_EQ(fw->startCapture(), Success);
    std::vector<std::uint16_t> depth;
    PlayBack::PlayTime at;
    bool sawBlack = false;
    bool first = false;
    const auto until = Clock::now() + kDeadline;
    while (!first && Clock::now() < until) {
        // The picture is checked before every poll, so a clear anywhere between the restart and
        // frame 0 is caught.
        sawBlack = sawBlack || depthPictureBlack();
        unsigned short id = 0;
        poll(id, [&](const FrameData& f) { first = first || f.img[Depth].info.number == 0; });
        // Yield rather than sleep, so the picture is sampled as often as possible.
        std::this_thread::yield();
    }
    ASSERT_TRUE(first);
    EXPECT_FALSE(sawBlack);
    EXPECT_NE(depthSamples(), last) << "the new frames replace it";
    ASSERT_EQ(fw->stopCapture(), Success);
    // The second stop clears again, because keepPictures covers a single reset.
    EXPECT_TRUE(depthPictureBlack()) << "kept once only";
}

// "Take Snapshot" while paused with one frame: the drawing stage begins
// collecting, a seek to the frame shown delivers it once more, and the
// snapshot completes with exactly that frame.
TEST_F(PlaybackDraw, PausedSnapshotOfOneFrameIsTheFrameShown) {
    ASSERT_EQ(fw->startCapture(), Success);
    std::vector<std::uint16_t> depth;
    PlayBack::PlayTime at;
    ASSERT_TRUE(frameNumbered(3, depth, at));
    pauseAndSettle();
    // The seek moves off frame 3 to frame 12, so the frame shown is known exactly before the
    // snapshot starts.
    PlayBack::PlayTime to{0, 12};
    ASSERT_EQ(fw->setCamProperty(CMD_PLAY_TIME, &to), Success);
    ASSERT_TRUE(frameNumbered(12, depth, at));

    std::uint8_t frames = 1;
    // User event 0 with a count starts a snapshot of that many frames, here one.
    ASSERT_EQ(fw->notifyEvent(drawId, 0, &frames), Success);
    // at.current runs one past the frame shown (13 for frame 12), so this seek delivers frame 12
    // again as the single frame collected.
    PlayBack::PlayTime shown{0, at.current - 1};
    ASSERT_EQ(fw->setCamProperty(CMD_PLAY_TIME, &shown), Success);
    // The stage reports a completed snapshot as EndOfData under its own id.
    ASSERT_TRUE(awaitEvent(drawId, EndOfData));
    EXPECT_EQ(depthSamples(), depth) << "the mean of one frame is the frame";
    // Event 1 ends snapshot mode.
    EXPECT_EQ(fw->notifyEvent(drawId, 1, nullptr), Success);
    ASSERT_EQ(fw->stopCapture(), Success);
}

TEST_F(PlaybackDraw, PicturesAppearWhileTheMainThreadReads) {
    ASSERT_EQ(fw->startCapture(), Success);
    const auto& depth = renderers[kDrawDepth];
    bool drawn = false;
    const auto end = Clock::now() + kDeadline;
    // The loop stops at the first non-black pixel: a picture drawn while the test reads it under
    // the mutex.
    while (!drawn && Clock::now() < end) {
        unsigned short id = 0;
        poll(id);
        // As the texture upload and the cursor monitor do.
        std::lock_guard lock(depth->mutex());
        const auto& rgba = depth->rgba();
        drawn = !rgba.empty() && std::any_of(rgba.begin(), rgba.end(), [](std::uint32_t c) { return c != 0xFF000000; });
        // The value is read while the lock is still held, as a cursor readout would.
        depth->valueAt(16, 12);
        std::this_thread::yield();
    }
    EXPECT_TRUE(drawn);
    EXPECT_EQ(depth->format().width, 32);
    EXPECT_EQ(renderers[kDrawRaw1]->format().width, 32) << "the sample records RAW planes";
    ASSERT_EQ(fw->stopCapture(), Success);
    // After the stop, the reset with nothing kept leaves every depth pixel black.
    std::lock_guard lock(depth->mutex());
    EXPECT_TRUE(std::all_of(depth->rgba().begin(), depth->rgba().end(), [](std::uint32_t c) { return c == 0xFF000000; }))
        << "the reset clears the pictures";
}

TEST_F(PlaybackDraw, SnapshotCompletesOnceThroughTheApplicationQueue) {
    // Both calls come before startCapture. Event 0 needs a frame count, and event 9 is not a known
    // event.
    EXPECT_EQ(fw->notifyEvent(drawId, 0, nullptr), NullPointer);
    EXPECT_EQ(fw->notifyEvent(drawId, 9, nullptr), InvalidArgument);
    ASSERT_EQ(fw->startCapture(), Success);
    std::uint8_t frames = 4;
    // Four frames, collected while the recording plays to its end.
    ASSERT_EQ(fw->notifyEvent(drawId, 0, &frames), Success);

    int completions = 0;
    bool ended = false;
    const auto end = Clock::now() + kDeadline;
    while (!ended && Clock::now() < end) {
        unsigned short id = 0;
        const Result r = poll(id);
        if (r == EndOfData && id == drawId) {
            ++completions;
        } else if (r == EndOfData && id == 0) {
            ended = true;  // the recording is over
        } else if (r == NotAvailable) {
            std::this_thread::yield();
        }
    }
    ASSERT_TRUE(ended);
    // The snapshot must report completion exactly once, even though frames keep arriving after it
    // completes.
    EXPECT_EQ(completions, 1);
    {
        const auto& depth = renderers[kDrawDepth];
        std::lock_guard lock(depth->mutex());
        // Both the mean and the spread hold one value per pixel: 32 x 24 = 768.
        EXPECT_EQ(depth->deviation().size(), 32u * 24u);
        EXPECT_EQ(depth->samples().size(), 32u * 24u);
        EXPECT_TRUE(std::any_of(depth->deviation().begin(), depth->deviation().end(), [](std::uint16_t v) { return v > 0; }))
            << "the scene is noisy";
    }
    EXPECT_EQ(fw->notifyEvent(drawId, 1, nullptr), Success);
    EXPECT_EQ(fw->stopCapture(), Success);
}

}  // namespace
}  // namespace qor
