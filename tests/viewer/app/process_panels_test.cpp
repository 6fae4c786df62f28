// ViewerApp's "Post Filter", "Post Process", "View Setting" and "Snapshot
// Setting" sections and the "Other" window on scripted pipelines: what
// their controls store, clamp and send, and when.
#include "app_fixture.h"
#include "log_capture.h"

#include "../persist/temp_dir.h"

#include "app/depth_colors.h"
#include "persist/viewer_config.h"
#include "render/draw_image.h"
#include "render/draw_pcd.h"

#include <functional>
#include <numbers>

namespace qor::viewer::test {
namespace {

using qor::test::LogCapture;

// The RAW window without a display: whether the user hid it, and what the
// viewer asked of it.
class FakeRawWindow final : public RawWindowPort {
public:
    void setScale(std::uint16_t) override {}
    void setFormats(const ImageFormats&) override {}
    void refresh() override { ++refreshes; }
    void clear() override {}
    void close() override {}
    bool hidden() const override { return userClosed; }
    void show() override {
        ++shows;
        userClosed = false;
    }

    bool userClosed = false;
    int refreshes = 0;
    int shows = 0;
};

class PanelLogic : public AppTest {
protected:
    // Wraps the inherited camera setup instead of replacing it, so the scripted camera keeps its
    // usual modes and also gets mode 3 with only a RAW plane; GrayscalePointsNeedAnIrPlane relies
    // on that third mode.
    void SetUp() override {
        AppTest::SetUp();
        // The previous callback is copied into the lambda by value; capturing
        // `pipelines.setupCamera` by reference would make the new callback call itself.
        auto camera = pipelines.setupCamera;
        pipelines.setupCamera = [camera](ScriptedPipeline& p) {
            camera(p);
            p.modes.push_back(ScriptedPipeline::mode(3, {RawOnly}));
        };
    }

    // Starts the viewer with a fake RAW window.
    FakeRawWindow& startWithRawWindow() {
        start();
        auto raw = std::make_unique<FakeRawWindow>();
        // The reference is taken before the move because the unique_ptr hands ownership to
        // `app->rawWindow`; the fake stays valid for as long as the app holds it.
        FakeRawWindow& ref = *raw;
        app->rawWindow = std::move(raw);
        return ref;
    }

    // Makes the playback device report `state` (Play: streaming).
    void playbackState(PlayBack::PlayState state) {
        // The second value is read as the playing rate: ReloadConfig's test shows 2500 turning
        // into the readout "  25.00".
        playback->playStatus = {state, 3000};
        app->updatePlayInfo(false);
    }

