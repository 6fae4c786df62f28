// What the camera controls of "Device Control" do on a scripted camera:
// mode changes, light times and auto exposure, thresholds, trigger and
// suppression, and the start of a recording with its refusals.
#include "app_fixture.h"
#include "log_capture.h"

#include <sorrel/record_thread.h>

namespace qor::viewer::test {
namespace {

// Each test starts with the camera open and its call log cleared, so counts only see the test's
// own commands.
class CameraControls : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        start();
        openCamera();
        camera->calls.clear();
    }

    void expectNotice(NoticeKind kind, const char* text) {
        EXPECT_TRUE(app->notice.open);
        EXPECT_EQ(app->notice.title, noticeTitle(kind));
        EXPECT_EQ(app->notice.message, text);
        // The notice is cleared so the next check starts from a closed notice.
        app->notice = {};
    }

    qor::test::LogCapture log;  // the wrappers' reports of refused properties
};

TEST_F(CameraControls, ModeChangeRefreshesTheModeOrKeepsTheSelection) {
    app->panels.camera.selectMode(1);
    EXPECT_EQ(camera->modeId, 2);
    EXPECT_EQ(*app->state.mode().index, 1);
    EXPECT_EQ(app->currentMode()->id, 2);
    EXPECT_EQ(app->view.viewLines, (std::vector<std::string>{"Depth + Point Cloud"}));
    EXPECT_FALSE(app->notice.open);

    // Picking the current line again sends nothing.
    app->panels.camera.selectMode(1);
    // The set call is still counted once, from the first selection.
    EXPECT_EQ(camera->count("set 5"), 1);

    camera->setFailures[CMD_MODE] = InvalidState;
    // A refused mode change warns and leaves both the selected line and the current mode at mode
    // id 2.
    app->panels.camera.selectMode(0);
    expectNotice(NoticeKind::Warning, "Failed to change Motion Mode");
    EXPECT_EQ(*app->state.mode().index, 1);
    EXPECT_EQ(app->currentMode()->id, 2);
}

TEST_F(CameraControls, LightTimesAreReadBackOrRestoredWhenRefused) {
    app->panels.camera.changeLightTimes(150);
    // The accepted value is read back into both the stored value and the slider's shown value.
    EXPECT_EQ(camera->lightTimes.value, 150u);
    EXPECT_EQ(app->mode.lightTimes.value, 150u);
    EXPECT_EQ(app->mode.lightTimesShown, 150u);

    camera->setFailures[CMD_LIGHT_TIMES] = OutOfRange;
    app->mode.lightTimesShown = 190;  // where the user dragged the slider
    app->panels.camera.changeLightTimes(190);
    expectNotice(NoticeKind::Warning, "Light Times is over the range");
    EXPECT_EQ(app->mode.lightTimes.value, 150u);
    // After a refusal the slider returns to the last accepted value, 150, not the dragged 190.
    EXPECT_EQ(app->mode.lightTimesShown, 150u);
}

TEST_F(CameraControls, AutoExposureAndItsIntervalReportRefusals) {
    app->panels.camera.changeAutoExposure(true);
    EXPECT_TRUE(camera->autoExposure);
    app->panels.camera.changeAEInterval(7);
    EXPECT_EQ(camera->aeInterval.value, 7);
    EXPECT_FALSE(app->notice.open);

    camera->setFailures[CMD_AE_STATE] = InvalidState;
    camera->setFailures[CMD_AE_INTERVAL] = OutOfRange;
    app->panels.camera.changeAutoExposure(false);
    expectNotice(NoticeKind::Warning, "Failed to change Auto Exposure");
    EXPECT_FALSE(app->mode.autoExposure);  // the checkbox keeps what was clicked
    app->panels.camera.changeAEInterval(200);
    expectNotice(NoticeKind::Warning, "Failed to change Auto Exposure Interval");
}

