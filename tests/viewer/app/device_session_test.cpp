// ViewerApp on scripted pipelines: targets, opening and closing, mode
// refresh, what is pushed to the stages, layout and the command line's
// recording.
#include "app_fixture.h"
#include "log_capture.h"

#include "../persist/temp_dir.h"

#include <smoothing/smoothing_thread.h>
#include <sorrel/lens_conv_thread.h>
#include <sorrel/record_thread.h>

#include <algorithm>

namespace qor::viewer::test {
namespace {

using qor::test::LogCapture;

// Each pipeline must hold exactly four stages in this order. The dynamic_cast checks tell the
// stage types apart, so swapping two stages fails here even though the count still matches.
TEST_F(AppTest, StagesInPipelineOrderOnBothPipelines) {
    start();
    for (ScriptedPipeline* p : {camera, playback}) {
        ASSERT_EQ(p->stages.size(), 4u);
        EXPECT_NE(dynamic_cast<SmoothingThread*>(p->stages[0].get()), nullptr);
        EXPECT_NE(dynamic_cast<LensConvThread*>(p->stages[1].get()), nullptr);
        EXPECT_NE(dynamic_cast<RecordThread*>(p->stages[2].get()), nullptr);
        EXPECT_EQ(p->stages[3]->getKind(), OtherStage);  // the drawing stage
    }
    // On both pipelines the device records the ids 1 to 4, one for each stage position 0 to 3
    // checked above.
    EXPECT_EQ(app->device.cameraIds, (StageIds{1, 2, 3, 4}));
    EXPECT_EQ(app->device.playbackIds, (StageIds{1, 2, 3, 4}));
}

// init_device returns false if either pipeline cannot be created. The camera is scripted with
// Failed and the playback pipeline with NotAvailable, so both results count as a failure.
TEST_F(AppTest, PipelineCreationFailuresEndStartUp) {
    pipelines.cameraCreate = Failed;
    LogCapture log;
    app = std::make_unique<ViewerApp>(scriptedFactory(pipelines));
    EXPECT_FALSE(app->init_device());
    EXPECT_NE(log.text().find("] Failed to create Camera"), std::string::npos);

    pipelines.cameraCreate = Success;
    pipelines.playbackCreate = NotAvailable;
    // A fresh capture for the second app, so the playback message is not matched against the text
    // of the camera run.
    LogCapture log2;
    app = std::make_unique<ViewerApp>(scriptedFactory(pipelines));
    EXPECT_FALSE(app->init_device());
    EXPECT_NE(log2.text().find("] Failed to create PlayBack"), std::string::npos);
}

// The playback directory is set after construction but before init_device. The scripted factory
// must receive exactly that string as the playback pipeline's parameter.
TEST_F(AppTest, PlaybackDirectoryOfTheConfigurationReachesThePipeline) {
    app = std::make_unique<ViewerApp>(scriptedFactory(pipelines));
    app->paths.playback = "/data/Rec_20260101_000000";
    ASSERT_TRUE(app->init_device());
    EXPECT_EQ(pipelines.playbackParam, "/data/Rec_20260101_000000");
}

TEST_F(AppTest, TargetLinesWithCamerasEndWithPlayback) {
    // Cameras with ids 0 and 3 give the lines "0 : R42K" and "3 : HXLD2250B-QR7". Each line shows
    // the device id, not its position, and the lines sit between the placeholder line and the
    // final PlayBack line.
    pipelines.setupCamera = [](ScriptedPipeline& p) { p.devices = {{0, "R42K"}, {3, "HXLD2250B-QR7"}}; };
    start();
    EXPECT_EQ(app->device.targetNames,
              (std::vector<std::string>{"Please select target", "0 : R42K", "3 : HXLD2250B-QR7", "PlayBack"}));

    // The first line opens nothing.
    EXPECT_FALSE(app->selectTarget(0));
    EXPECT_EQ(camera->count("wakeupPl 0") + playback->count("wakeupPl 0"), 0);

    // The last line opens the playback device although cameras exist.
    openPlayback();
    EXPECT_EQ(app->state.target(), kPlaybackTarget);
    EXPECT_EQ(playback->count("wakeupPl 0"), 1);
    // The camera pipeline's single recorded call is the device listing done at start-up; opening
    // playback sends it nothing.
    EXPECT_TRUE(camera->calls.size() == 1);  // only the device list
    EXPECT_EQ(app->state.device(), DeviceStatus::Stopped);
    // An opened playback device waits in Stopped. The window size control is locked while a device
    // is open; CloseWhileStreamingAndRecording shows it unlocked again after closing.
    EXPECT_TRUE(locked(Control::WindowSize));
}

TEST_F(AppTest, SecondCameraLineOpensThatDevicesId) {
    pipelines.setupCamera = [](ScriptedPipeline& p) { p.devices = {{0, "R42K"}, {3, "R42K"}}; };
    start();
    ASSERT_TRUE(app->selectTarget(2));
    EXPECT_EQ(app->state.target(), 1u);
    EXPECT_EQ(camera->count("wakeupPl 3"), 1);
}

// With no cameras, start-up raises no notice; only an explicit reload of the target panel shows
// the warning.
TEST_F(AppTest, NoCameraLeavesOnlyPlaybackAndReloadSaysSo) {
    pipelines.setupCamera = [](ScriptedPipeline& p) { p.devices.clear(); };
    start();
    EXPECT_EQ(app->device.targetNames, (std::vector<std::string>{"Please select target", "PlayBack"}));
    EXPECT_FALSE(app->notice.open);
    app->panels.target.reload();
    EXPECT_TRUE(app->notice.open);
    EXPECT_EQ(app->notice.title, "Warning");
    EXPECT_EQ(app->notice.message, "Camera device is not connected");
}

// Both device listings fail. Each failure is logged under reloadDevice with its pipeline name, and
// the scripted results appear as 12 and 7. Because the playback listing fails, not even the
// PlayBack line is added.
TEST_F(AppTest, DeviceListFailuresAreLogged) {
    pipelines.setupCamera = [](ScriptedPipeline& p) { p.listResult = Failed; };
    pipelines.setupPlayback = [](ScriptedPipeline& p) { p.listResult = NotAvailable; };
    LogCapture log;
    start();
    const std::string text = log.text();
    EXPECT_NE(text.find("[ERR][reloadDevice:"), std::string::npos);
    EXPECT_NE(text.find("] Camera::getDeviceList : 12\n"), std::string::npos);
    EXPECT_NE(text.find("] PlayBack::getDeviceList : 7\n"), std::string::npos);
    EXPECT_EQ(app->device.targetNames, (std::vector<std::string>{"Please select target"}));
}

TEST_F(AppTest, OpenFailureShowsNoticeAndResetsTheSelection) {
    start();
    camera->wakeResult = Failed;
    LogCapture log;
    EXPECT_FALSE(app->selectTarget(1));
    EXPECT_NE(log.text().find("[ERR][openDevice:"), std::string::npos);
    EXPECT_EQ(app->notice.message, "Failed to access target device");
    EXPECT_EQ(app->notice.title, "Warning");
    EXPECT_EQ(app->device.targetLine(), 0);
    EXPECT_EQ(app->state.target(), 0u);
    EXPECT_FALSE(app->state.open());
    EXPECT_EQ(app->state.device(), DeviceStatus::Closed);
}

TEST_F(AppTest, OpenPushesTheSettingsToTheStagesInOrder) {
    start();
    // Three processing settings are changed before opening, so the pushed values differ from the
    // defaults.
    app->processing.distortionEnable = true;
    app->processing.pcdCoord = 1;
    app->processing.medianEnable = true;
    openCamera();
    // After the device information: lens 1 2 3 4, then smoothing 3 4 5 6.
    std::vector<StageEvent> pushed(camera->stageEvents.end() - 8, camera->stageEvents.end());
    EXPECT_EQ(pushed, (std::vector<StageEvent>{{kLensId, 1, 1},
                                               {kLensId, 2, 1},
                                               {kLensId, 3, -1},
                                               {kLensId, 4, 0},
                                               {kSmoothingId, 3, 1},
                                               {kSmoothingId, 4, 0},
                                               {kSmoothingId, 5, 0},
                                               {kSmoothingId, 6, -1}}));
}

TEST_F(AppTest, FilterTheCameraAppliesIsLockedWithEveryStepBeforeIt) {
    // Chains onto the setup already held in pipelines, then clears bilateralUsable; the checks
    // below treat the bilateral filter as the one the camera applies.
    pipelines.setupCamera = [setup = pipelines.setupCamera](ScriptedPipeline& p) {
        setup(p);
        p.bilateralUsable = false;
    };
    start();
    openCamera();
    const auto& p = app->processing;
    // The filter the camera applies is shown enabled and locked, and the median filter is locked
    // with it. The flying pixel filter and distortion stay free.
    EXPECT_TRUE(locked(Control::BilateralFilter));
    EXPECT_TRUE(p.bilateralEnable);
    EXPECT_TRUE(locked(Control::MedianFilter));
    EXPECT_FALSE(locked(Control::FlyingPixelFilter));
    EXPECT_FALSE(locked(Control::Distortion));
    // Locked filters get no enable event when the settings are pushed.
    const auto& ev = camera->stageEvents;
    // Counts the smoothing-stage events with a given code over the whole event list. In
    // OpenPushesTheSettingsToTheStagesInOrder, codes 3 and 4 were both pushed on open.
    const auto sent = [&](unsigned char code) {
        return std::count_if(ev.begin(), ev.end(), [&](const StageEvent& e) {
            return e.procId == kSmoothingId && e.code == code;
        });
    };
    EXPECT_EQ(sent(3), 0);
    EXPECT_EQ(sent(4), 0);
    // Code 5 is still pushed exactly once, so only the locked controls lose their events.
    EXPECT_EQ(sent(5), 1);

    // Closing clears every lock.
    app->closeDevice();
    EXPECT_FALSE(locked(Control::BilateralFilter) || locked(Control::MedianFilter));
}

TEST_F(AppTest, CameraCorrectingDistortionLocksEverything) {
    pipelines.setupCamera = [setup = pipelines.setupCamera](ScriptedPipeline& p) {
        setup(p);
        // Here lensUsable is false. Distortion shows enabled and locked, and all three smoothing
        // filters are locked as well, a wider lock than in the bilateral case.
        p.lensUsable = false;
    };
    start();
    openCamera();
    const auto& p = app->processing;
    EXPECT_TRUE(locked(Control::Distortion) && p.distortionEnable);
    EXPECT_TRUE(locked(Control::MedianFilter) && locked(Control::BilateralFilter) &&
                locked(Control::FlyingPixelFilter));
    const auto& ev = camera->stageEvents;
    // The {kLensId, 1, 1} event, which comes first among the settings pushed in
    // OpenPushesTheSettingsToTheStagesInOrder, never reaches the lens stage.
    EXPECT_EQ(std::count(ev.begin(), ev.end(), StageEvent{kLensId, 1, 1}), 0);
}

TEST_F(AppTest, ConfiguredModeIsSelectedOnOpenWhenListed) {
    start();
    app->mode.configuredMode = 2;
    openCamera();
    // "set 5" sets property 5, and PropertyWrappersLogUnderTheirNames shows that CMD_MODE is
    // logged as Property(5). One such call means the configured mode 2 was sent on open.
    EXPECT_EQ(camera->count("set 5"), 1);
    EXPECT_EQ(app->currentMode()->id, 2);
    EXPECT_EQ(app->mode.configuredMode, 2);
    // Mode 2 of the scripted camera offers a single view line, and both image windows take their
    // kinds from it.
    EXPECT_EQ(app->view.viewLines, (std::vector<std::string>{"Depth + Point Cloud"}));
    EXPECT_EQ(app->view.windows.kinds, (std::array{WindowKind::Depth, WindowKind::PointCloud}));

    app->closeDevice();
    app->mode.configuredMode = 9;  // not a mode of this camera
    openCamera();
    // An unlisted mode 9 sends no further mode set, so the count stays 1, and configuredMode is
    // rewritten to 2.
    EXPECT_EQ(camera->count("set 5"), 1);
    EXPECT_EQ(app->mode.configuredMode, 2);
}

TEST_F(AppTest, ModeRefreshReadsTheModesSettings) {
    pipelines.setupCamera = [setup = pipelines.setupCamera](ScriptedPipeline& p) {
        // The output kind, auto exposure, field of view and one failing read are scripted before
        // opening, so the refresh on open has to read them all.
        setup(p);
        p.imgKind = DepthIrRaw;
        p.autoExposure = true;
        p.fov = {20000, 9000};
        p.getFailures[CMD_IR_DARK_TH] = Failed;
    };
    start();
    openCamera();
    const ModeState& m = app->mode;
    EXPECT_EQ(m.outputKindIndex, 1);  // DepthIrRaw is the mode's second kind
    EXPECT_EQ(app->view.primary, PrimaryImage::Raw);
    EXPECT_TRUE(app->state.mode().lightTimes);
    EXPECT_EQ(m.lightTimesShown, 80u);
    EXPECT_FALSE(camera->autoExposure);  // switched off on every refresh
    // The dark-threshold read is scripted to fail and its maximum stays 0. Other thresholds are
    // still read, such as the raw saturation value 3000.
    EXPECT_EQ(m.irDarkThreshold.max, 0);
    EXPECT_EQ(m.rawSatThreshold.value, 3000);
    EXPECT_EQ(m.jumpFrames, 300u);  // 10 s at 30 fps
    EXPECT_EQ(m.modeNames, (std::vector<std::string>{"1 : Mode 1", "2 : Mode 2"}));
    // The first field-of-view value, 20000, appears as 200.00 degrees, that is in hundredths. Row
    // 8 of the mode information holds it.
    EXPECT_EQ(m.infoRows[8], "200.00 (deg)");
    EXPECT_EQ(app->view.auxStyle, 2);  // beyond 180 degrees: the grid
    // The depth colour range comes from the mode, 100 to 4000, instead of the default 0 to 65534
    // that a closed device shows.
    EXPECT_EQ(app->view.modeRange, (RangeU16{100, 4000}));
}

TEST_F(AppTest, OutputKindsOutsideTheTableShowNothing) {
    pipelines.setupCamera = [](ScriptedPipeline& p) {
        // The only mode lists output kind 7, which is outside the kind table. It is logged by its
        // number, and both windows and the view line fall back to None.
        p.modes = {ScriptedPipeline::mode(1, {static_cast<ImgOutKind>(7)})};
        p.modeId = 1;
    };
    start();
    LogCapture log;
    openCamera();
    EXPECT_NE(log.text().find("] Unknown image output kind : 7\n"), std::string::npos);
    EXPECT_EQ(app->view.viewLines, (std::vector<std::string>{"None"}));
    EXPECT_EQ(app->view.windows.kinds, (std::array{WindowKind::None, WindowKind::None}));
}

TEST_F(AppTest, ModeMissingFromTheListLeavesNoMode) {
    pipelines.setupCamera = [](ScriptedPipeline& p) {
        // The camera reports mode 4 while only mode 1 is listed. updateImgKind logs an error,
        // there is no current mode and no view kinds are offered.
        p.modes = {ScriptedPipeline::mode(1, {DepthIr})};
        p.modeId = 4;
    };
    start();
    LogCapture log;
    openCamera();
    EXPECT_NE(log.text().find("[ERR][updateImgKind:"), std::string::npos);
    EXPECT_EQ(app->currentMode(), nullptr);
    EXPECT_EQ(app->view.viewKinds.size(), 0u);
}

TEST_F(AppTest, PropertyWrappersLogUnderTheirNames) {
    start();
    openCamera();
    // The failures are scripted after opening, so the open itself is not affected.
    camera->getFailures[CMD_DEV_INFO] = Unsupported;
    camera->setFailures[CMD_MODE] = OutOfRange;
    LogCapture log;
    DeviceInfo info;
    // A failed get or set returns false. It logs under the wrapper's own name with the property
    // number, 0 for CMD_DEV_INFO and 5 for CMD_MODE, followed by the scripted result, 11 and 4.
    EXPECT_FALSE(app->getDeviceProperty(CMD_DEV_INFO, &info));
    const std::uint8_t id = 3;
    EXPECT_FALSE(app->setDeviceProperty(CMD_MODE, &id));
    // A property with no scripted failure still succeeds after the others have failed.
    EXPECT_TRUE(app->getDeviceProperty(CMD_FOV, &info));
    const std::string text = log.text();
    EXPECT_NE(text.find("[ERR][getDeviceProperty:"), std::string::npos);
    EXPECT_NE(text.find("] Failed to get Property(0) : 11\n"), std::string::npos);
    EXPECT_NE(text.find("[ERR][setDeviceProperty:"), std::string::npos);
    EXPECT_NE(text.find("] Failed to set Property(5) : 4\n"), std::string::npos);
}

TEST_F(AppTest, CloseWhileStreamingAndRecording) {
    start();
    openCamera();
    // Closing from the busiest state, with capture and recording both active.
    app->startCapture();
    app->setRecordStatus(RecordStatus::Recording);
    app->closeDevice();
    EXPECT_EQ(camera->count("stopCapture"), 1);
    EXPECT_EQ(camera->count("shutdownPl"), 1);
    const auto stop = std::find(camera->calls.begin(), camera->calls.end(), "stopCapture");
    const auto shut = std::find(camera->calls.begin(), camera->calls.end(), "shutdownPl");
    // Capture must stop before the pipeline shuts down. Comparing the iterators checks the order
    // of the first occurrence of each call.
    EXPECT_LT(stop, shut);
    const auto& ev = camera->stageEvents;
    // The record stage receives a {1, -1} event during the close, and the record status ends
    // Stopped.
    EXPECT_NE(std::find(ev.begin(), ev.end(), StageEvent{kRecordId, 1, -1}), ev.end());
    EXPECT_EQ(app->state.device(), DeviceStatus::Closed);
    EXPECT_EQ(app->state.record(), RecordStatus::Stopped);
    EXPECT_FALSE(app->state.recording());
    EXPECT_FALSE(app->state.open());
    // Closing undoes each effect of the open: the window size is unlocked, the target line returns
    // to the placeholder, the window kinds, titles and view line read None, and the depth range is
    // back to 0 to 65534.
    EXPECT_FALSE(locked(Control::WindowSize));
    EXPECT_EQ(app->device.targetLine(), 0);
    EXPECT_EQ(app->view.windows.kinds, (std::array{WindowKind::None, WindowKind::None}));
    EXPECT_STREQ(windowTitle(app->view.windows.kinds[0], false), "None Image");
    EXPECT_EQ(app->view.viewLines, (std::vector<std::string>{"None"}));
    EXPECT_EQ(app->view.modeRange, (RangeU16{0, 65534}));
}

TEST_F(AppTest, FailedShutdownStillCloses) {
    start();
    openCamera();
    // Shutdown fails with the scripted result 12, yet the state still reaches Closed; only the log
    // records the failure.
    camera->shutdownResult = Failed;
    LogCapture log;
    app->closeDevice();
    EXPECT_NE(log.text().find("] Failed to close device : 12\n"), std::string::npos);
    EXPECT_EQ(app->state.device(), DeviceStatus::Closed);
    EXPECT_FALSE(app->state.open());
}

TEST_F(AppTest, DoubleSizeDoublesWindowsNoticesAndTextures) {
    start();
    app->window.sizeMode = SizeMode::Double;
    // The layout is recomputed explicitly after the size mode changes.
    app->updateLayout();
    EXPECT_EQ(app->window.layout.mainWidth, 3224);
    // The colour bar doubles both ways: (600 − 33) × 40 elements, against (300 − 33) × 20 at
    // normal size in DepthColourRangeKeepsEightMillimetres.
    EXPECT_EQ(app->view.colorBar.size(), static_cast<std::size_t>((600 - 33) * 40));
    openCamera();
    EXPECT_EQ(app->view.windows.formats[0].width, 640);
    EXPECT_EQ(app->view.windows.formats[1].height, 480);
    app->showNotice(NoticeKind::Attention, "Record is finished");
    // The notice is 348 by 144 and centred. Its top-left is the centre (1612, 600), half of 3224
    // by 1200, minus half its own size (174, 72).
    EXPECT_EQ(app->notice.rect.size, (Vec2{348, 144}));
    EXPECT_EQ(app->notice.rect.pos, (Vec2{1612 - 174, 600 - 72}));
}

TEST_F(AppTest, DepthColourRangeKeepsEightMillimetres) {
    start();
    app->setDepthColorRange({100, 104});
    // A range narrower than 8 is widened: {100, 104} becomes {100, 112}. The bounds follow as Min
    // up to 112 − 8 = 104 and Max from 100 + 8 = 108.
    EXPECT_EQ(app->view.modeRange, (RangeU16{100, 112}));
    EXPECT_EQ(app->view.minBounds, (std::array{100, 104}));
    EXPECT_EQ(app->view.maxBounds, (std::array{108, 112}));
    app->setDepthColorRange({65530, 65535});
    // Near the top, the maximum is capped at 65534 and the minimum is pulled down to 65534 − 8 =
    // 65526.
    EXPECT_EQ(app->view.modeRange, (RangeU16{65526, 65534}));
    app->setDepthColorRange({500, 3000});
    // A wide range {500, 3000} is kept as given, and the maximum's lower bound is 500 + 8 = 508.
    EXPECT_EQ(app->view.colorMin, 500);
    EXPECT_EQ(app->view.colorMax, 3000);
    EXPECT_EQ(app->view.maxBounds[0], 508);
    // At normal size the colour bar has (300 − 33) × 20 elements, half of the double-size bar each
    // way.
    EXPECT_EQ(app->view.colorBar.size(), static_cast<std::size_t>((300 - 33) * 20));
}

TEST_F(AppTest, OriginTransformInTenthsOfADegree) {
    start();
    openCamera();
    // Offsets pass through unchanged, up to 32767. Rotations given in radians arrive as degrees
    // rounded to tenths: 0.7854 rad is about 45.0002° and becomes 45.0, 0.01 rad is about 0.573°
    // and becomes 0.6, and −π gives −180.0.
    app->processing.offset = {40, -5, 32767};
    app->processing.rotation = {0.7854f, 0.01f, -3.14159265f};
    app->sendOriginTransform();
    // The last origin the camera pipeline received is the one just sent.
    const PosOrgRotation& pos = camera->origins.back();
    EXPECT_EQ(pos.origin.x, 40);
    EXPECT_EQ(pos.origin.y, -5);
    EXPECT_EQ(pos.origin.z, 32767);
    EXPECT_FLOAT_EQ(pos.rotation.x, 45.0f);
    EXPECT_FLOAT_EQ(pos.rotation.y, 0.6f);
    EXPECT_FLOAT_EQ(pos.rotation.z, -180.0f);
}

TEST_F(AppTest, RecordingThatIsNotOneShowsTheNoticeAndStaysUsable) {
    start();
    // Playback refuses the play target with NotAvailable. playRecording returns false, logs the
    // path, shows a Caution notice with the path in its detail, and never starts capture.
    playback->setFailures[CMD_PLAY_TARGET] = NotAvailable;
    LogCapture log;
    EXPECT_FALSE(app->playRecording("/nowhere/Rec_x"));
    EXPECT_NE(log.text().find("] Not exist record files in /nowhere/Rec_x\n"), std::string::npos);
    EXPECT_EQ(app->notice.title, "Caution");
    EXPECT_EQ(app->notice.message, "Not exist record files");
    EXPECT_EQ(app->notice.detail, "/nowhere/Rec_x: the playback device cannot read it");
    EXPECT_EQ(playback->count("startCapture"), 0);
    // Still usable: close and open the camera.
    app->closeDevice();
    openCamera();
}

TEST_F(AppTest, CommandLinePathThatCannotBeARecordingIsRefusedAndTheSavedOneStays) {
    TempDir temp;
    // The four directories cover, in order: a path that does not exist, a regular file, a
    // directory without RecInfo.json, and one holding RecInfo.json, which plays.
    test::writeText(temp / "file", "x");
    std::filesystem::create_directory(temp / "empty");
    std::filesystem::create_directory(temp / "Rec_1");
    test::writeText(temp / "Rec_1" / "RecInfo.json", "{}");
    struct Case {
        std::filesystem::path dir;
        const char* problem;  // empty: it plays
    };
    const Case cases[] = {{temp / "missing" / "dir", "does not exist"},
                          {temp / "file", "not a directory"},
                          {temp / "empty", "no RecInfo.json"},
                          {temp / "Rec_1", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        start();
        // The saved playback path is reset before each attempt, so a refusal can be seen to leave
        // it alone.
        app->paths.playback = "/recordings/saved";
        LogCapture log;
        const bool plays = app->openCommandLineRecording(c.dir);
        if (*c.problem == '\0') {
            EXPECT_TRUE(plays);
            // A real recording replaces the saved playback path and starts streaming at once.
            EXPECT_EQ(app->paths.playback, c.dir);
            EXPECT_EQ(app->state.device(), DeviceStatus::Streaming);
            continue;
        }
        EXPECT_FALSE(plays);
        EXPECT_EQ(app->notice.title, "Caution");
        EXPECT_EQ(app->notice.message, "Not exist record files");
        // The notice detail and the log line both join the path and the reason. The log text is
        // printed on a mismatch to show what was written.
        EXPECT_EQ(app->notice.detail, c.dir.string() + ": " + c.problem);
        const std::string logged = log.text();
        EXPECT_NE(logged.find("] Not exist record files in " + c.dir.string() + " : " + c.problem),
                  std::string::npos)
            << logged;
        // A refused path leaves the saved playback path untouched.
        EXPECT_EQ(app->paths.playback, "/recordings/saved");
        // Open on the playback target, stopped, for the user to pick another.
        EXPECT_TRUE(app->state.open());
        EXPECT_EQ(app->state.target(), kPlaybackTarget);
        EXPECT_EQ(app->state.device(), DeviceStatus::Stopped);
        EXPECT_EQ(playback->count("startCapture"), 0);
    }
}

TEST_F(AppTest, RecordingOnTheCommandLinePlays) {
    start();
    EXPECT_TRUE(app->playRecording("/data/Rec_20260101_000000"));
    // The path reaches the playback pipeline as its play target and is kept as the playback path.
    // The device ends up streaming on the playback target.
    EXPECT_EQ(playback->playTarget, "/data/Rec_20260101_000000");
    EXPECT_EQ(app->paths.playback, "/data/Rec_20260101_000000");
    EXPECT_EQ(app->state.target(), kPlaybackTarget);
    EXPECT_EQ(app->state.device(), DeviceStatus::Streaming);
}

}  // namespace
}  // namespace qor::viewer::test
