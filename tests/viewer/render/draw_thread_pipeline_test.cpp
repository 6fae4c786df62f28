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

#include <chrono>
#include <filesystem>
#include <thread>

namespace qor {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kDeadline = std::chrono::seconds(60);

class ScratchDir {
public:
    ScratchDir() {
        path = fs::temp_directory_path() /
               ("viewer_render_" + std::to_string(::getpid()) + "_" + std::to_string(Clock::now().time_since_epoch().count()));
        fs::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

struct PlaybackDraw : ::testing::Test {
    ScratchDir scratch;
    fs::path recording;
    std::shared_ptr<ColorTable> colors = std::make_shared<ColorTable>();
    std::shared_ptr<GrayTable> greys = std::make_shared<GrayTable>();
    RendererArray renderers = createRenderers(colors, greys);
    std::unique_ptr<PlFw> fw;
    unsigned short drawId = 0;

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
        std::shared_ptr<EvtThread> stage = std::make_shared<DrawThread>(renderers);
        ASSERT_EQ(fw->addPlProc(stage, 0, drawId), Success);
        ASSERT_EQ(fw->wakeupPl(devices[0].id, false, [](unsigned short, Result) {}), Success);
    }
    void TearDown() override {
        if (fw) {
            fw->shutdownPl();
        }
    }

    // One event, without waiting; frames go straight back to the pool.
    Result poll(unsigned short& id) {
        FrameData* frame = nullptr;
        const Result r = fw->getEvent(id, &frame, false);
        if (r == Success && id == 0 && frame != nullptr) {
            fw->releaseBuf(&frame);
        }
        return r;
    }
};

TEST_F(PlaybackDraw, PicturesAppearWhileTheMainThreadReads) {
    ASSERT_EQ(fw->startCapture(), Success);
    const auto& depth = renderers[kDrawDepth];
    bool drawn = false;
    const auto end = Clock::now() + kDeadline;
    while (!drawn && Clock::now() < end) {
        unsigned short id = 0;
        poll(id);
        // As the texture upload and the cursor monitor do.
        std::lock_guard lock(depth->mutex());
        const auto& rgba = depth->rgba();
        drawn = !rgba.empty() && std::any_of(rgba.begin(), rgba.end(), [](std::uint32_t c) { return c != 0xFF000000; });
        depth->valueAt(16, 12);
        std::this_thread::yield();
    }
    EXPECT_TRUE(drawn);
    EXPECT_EQ(depth->format().width, 32);
    EXPECT_EQ(renderers[kDrawRaw1]->format().width, 32) << "the sample records RAW planes";
    ASSERT_EQ(fw->stopCapture(), Success);
    std::lock_guard lock(depth->mutex());
    EXPECT_TRUE(std::all_of(depth->rgba().begin(), depth->rgba().end(), [](std::uint32_t c) { return c == 0xFF000000; }))
        << "the reset clears the pictures";
}

TEST_F(PlaybackDraw, SnapshotCompletesOnceThroughTheApplicationQueue) {
    EXPECT_EQ(fw->notifyEvent(drawId, 0, nullptr), NullPointer);
    EXPECT_EQ(fw->notifyEvent(drawId, 9, nullptr), InvalidArgument);
    ASSERT_EQ(fw->startCapture(), Success);
    std::uint8_t frames = 4;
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
    EXPECT_EQ(completions, 1);
    {
        const auto& depth = renderers[kDrawDepth];
        std::lock_guard lock(depth->mutex());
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