TEST_F(CameraControls, ThresholdsAreBothSentEvenWhenTheFirstIsRefused) {
    app->mode.irDarkThreshold.value = 64;
    app->panels.camera.applyThresholds();
    EXPECT_EQ(camera->irDark.value, 64);
    EXPECT_EQ(camera->rawSat.value, 3000);

    camera->setFailures[CMD_RAW_SAT_TH] = OutOfRange;
    app->panels.camera.applyThresholds();
    // Both commands were sent on each of the two applications, although the second one was
    // refused.
    EXPECT_EQ(camera->count("set 13"), 2);
    EXPECT_EQ(camera->count("set 14"), 2);
    expectNotice(NoticeKind::Warning, "Failed to change RAW Saturation threshold");

    // The raw saturation refusal stays in force, so both thresholds are refused here.
    camera->setFailures[CMD_IR_DARK_TH] = OutOfRange;
    app->panels.camera.applyThresholds();
    expectNotice(NoticeKind::Warning, "Failed to change IR Dark threshold");  // the later notice
}

TEST_F(CameraControls, SlaveTriggerLocksTheTypeAndARefusalKeepsTheOldType) {
    app->panels.camera.selectTriggerType(2);  // "Master"
    EXPECT_EQ(camera->trigger, Master);
    EXPECT_FALSE(app->state.slave());
    app->panels.camera.selectTriggerType(1);  // "Slave"
    EXPECT_EQ(app->mode.triggerType, Slave);
    EXPECT_TRUE(app->state.slave());

    camera->setFailures[CMD_EXT_TRG_TYPE] = InvalidState;
    app->panels.camera.selectTriggerType(0);
    expectNotice(NoticeKind::Warning, "Failed to change External Trigger type");
    EXPECT_EQ(app->mode.triggerType, Slave);
    EXPECT_TRUE(app->state.slave());

    // A camera that reports Slave on open is locked from the start.
    app->closeDevice();
    camera->setFailures.clear();
    camera->trigger = Slave;
    openCamera();
    EXPECT_TRUE(app->state.slave());
}

TEST_F(CameraControls, TriggerOffsetGoesOutInTenthsOfAMicrosecond) {
    // Microseconds go out multiplied by ten and rounded: 0.05 becomes 1, and 2.3 becomes 23 even
    // though 2.3f x 10 is slightly below 23.
    for (const auto& [us, tenths] : {std::pair{2.3f, 23}, {0.0f, 0}, {25.5f, 255}, {0.05f, 1}}) {
        app->mode.triggerOffset = us;
        app->panels.camera.applyTriggerOffset();
        EXPECT_EQ(camera->triggerOffset, tenths) << us;
    }
    camera->setFailures[CMD_EXT_TRG_OFFSET] = InvalidState;
    app->panels.camera.applyTriggerOffset();
    expectNotice(NoticeKind::Warning, "Failed to set external trigger offset");
}

TEST_F(CameraControls, InterferenceSuppressionSendsTheWholeRecord) {
    app->mode.intSupp.mode = 1;
    app->mode.intSupp.manual.value = 9;
    app->panels.camera.applyIntSupp();
    EXPECT_EQ(camera->intSupp.mode, 1);
    EXPECT_EQ(camera->intSupp.manual.value, 9);
    // Fields the test did not touch, such as auto3.max, are sent as they stand in the viewer's
    // record.
    EXPECT_EQ(camera->intSupp.auto3.max, app->mode.intSupp.auto3.max);
    camera->setFailures[CMD_INT_SUPP] = OutOfRange;
    app->panels.camera.applyIntSupp();
    expectNotice(NoticeKind::Warning, "Failed to set interference suppression info");
}

class Recording : public CameraControls {
protected:
    // Every recording test writes into the same record directory.
    void SetUp() override {
        CameraControls::SetUp();
        app->paths.record = "/data/recordings";
    }
    void startWith(const char* length) {
        setText(app->panels.camera.recordLength, length);
        app->panels.camera.startRecord();
    }
};