    // Clears only the camera's recorded events, so the result holds exactly what the edit sent to
    // the camera's stages; playback events keep accumulating.
    std::vector<StageEvent> eventsOf(const std::function<void()>& edit) {
        camera->stageEvents.clear();
        edit();
        return camera->stageEvents;
    }
};

// Before a device opens, edits land only in `app->processing`. Opening the camera pushes them all
// at once, so the offset of 100 and the rotation of 0.5 rad arrive together. 0.5 rad is about
// 28.65 degrees, which the lens stage receives as 28.6.
TEST_F(PanelLogic, EditsReachTheStagesOnlyWhileADeviceIsOpen) {
    start();
    app->panels.filter.setFilterEnable(PostFilter::Median, true);
    app->panels.filter.setFilterKsize(PostFilter::Bilateral, 5);
    app->panels.filter.setFlyingPixelThreshold(200);
    app->panels.process.setDistortionEnable(true);
    app->panels.process.setPcdCoord(1);
    app->panels.process.setOriginOffset(0, 100);
    app->panels.process.setRotation(2, 0.5f);
    app->panels.view.setPointColor(1);
    EXPECT_TRUE(camera->stageEvents.empty());
    EXPECT_TRUE(playback->stageEvents.empty());
    // Stored, and pushed when a device opens.
    EXPECT_TRUE(app->processing.medianEnable);
    EXPECT_EQ(app->processing.smoothing.bilateral.ksize, 5);
    EXPECT_EQ(app->processing.smoothing.flying_pixel.threshold, 200);
    openCamera();
    EXPECT_EQ(camera->origins.back().origin.x, 100);
    EXPECT_FLOAT_EQ(camera->origins.back().rotation.z, 28.6f);

    // One event per edit, to the stage it configures (1 smoothing, 2 lens).
    const struct {
        const char* what;
        std::function<void()> edit;
        StageEvent sent;
    } cases[] = {
        {"median off", [&] { app->panels.filter.setFilterEnable(PostFilter::Median, false); }, {kSmoothingId, 3, 0}},
        {"bilateral on", [&] { app->panels.filter.setFilterEnable(PostFilter::Bilateral, true); }, {kSmoothingId, 4, 1}},
        {"flying pixel on", [&] { app->panels.filter.setFilterEnable(PostFilter::FlyingPixel, true); }, {kSmoothingId, 5, 1}},
        {"median size", [&] { app->panels.filter.setFilterKsize(PostFilter::Median, 5); }, {kSmoothingId, 6, -1}},
        {"threshold", [&] { app->panels.filter.setFlyingPixelThreshold(300); }, {kSmoothingId, 6, -1}},
        {"distortion off", [&] { app->panels.process.setDistortionEnable(false); }, {kLensId, 1, 0}},
        {"camera origin", [&] { app->panels.process.setPcdCoord(0); }, {kLensId, 2, 0}},
        {"offset", [&] { app->panels.process.setOriginOffset(1, 5); }, {kLensId, 3, -1}},
        {"rotation", [&] { app->panels.process.setRotation(0, 0.1f); }, {kLensId, 3, -1}},
        {"depth points", [&] { app->panels.view.setPointColor(0); }, {kLensId, 4, 0}},
        {"IR points", [&] { app->panels.view.setPointColor(1); }, {kLensId, 4, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eventsOf(c.edit), std::vector<StageEvent>{c.sent}) << c.what;
    }
    EXPECT_EQ(app->processing.smoothing.median.ksize, 5);
    EXPECT_TRUE(playback->stageEvents.empty()) << "only the open device's stages";

    app->closeDevice();
    // The same edits run again after closing. They still update the stored settings but produce no
    // events at all.
    for (const auto& c : cases) {
        EXPECT_EQ(eventsOf(c.edit), std::vector<StageEvent>{}) << c.what << " after closing";
    }
}

TEST_F(PanelLogic, ValuesAreClampedToWhatTheControlsOffer) {
    start();
    openCamera();
    // The flying-pixel threshold is held to 0..8000, so -5 becomes 0 and 9000 becomes 8000.
    app->panels.filter.setFlyingPixelThreshold(-5);
    EXPECT_EQ(app->processing.smoothing.flying_pixel.threshold, 0);
    app->panels.filter.setFlyingPixelThreshold(9000);
    EXPECT_EQ(app->processing.smoothing.flying_pixel.threshold, 8000);

    // Offsets are held to the signed 16-bit range, 40000 to 32767 and -40000 to -32768. The
    // untouched y axis stays 0.
    app->panels.process.setOriginOffset(0, 40000);
    app->panels.process.setOriginOffset(2, -40000);
    EXPECT_EQ(app->processing.offset, (std::array<std::int32_t, 3>{32767, 0, -32768}));
    EXPECT_EQ(camera->origins.back().origin.x, 32767);
    EXPECT_EQ(camera->origins.back().origin.z, -32768);

    // Radians in the panel, tenths of a degree to the lens stage.
    app->panels.process.setRotation(0, 0.7854f);
    app->panels.process.setRotation(1, 0.01f);
    app->panels.process.setRotation(2, 4.0f);
    EXPECT_FLOAT_EQ(camera->origins.back().rotation.x, 45.0f);
    EXPECT_FLOAT_EQ(camera->origins.back().rotation.y, 0.6f);
    EXPECT_FLOAT_EQ(camera->origins.back().rotation.z, 180.0f);
    EXPECT_FLOAT_EQ(app->processing.rotation[2], std::numbers::pi_v<float>);

    // A gain of 60 is held to 50 and a gamma of 0 is raised to 0.1.
    app->panels.view.setGrayTone(60.0f, 0.0f);
    EXPECT_FLOAT_EQ(app->render.grays()->gain(), 50.0f);
    EXPECT_FLOAT_EQ(app->render.grays()->gamma(), 0.1f);
    // A grid interval of 20 is raised to 100. The interleave distance of 200000 is held to 100000,
    // and a step of 3 comes back as 2.
    app->panels.view.setGridInterval(20);
    EXPECT_EQ(app->view.gridInterval, 100);
    app->panels.view.setInterleave(true, 200000, 3);
    const InterleaveSettings thinning = app->render.pointCloud()->interleave();
    EXPECT_FLOAT_EQ(thinning.distance, 100000.0f);
    EXPECT_EQ(thinning.step, 2);
}

TEST_F(PanelLogic, DepthColourControlsKeepEightMillimetresApart) {
    start();
    openCamera();  // mode range 100-4000 mm
    ASSERT_EQ(app->view.modeRange, (RangeU16{100, 4000}));
    // The maximum text is right-aligned to five digits (" 4000", "65534") and the minimum text is
    // not padded.
    EXPECT_EQ(rangeTexts(app->view.modeRange)[0], "100 mm");
    EXPECT_EQ(rangeTexts(app->view.modeRange)[1], " 4000 mm");
    // Copies of the bar and its version are kept so the test can show that narrowing the table
    // redraws the bar.
    const std::vector<std::uint32_t> fullBar = app->view.colorBar;
    const std::uint64_t fullBarVersion = app->view.colorBarVersion;

    // Trace: a minimum of 500 lets the maximum range over 508..4000. Asking for a maximum of 400
    // gives 508, which limits the minimum to 100..500. Asking for a minimum of 700 then gives 500,
    // so the table covers 500..508.
    app->panels.view.setDepthColorMin(500);
    EXPECT_EQ(app->view.maxBounds, (std::array{508, 4000}));
    app->panels.view.setDepthColorMax(400);  // below what the maximum control allows
    EXPECT_EQ(app->view.colorMax, 508);
    EXPECT_EQ(app->view.minBounds, (std::array{100, 500}));
    app->panels.view.setDepthColorMin(700);
    EXPECT_EQ(app->view.colorMin, 500);
    EXPECT_EQ(app->render.colors()->range(), (RangeU16{500, 508}));
    // The bar still spans the mode range, now coloured by the narrow table.
    EXPECT_EQ(app->view.colorBar.size(), fullBar.size());
    EXPECT_NE(app->view.colorBar, fullBar);
    // The bar's first entry is the narrowed table's colour for 100 mm, the mode's minimum, which
    // shows the bar is still sampled across the whole mode range.
    EXPECT_EQ(app->view.colorBar.front(), app->render.colors()->lookup(100));
    EXPECT_GT(app->view.colorBarVersion, fullBarVersion) << "the panel uploads the bar again";

    // A mode refresh resets the controls to the mode's range.
    app->updateModeInfo();
    EXPECT_EQ(app->view.colorMin, 100);
    EXPECT_EQ(app->view.colorMax, 4000);
    // With no device open, the mode range falls back to 0..65534 mm.
    app->closeDevice();
    EXPECT_EQ(app->view.modeRange, (RangeU16{0, 65534}));
    EXPECT_EQ(rangeTexts(app->view.modeRange)[1], "65534 mm");
}

TEST_F(PanelLogic, TableChangesRecolourAtOnceOnlyWhilePaused) {
    FakeRawWindow& raw = startWithRawWindow();
    openPlayback();  // 320 x 240 depth and IR in the renderers
    app->startCapture();
    playbackState(PlayBack::Play);
    ASSERT_EQ(app->state.device(), DeviceStatus::Streaming);
    const RendererArray& r = app->render.all();
    // Every depth pixel is 1000 and every IR pixel is 2000, so pixel 0 stands for the whole image
    // when compared with a table lookup.
    r[kDrawDepth]->draw(ImageData{{}, std::vector<std::uint16_t>(320 * 240, 1000)});
    r[kDrawIr]->draw(ImageData{{}, std::vector<std::uint16_t>(320 * 240, 2000)});
    PcdData cloud;
    cloud.data = {Point3d{0, 0.0f, 0.0f, 1000.0f}};
    app->render.pointCloud()->drawPoints(cloud);
    // Each reader holds the renderer's mutex while it reads that renderer's output buffer.
    auto depthPixel = [&] {
        std::lock_guard lock(r[kDrawDepth]->mutex());
        return r[kDrawDepth]->rgba()[0];
    };
    auto irPixel = [&] {
        std::lock_guard lock(r[kDrawIr]->mutex());
        return r[kDrawIr]->rgba()[0];
    };
    auto pointColour = [&] {
        std::lock_guard lock(r[kDrawPcd]->mutex());
        return app->render.pointCloud()->coloredPoints()[0].attr;
    };
    const std::uint32_t depthBefore = depthPixel();
    const std::uint32_t irBefore = irPixel();

    // Streaming: the next frame shows the new tables.
    app->panels.view.setDepthColorMin(900);
    app->panels.view.setGrayTone(3.0f, 1.0f);
    EXPECT_EQ(depthPixel(), depthBefore);
    EXPECT_EQ(irPixel(), irBefore);
    EXPECT_EQ(raw.refreshes, 0);

    playbackState(PlayBack::Pause);
    ASSERT_EQ(app->state.device(), DeviceStatus::Pause);
    // The minimum of 900 set while streaming still holds, so the table is now 900..1200. The
    // stored depth of 1000 falls inside it and gets a new colour at once, in both the image and
    // the point cloud.
    app->panels.view.setDepthColorMax(1200);
    EXPECT_EQ(depthPixel(), app->render.colors()->lookup(1000));
    EXPECT_NE(depthPixel(), depthBefore);
    EXPECT_EQ(pointColour(), app->render.colors()->lookup(1000));
    EXPECT_EQ(raw.refreshes, 0) << "RAW planes are grey";
    // A grey-tone change re-renders the IR image and asks the RAW window for exactly one refresh.
    app->panels.view.setGrayTone(0.5f, 2.0f);
    EXPECT_EQ(irPixel(), app->render.grays()->lookup(2000));
    EXPECT_EQ(raw.refreshes, 1);
}

TEST_F(PanelLogic, GrayscalePointsNeedAnIrPlane) {
    start();
    openCamera();
    struct Case {
        std::uint8_t mode;
        int pointColor;  // after asking for Grayscale(IR)
    };
    // Mode 1 DepthIr, 2 DepthOnly, 3 RawOnly.
    for (const Case c : {Case{1, 1}, Case{2, 0}, Case{3, 0}}) {
        // Point colour is reset to 0 on each pass, so a refused request shows up as the value
        // staying 0.
        app->processing.pointColor = 0;
        camera->modeId = c.mode;
        app->updateModeInfo();
        const auto sent = eventsOf([&] { app->panels.view.setPointColor(1); });
        EXPECT_EQ(app->processing.pointColor, c.pointColor) << "mode " << int(c.mode);
        // An accepted request sends one event and a refused one sends none, so the event count
        // equals the resulting point colour.
        EXPECT_EQ(sent.size(), static_cast<std::size_t>(c.pointColor)) << "mode " << int(c.mode);
        // The IR point-colour control is locked exactly in the modes that refuse the request, the
        // modes without an IR plane.
        EXPECT_EQ(!locked(Control::IrPointColor), c.pointColor == 1);
    }
}

TEST_F(PanelLogic, CoordinatesPickTheViewsLines) {
    start();
    openCamera();
    app->panels.process.setPcdCoord(1);
    // Coordinate 1 selects grid lines and coordinate 0 selects rays. A wide grid already in place
    // is kept when coordinate 0 is chosen again.
    EXPECT_EQ(app->view.auxStyle, kLinesGrid);
    app->panels.process.setPcdCoord(0);
    EXPECT_EQ(app->view.auxStyle, kLinesRays);
    app->view.auxStyle = kLinesWideGrid;  // a field of view beyond 180 degrees
    app->panels.process.setPcdCoord(0);
    EXPECT_EQ(app->view.auxStyle, kLinesWideGrid);

    app->panels.view.selectViewPoint(kViewLeft);
    EXPECT_EQ(app->render.pointCloud()->camera().viewType(), kViewLeft);
    // 4000 mm divided into 1500 mm steps is 2.67, so the extent rounds up to 3 x 1500 = 4500.
    app->panels.view.setGridInterval(1500);
    EXPECT_EQ(app->render.pointCloud()->camera().gridExtent(), 4500u);  // 4000 mm rounded up
}

TEST_F(PanelLogic, WindowSizeChangesOnlyWithoutADevice) {
    start();
    // Double size doubles the main width, 2 x 1612 = 3224.
    app->setSizeMode(SizeMode::Double);
    EXPECT_EQ(app->window.layout.mainWidth, 3224);
    EXPECT_EQ(colorBarSize(app->window.layout.scale)[0], 600 - 33);
    openCamera();
    // With the camera open the request is ignored and the size stays Double. It applies only after
    // closeDevice.
    app->setSizeMode(SizeMode::Default);
    EXPECT_EQ(app->window.sizeMode, SizeMode::Double);
    app->closeDevice();
    app->setSizeMode(SizeMode::Default);
    EXPECT_EQ(app->window.layout.mainWidth, 1612);
}

TEST_F(PanelLogic, HiddenControlPanelLocksSaveAndReloadUntilShown) {
    start();
    openPlayback();
    ASSERT_FALSE(locked(Control::SaveConfig) || locked(Control::ReloadConfig));
    app->toggleControlPanel();
    EXPECT_TRUE(app->state.panelHidden());
    // Hiding the control panel takes 300 pixels from the main width, 1612 down to 1312.
    EXPECT_EQ(app->window.layout.mainWidth, 1312);
    EXPECT_TRUE(locked(Control::SaveConfig) && locked(Control::ReloadConfig));
    // Nothing unlocks them while hidden.
    app->exitSnapshot();
    app->setRecordStatus(RecordStatus::Finished);
    app->stopCapture();
    EXPECT_TRUE(locked(Control::SaveConfig) && locked(Control::ReloadConfig));

    app->toggleControlPanel();
    EXPECT_FALSE(app->state.panelHidden());
    EXPECT_EQ(app->window.layout.mainWidth, 1612);
    EXPECT_FALSE(locked(Control::SaveConfig) || locked(Control::ReloadConfig));

    // Shown again while streaming: Reload stays locked.
    app->startCapture();
    playbackState(PlayBack::Play);
    // Hiding and showing again while streaming unlocks Save only, because streaming alone keeps
    // Reload locked.
    app->toggleControlPanel();
    app->toggleControlPanel();
    EXPECT_FALSE(locked(Control::SaveConfig));
    EXPECT_TRUE(locked(Control::ReloadConfig));
}

TEST_F(PanelLogic, SnapshotTakeCompleteRetakeAndExit) {
    start();
    openPlayback();
    // The playback is open but not streaming, so the snapshot request is ignored.
    app->takeSnapshot(128);  // not streaming: locked
    EXPECT_FALSE(app->state.snapshotMode());
    app->startCapture();
    playbackState(PlayBack::Play);
    ASSERT_FALSE(locked(Control::TakeSnapshot));

    playback->stageEvents.clear();
    app->takeSnapshot(128);
    // Taking a snapshot sends item 0 to the drawing stage with the frame count as its value.
    EXPECT_EQ(playback->stageEvents, (std::vector<StageEvent>{{kDrawId, 0, 128}}));
    EXPECT_TRUE(app->state.snapshotMode());
    EXPECT_FALSE(locked(Control::ExitSnapshot));
    EXPECT_TRUE(locked(Control::SaveSnapshot) && locked(Control::SaveConfig) && locked(Control::ReloadConfig));
    EXPECT_TRUE(app->view.pcdForceRedraw);

    // Frames alone do not finish it; the drawing stage's end of data does.
    playback->queueFrame(3000);
    app->updateCapture();
    EXPECT_TRUE(locked(Control::SaveSnapshot));
    playback->drawSnapshotFrames(127);
    app->updateCapture();
    EXPECT_TRUE(locked(Control::SaveSnapshot));
    playback->drawSnapshotFrames(1);
    app->updateCapture();
    EXPECT_FALSE(locked(Control::SaveSnapshot));

    // Taken again: a new collection, nothing to save until it completes.
    app->takeSnapshot(128);
    EXPECT_TRUE(locked(Control::SaveSnapshot));

    playback->stageEvents.clear();
    app->exitSnapshot();
    // Exiting sends item 1 with no value to the drawing stage.
    EXPECT_EQ(playback->stageEvents, (std::vector<StageEvent>{{kDrawId, 1, -1}}));
    EXPECT_FALSE(app->state.snapshotMode());
    EXPECT_TRUE(locked(Control::ExitSnapshot) && locked(Control::SaveSnapshot));
    EXPECT_FALSE(locked(Control::SaveConfig));
    EXPECT_TRUE(locked(Control::ReloadConfig)) << "still streaming";
}

TEST_F(PanelLogic, SaveResultsBecomeNotices) {
    start();
    openCamera();
    // A snapshot of two frames; the drawing stage's part: the two frames
    // collected into depth and IR.
    app->startCapture();
    app->takeSnapshot(2);
    // The depth and IR renderers' collections are filled directly with two constant frames, 1000
    // and 1200, giving a complete snapshot to save.
    for (std::size_t i : {kDrawDepth, kDrawIr}) {
        DrawImage& r = *app->render.all()[i];
        r.beginSnapshot(2);
        r.addSnapshotFrame(ImageData{{}, std::vector<std::uint16_t>(320 * 240, 1000)});
        r.addSnapshotFrame(ImageData{{}, std::vector<std::uint16_t>(320 * 240, 1200)});
    }
    // Each query reports the bytes available: 2^40 for "plenty" and 10^9 for "tight". The tight
    // amount makes the save report full storage.
    const SpaceQuery plenty = [](const std::filesystem::path&, std::uint64_t& a) {
        a = std::uint64_t{1} << 40;
        return Success;
    };
    const SpaceQuery tight = [](const std::filesystem::path&, std::uint64_t& a) {
        a = 1000000000;
        return Success;
    };
    struct Case {
        const char* what;
        bool directoryExists;
        SpaceQuery space;
        Result deviceInfo;  // result of reading CMD_DEV_INFO
        int result;
        const char* title;
        const char* message;
    } cases[] = {
        {"saved", true, plenty, Success, 0, "Attention", "Saving snapshot is finished"},
        {"no directory", false, plenty, Success, 7, "Attention", "Snapshot directory is not exist"},
        {"disk full", true, tight, Success, 10, "Attention", "Snapshot target storage is full"},
        {"device", true, plenty, Timeout, 8, "Warning", "Failed to start saving snapshot"},
    };
    for (const Case& c : cases) {
        TempDir temp;
        // The "missing" path is never created, so that case finds no directory.
        app->paths.snapshot = c.directoryExists ? temp.path() : temp / "missing";
        app->paths.snapshotSpace = c.space;
        // Failures from the previous case are cleared, so only the "device" case fails to read
        // CMD_DEV_INFO.
        camera->getFailures.clear();
        if (c.deviceInfo != Success) {
            camera->getFailures[CMD_DEV_INFO] = c.deviceInfo;
        }
        LogCapture log;
        EXPECT_EQ(app->saveSnapshot(), c.result) << c.what;
        EXPECT_EQ(app->notice.title, c.title) << c.what;
        EXPECT_EQ(app->notice.message, c.message) << c.what;
        // The viewer stays in snapshot mode after each result, including each failure.
        EXPECT_TRUE(app->state.snapshotMode()) << c.what;
        if (c.result == 0) {
            // A successful save creates exactly one directory in the target.
            const auto dirs = std::distance(std::filesystem::directory_iterator(temp.path()), {});
            ASSERT_EQ(dirs, 1) << c.what;
            const auto saved = std::filesystem::directory_iterator(temp.path())->path();
            EXPECT_TRUE(std::filesystem::exists(saved / "SnapshotInfo.json"));
            EXPECT_TRUE(std::filesystem::exists(saved / "DepthStd.raw")) << "2 frames: deviation too";
            // IrImg.raw holds a single 16-bit 320 x 240 frame, 153600 bytes.
            EXPECT_EQ(std::filesystem::file_size(saved / "IrImg.raw"), 320u * 240u * 2u);
        }
    }
}

TEST_F(PanelLogic, RawWindowCanBeShownAgainAfterTheUserClosedIt) {
    // The camera setup is replaced whole here, so the RAW-only mode 3 added by PanelLogic::SetUp
    // is not present in this test.
    pipelines.setupCamera = [](ScriptedPipeline& p) {
        p.modes = {ScriptedPipeline::mode(1, {DepthIrRaw}), ScriptedPipeline::mode(2, {DepthOnly})};
        p.modeId = 1;
        p.imgKind = DepthIrRaw;
        p.formats[Depth] = qor::test::planeFormat(320, 240);
        p.formats[RawG1] = qor::test::planeFormat(320, 240);
    };
    FakeRawWindow& raw = startWithRawWindow();
    openCamera();
    // Right after opening, the RAW window is shown, so it is not offered for showing.
    EXPECT_FALSE(app->panels.view.rawWindowShowable()) << "shown";
    raw.userClosed = true;
    EXPECT_TRUE(app->panels.view.rawWindowShowable());
    app->panels.view.showRawWindow();
    EXPECT_EQ(raw.shows, 1);
    EXPECT_FALSE(app->panels.view.rawWindowShowable());

    // A mode without RAW planes has no window to show.
    raw.userClosed = true;
    // Mode 2 has no RAW plane. After the refresh the window cannot be offered even though the user
    // closed it, and showRawWindow leaves the show count at 1.
    camera->formats[RawG1] = {};
    camera->modeId = 2;
    app->updateModeInfo();
    EXPECT_FALSE(app->panels.view.rawWindowShowable());
    app->panels.view.showRawWindow();
    EXPECT_EQ(raw.shows, 1);
}

class ReloadConfig : public PanelLogic {
protected:
    // Switches the working directory into the temporary directory and writes a config there. The
    // config points playback at "other", enables the median filter and selects coordinate 1.
    void SetUp() override {
        PanelLogic::SetUp();
        previousDir = std::filesystem::current_path();
        std::filesystem::current_path(temp.path());  // where ViewerConfig.json is read
        std::filesystem::create_directory(temp / "other");
        ViewerConfig c;
        c.play_target = temp / "other";
        c.median_enable = true;
        c.pcd_coord = 1;
        ASSERT_EQ(saveViewerConfig(c), kConfigOk);
    }
    // Restores the working directory so later tests do not run inside this fixture's temporary
    // directory.
    void TearDown() override { std::filesystem::current_path(previousDir); }

    TempDir temp;
    std::filesystem::path previousDir;
};

TEST_F(ReloadConfig, AppliesTheFileAndRetargetsAStoppedPlayback) {
    start();
    app->paths.playback = "/recordings/first";
    openPlayback();
    // "-------" is shown until the play status has been read.
    ASSERT_EQ(app->readouts.playingRate, "-------");
    // A stopped playback can be retargeted. Its status, with a rate of 2500, is read again after
    // reloading.
    playback->playStatus = {PlayBack::Stop, 2500};
    playback->stageEvents.clear();
    app->reloadConfig();
    EXPECT_EQ(playback->playTarget, temp / "other");
    EXPECT_EQ(app->paths.playback, temp / "other");
    EXPECT_EQ(app->readouts.playingRate, "  25.00") << "the play status is read again";
    EXPECT_EQ(app->view.auxStyle, kLinesGrid);
    // The open device's stages follow the reloaded settings.
    EXPECT_TRUE(app->processing.medianEnable);
    const auto& ev = playback->stageEvents;
    // Smoothing item 3 with value 1 is the median filter turned on. Lens item 2 with value 1 is
    // coordinate 1; both come from the reloaded file.
    EXPECT_NE(std::find(ev.begin(), ev.end(), StageEvent{kSmoothingId, 3, 1}), ev.end());
    EXPECT_NE(std::find(ev.begin(), ev.end(), StageEvent{kLensId, 2, 1}), ev.end());

    // A target the device refuses: the one it plays stays.
    app->paths.playback = "/recordings/first";
    // The device refuses the play target, so the app keeps the path it was playing instead of
    // taking the one from the file.
    playback->setFailures[CMD_PLAY_TARGET] = NotAvailable;
    LogCapture log;
    app->reloadConfig();
    EXPECT_EQ(app->paths.playback, "/recordings/first");
}

}  // namespace
}  // namespace qor::viewer::test