TEST_F(Recording, TenSecondsAtThirtyFpsInFilesOfOneMinute) {
    app->processing.distortionEnable = true;
    app->processing.flyingPixelEnable = true;
    startWith("10");
    ASSERT_EQ(camera->recordStarts.size(), 1u);
    const RecordStart& s = camera->recordStarts[0];
    EXPECT_EQ(s.target, "/data/recordings");
    // 10 s x 30 fps = 300 frames; one-minute files hold 60 x 30 = 1800 frames.
    EXPECT_EQ(s.frames, 300u);
    EXPECT_EQ(s.packing, 1800);
    EXPECT_TRUE(s.distortion && s.flying_pixel);
    EXPECT_FALSE(s.median || s.bilateral);
    EXPECT_EQ(app->state.record(), RecordStatus::Recording);
    EXPECT_TRUE(app->state.recording());
    EXPECT_FALSE(app->notice.open);
}

TEST_F(Recording, RefusalsBeforeTheRecordStage) {
    // 143165576 s x 30 fps = 4294967280 frames still fit in 32 bits; one more second (4294967310)
    // does not, which the first case refuses.
    startWith("143165576");
    EXPECT_EQ(camera->recordStarts.size(), 1u);
    // The accepted recording is stopped so that the cases below start from a stopped recorder.
    app->stopRecord();

    struct Case {
        const char* length;
        std::uint8_t packing;
        std::uint16_t fps;
        const char* notice;
    };
    const Case cases[] = {
        {"143165577", 60, 3000, "Record Length is over"},
        {"10", 255, 30000, "Record Packing size is over"},
        {"10", 0, 3000, "Record Packing size is shorter than one frame"},
        {"0", 60, 3000, "Record Length must over 0 sec"},
        {"", 60, 3000, "Record Length must over 0 sec"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        app->paths.recordPacking = c.packing;
        app->mode.modes[0].fps = c.fps;
        startWith(c.length);
        expectNotice(NoticeKind::Attention, c.notice);
    }
    // None of the refused cases reached the record stage: only the first start is listed.
    EXPECT_EQ(camera->recordStarts.size(), 1u);
    EXPECT_STREQ(app->panels.camera.recordLength.data(), "1");  // reset by the zero length

    app->paths.record.clear();
    startWith("10");
    // An empty record directory is refused before the record stage too.
    expectNotice(NoticeKind::Attention, "Record directory is not exist");
    EXPECT_EQ(camera->recordStarts.size(), 1u);
}

TEST_F(Recording, AnswersOfTheRecordStage) {
    struct Case {
        Result answer;
        NoticeKind kind;
        const char* notice;
        RecordStatus status;
    };
    const Case cases[] = {
        {InvalidArgument, NoticeKind::Attention, "Record target is already exist (retry later)", RecordStatus::Stopped},
        {NotAvailable, NoticeKind::Attention, "Record directory is not exist", RecordStatus::Stopped},
        {Full, NoticeKind::Attention, "Record target storage is full", RecordStatus::DiskFull},
        {Failed, NoticeKind::Warning, "Failed to start recording", RecordStatus::Stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        camera->recordStartResult = c.answer;
        // The status is reset before each case so that DiskFull from the previous case does not
        // carry over.
        app->setRecordStatus(RecordStatus::Stopped);
        startWith("10");
        expectNotice(c.kind, c.notice);
        EXPECT_EQ(app->state.record(), c.status);
        EXPECT_FALSE(app->state.recording());
    }
}

TEST_F(Recording, LengthFieldNormalisedAfterAnEdit) {
    // Zero and empty become 1, and a length beyond 32 bits is clamped to 4294967295.
    for (const auto& [typed, shown] : {std::pair{"0", "1"}, {"", "1"}, {"9999999999", "4294967295"}, {"42", "42"}}) {
        setText(app->panels.camera.recordLength, typed);
        app->panels.camera.editRecordLength();
        EXPECT_STREQ(app->panels.camera.recordLength.data(), shown) << typed;
    }
}

TEST_F(Recording, DeviceWithoutACurrentModeIsRefused) {
    app->closeDevice();
    // The camera reports mode 9, which its mode list does not contain, so the viewer has no
    // current mode after opening.
    camera->modeId = 9;  // not in its list
    app->mode.configuredMode = 9;
    openCamera();
    ASSERT_EQ(app->currentMode(), nullptr);
    startWith("10");
    expectNotice(NoticeKind::Attention, "Motion Mode is unknown");
    EXPECT_TRUE(camera->recordStarts.empty());
}

}  // namespace
}  // namespace qor::viewer::test
