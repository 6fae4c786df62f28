// QorEsUsb: setter checks before anything is sent, getters, mode and
// image-kind changes with their roll-back, start with the AE hand-over,
// the AE read-back every n-th frame.
#include "usb_device_fixture.h"

#include "log_capture.h"

#include <functional>

namespace qor {
namespace {

using test::UsbDeviceTest;

// Each test starts from a device that is already open on the default emulator configuration, with
// the firmware command log emptied, so command counts in a test cover only what that test sent.
class UsbProps : public UsbDeviceTest {
protected:
    // Clearing the log after open() matters: opening sends its own commands, and the zero-count
    // checks below depend on starting from an empty log.
    void SetUp() override {
        make();
        ASSERT_EQ(open(), Success);
        emu->firmware().clearCommands();
    }

    // The caller supplies the state rather than the device reading it, so a test can pass
    // Capturing without starting a capture, as the mode-while-capturing case and the light-times
    // set while capturing do.
    Result set(unsigned short id, const void* value, CamState state = Opened) {
        return dev->setProperty(id, state, value);
    }

    // In these tests mode 0 and mode 2 are accepted and mode 1 is refused.
    Result selectMode(std::uint8_t id) { return set(CMD_MODE, &id); }
};

// Each case gives a setter a value outside its range, or asks in a refused state, then checks the
// result code and the log text. It also checks that the firmware logged no command, which shows
// the check runs before anything is sent.
TEST_F(UsbProps, RefusedSettingsSendNothing) {
    struct Case {
        const char* name;
        std::function<Result()> call;
        Result result;
        const char* log;
    };
    // Only the value field matters here. The device's light-times range is 100 to 2000, so 99 and
    // 2001 are just outside it.
    auto lt = [this](std::uint32_t v) {
        LightTimesInfo i{0, 0, v};
        return set(CMD_LIGHT_TIMES, &i);
    };
    auto aeInterval = [this](std::uint8_t v) {
        AEIntervalInfo i{0, 0, v};
        return set(CMD_AE_INTERVAL, &i);
    };
    // One helper serves both thresholds, and the id picks the property. RAW saturation allows 100
    // to 4000 and IR dark allows values up to 500.
    auto th = [this](unsigned short id, std::uint16_t v) {
        SignalThresholdInfo i{0, 0, v};
        return set(id, &i);
    };
    auto trg = [this](std::uint8_t v) { return set(CMD_EXT_TRG_TYPE, &v); };
    // `which` picks one field to overwrite: 0 manual, 1 auto1, 2 auto2, 3 auto3. The defaults 3,
    // 2, 1 and 5 all lie inside the ranges, so only the chosen field is bad.
    auto supp = [this](std::uint8_t mode, int which, std::uint8_t v) {
        IntSuppInfo s;  // mode 0 ranges: manual 0-15, auto1 1-8, auto2 0-4, auto3 2-9
        s.mode = mode;
        s.manual.value = 3;
        s.auto1.value = 2;
        s.auto2.value = 1;
        s.auto3.value = 5;
        // The caller's ranges are never used.
        s.manual.min = s.auto1.min = s.auto2.min = s.auto3.min = 0;
        // A range of 0 to 255 would admit every value used here. So each refusal shows that the
        // limits come from the device's own ranges.
        s.manual.max = s.auto1.max = s.auto2.max = s.auto3.max = 255;
        RangeValueU8* p[4] = {&s.manual, &s.auto1, &s.auto2, &s.auto3};
        // For example, supp(1, 2, 5) sets auto2 to 5, one above its maximum of 4.
        if (which >= 0) p[which]->value = v;
        return set(CMD_INT_SUPP, &s);
    };
    // In the "suppression mode 3" case, manual is also out of range (99), yet the expected message
    // is the one about the mode. The empty log strings are found at position 0, so those cases
    // check only the result and the command count.
    const Case cases[] = {
        {"light times over", [&] { return lt(2001); }, OutOfRange, "light times is over [max:2000/set:2001]\n"},
        {"light times under", [&] { return lt(99); }, OutOfRange, "light times is under [min:100/set:99]\n"},
        {"AE interval under", [&] { return aeInterval(0); }, OutOfRange, "AE interval is under [min:1/set:0]\n"},
        {"AE interval over", [&] { return aeInterval(11); }, OutOfRange, "AE interval is over [max:10/set:11]\n"},
        {"RAW sat over", [&] { return th(CMD_RAW_SAT_TH, 4001); }, OutOfRange,
         "RAW Saturation Threshold is over [max:4000/set:4001]\n"},
        {"RAW sat under", [&] { return th(CMD_RAW_SAT_TH, 99); }, OutOfRange,
         "RAW Saturation Threshold is under [min:100/set:99]\n"},
        {"IR dark over", [&] { return th(CMD_IR_DARK_TH, 501); }, OutOfRange,
         "IR Dark Threshold is over [max:500/set:501]\n"},
        {"trigger 0", [&] { return trg(0); }, OutOfRange, "Invalid External Trigger Mode(0)\n"},
        {"trigger 4", [&] { return trg(4); }, OutOfRange, "Invalid External Trigger Mode(4)\n"},
        {"suppression mode 3", [&] { return supp(3, 0, 99); }, OutOfRange,
         "Interference Suppression Info mode is out of range [max:2/set:3]\n"},
        {"suppression manual", [&] { return supp(1, 0, 16); }, OutOfRange,
         "Interference Suppression Info manual parameter is out of range [min:0/max:15/set:16]\n"},
        {"suppression auto1", [&] { return supp(1, 1, 0); }, OutOfRange,
         "Interference Suppression Info auto parameter 1 is out of range [min:1/max:8/set:0]\n"},
        {"suppression auto2", [&] { return supp(1, 2, 5); }, OutOfRange,
         "Interference Suppression Info auto parameter 2 is out of range [min:0/max:4/set:5]\n"},
        {"suppression auto3", [&] { return supp(1, 3, 1); }, OutOfRange,
         "Interference Suppression Info auto parameter 3 is out of range [min:2/max:9/set:1]\n"},
        {"unknown mode", [&] { return selectMode(1); }, OutOfRange, "Invalid Motion Mode(1)\n"},
        {"mode while capturing", [&] { std::uint8_t m = 2; return set(CMD_MODE, &m, Capturing); }, InvalidState, ""},
        {"read-only identifier", [&] { DeviceInfo d; return set(CMD_DEV_INFO, &d); }, Unsupported, ""},
    };
    // The capture is created inside the loop, so each case reads only its own log output.
    for (const Case& c : cases) {
        test::LogCapture log;
        EXPECT_EQ(c.call(), c.result) << c.name;
        EXPECT_NE(log.text().find(c.log), std::string::npos) << c.name;
        // The count is cleared only once, before the loop. A command sent in one case would also
        // fail every later case, so a failure points to the first case that reports it.
        EXPECT_EQ(emu->firmware().commandCount(), 0u) << c.name;
    }
}

// In mode 2 the light times, AE state and AE interval are all refused as Unsupported, even for the
// in-range value 400. Back in mode 0, once AE is on, light times are refused as InvalidState
// instead.
TEST_F(UsbProps, FixedLightTimesAndAutoExposureRefuseChanges) {
    ASSERT_EQ(selectMode(2), Success);  // light times fixed at 400
    // Selecting the mode sends commands, so the log is cleared to make the count at the end cover
    // only the three refused setters.
    emu->firmware().clearCommands();
    LightTimesInfo lt{0, 0, 400};
    bool on = true;
    AEIntervalInfo iv{0, 0, 5};
    {
        // The capture is scoped so its text does not mix with the second capture further down.
        test::LogCapture log;
        EXPECT_EQ(set(CMD_LIGHT_TIMES, &lt), Unsupported);
        EXPECT_EQ(set(CMD_AE_STATE, &on), Unsupported);
        EXPECT_EQ(set(CMD_AE_INTERVAL, &iv), Unsupported);
        const std::string text = log.text();
        EXPECT_NE(text.find("Changing light times is disabled\n"), std::string::npos);
        EXPECT_NE(text.find("Set AE state is disabled\n"), std::string::npos);
        EXPECT_NE(text.find("Changing AE interval is disabled\n"), std::string::npos);
    }
    EXPECT_EQ(emu->firmware().commandCount(), 0u);

    ASSERT_EQ(selectMode(0), Success);
    // AE state is accepted in mode 0, and the firmware flag confirms the command arrived.
    ASSERT_EQ(set(CMD_AE_STATE, &on), Success);
    EXPECT_TRUE(emu->firmware().state().ae_on);
    emu->firmware().clearCommands();
    // 1000 lies inside mode 0's range of 100 to 2000, so the refusal comes from AE being on, not
    // from the range check.
    lt.value = 1000;
    test::LogCapture log;
    EXPECT_EQ(set(CMD_LIGHT_TIMES, &lt), InvalidState);
    EXPECT_NE(log.text().find("Changing light times is disabled while AE is enabled\n"), std::string::npos);
    EXPECT_EQ(emu->firmware().commandCount(), 0u);
}

// Each accepted set is read back. The range fields returned come from the device, even though the
// caller passed zeros.
TEST_F(UsbProps, AcceptedSettingsReachTheCamera) {
    LightTimesInfo lt{0, 0, 1500};
    ASSERT_EQ(set(CMD_LIGHT_TIMES, &lt, Capturing), Success);  // allowed while capturing
    // Both commands must be sent exactly once for a single light-times set.
    EXPECT_EQ(sent(0x58), 1u);
    EXPECT_EQ(sent(0x28), 1u);  // and to the temperature correction
    LightTimesInfo back;
    // Mode 0 reports 100 to 2000 here, while mode 2 reports 400 to 400.
    ASSERT_EQ(dev->getProperty(CMD_LIGHT_TIMES, Opened, &back), Success);
    EXPECT_EQ(back.min, 100u);
    EXPECT_EQ(back.max, 2000u);
    EXPECT_EQ(back.value, 1500u);

    // The same struct is reused, and its value is changed before the IR dark set.
    SignalThresholdInfo th{0, 0, 3000};
    ASSERT_EQ(set(CMD_RAW_SAT_TH, &th), Success);
    th.value = 250;
    ASSERT_EQ(set(CMD_IR_DARK_TH, &th), Success);
    SignalThresholdInfo raw, dark;
    ASSERT_EQ(dev->getProperty(CMD_RAW_SAT_TH, Opened, &raw), Success);
    ASSERT_EQ(dev->getProperty(CMD_IR_DARK_TH, Opened, &dark), Success);
    EXPECT_EQ(raw.value, 3000);
    EXPECT_EQ(raw.min, 100);
    EXPECT_EQ(raw.max, 4000);
    EXPECT_EQ(dark.value, 250);
    EXPECT_EQ(dark.max, 500);

    // The values sit on range edges: manual 15, auto2 4 and auto3 9 at their maximum, and auto1 1
    // at its minimum, so boundary values are accepted.
    IntSuppInfo s;
    s.mode = 2;
    s.manual.value = 15;
    s.auto1.value = 1;
    s.auto2.value = 4;
    s.auto3.value = 9;
    ASSERT_EQ(set(CMD_INT_SUPP, &s), Success);
    IntSuppInfo got;
    ASSERT_EQ(dev->getProperty(CMD_INT_SUPP, Opened, &got), Success);
    EXPECT_EQ(got.mode, 2);
    EXPECT_EQ(got.manual.value, 15);
    EXPECT_EQ(got.auto3.value, 9);
    EXPECT_EQ(got.auto1.min, 1);  // ranges from the mode
    EXPECT_EQ(got.auto1.max, 8);

    // 3 lies inside the interval range of 1 to 10.
    AEIntervalInfo iv{0, 0, 3};
    ASSERT_EQ(set(CMD_AE_INTERVAL, &iv), Success);
    AEIntervalInfo ivBack;
    ASSERT_EQ(dev->getProperty(CMD_AE_INTERVAL, Opened, &ivBack), Success);
    EXPECT_EQ(ivBack.min, 1);
    EXPECT_EQ(ivBack.max, 10);
    EXPECT_EQ(ivBack.value, 3);

    // The read-back starts from 0, so a getter that writes nothing fails the check.
    std::uint8_t offset = 42;
    ASSERT_EQ(set(CMD_EXT_TRG_OFFSET, &offset), Success);
    std::uint8_t offBack = 0;
    ASSERT_EQ(dev->getProperty(CMD_EXT_TRG_OFFSET, Opened, &offBack), Success);
    EXPECT_EQ(offBack, 42);

    emu->firmware().failNext(0xAA, 0x58);  // the camera may still refuse
    lt.value = 1600;
    test::LogCapture log;
    // The refusal injected by the emulator reaches the caller as OutOfRange, and the camera's
    // status is written in the log.
    EXPECT_EQ(set(CMD_LIGHT_TIMES, &lt), OutOfRange);
    EXPECT_NE(log.text().find("Failed to set light times : 4\n"), std::string::npos);
}

// The log line reads cur:2/set:3 for the Slave-to-Master request, and the library refuses that
// change while the device stays open.
TEST_F(UsbProps, SlaveTriggerCannotBeLeftUntilReopened) {
    std::uint8_t slave = Slave;
    std::uint8_t master = Master;
    ASSERT_EQ(set(CMD_EXT_TRG_TYPE, &slave), Success);
    {
        test::LogCapture log;
        EXPECT_EQ(set(CMD_EXT_TRG_TYPE, &master), InvalidState);
        EXPECT_NE(log.text().find("Invalid External Trigger Mode Transition(cur:2/set:3)\n"), std::string::npos);
    }
    // The camera reports another type at the next open.
    ASSERT_EQ(dev->closeDevice(), Success);
    // Only the first three bytes are set, and the rest are zero. The emulator stores this as the
    // camera's current setting, so the next open reads a different trigger type.
    std::uint8_t req[8] = {0x25, 0, 1};
    emu->firmware().setCur(1, req, 8);
    // Reopening replaces the recorded Slave type with the one the camera reports, so Master is
    // then accepted.
    ASSERT_EQ(open(), Success);
    EXPECT_EQ(set(CMD_EXT_TRG_TYPE, &master), Success);
}

// Mode 2 changes the depth plane to 320 x 240, the lens thinning to 2 x 2, and fixes light times
// at 400.
TEST_F(UsbProps, ModeChangeReconfiguresEverything) {
    ASSERT_EQ(selectMode(2), Success);
    const ModeState s = modeState();
    EXPECT_EQ(s.mode, 2);
    EXPECT_EQ(s.kind, DepthIr);
    EXPECT_EQ(s.formats[Depth].width, 320);
    EXPECT_EQ(s.formats[Depth].height, 240);
    EXPECT_EQ(s.lens.thin_w, 2);
    EXPECT_EQ(s.lens.thin_h, 2);
    LightTimesInfo lt;
    ASSERT_EQ(dev->getProperty(CMD_LIGHT_TIMES, Opened, &lt), Success);
    EXPECT_EQ(lt.min, 400u);
    EXPECT_EQ(lt.max, 400u);
}

TEST_F(UsbProps, FailedFormatReadKeepsTheOldModeInTheLibrary) {
    // This makes the next format read fail after the camera has already taken the mode command.
    emu->firmware().failNext(0xA2, 0x5C);
    test::LogCapture log;
    EXPECT_EQ(selectMode(2), Failed);
    EXPECT_NE(log.text().find("Failed to update image format\n"), std::string::npos);
    // 9 is not a valid mode, so a getter that writes nothing fails the check.
    std::uint8_t mode = 9;
    ImageFormats fmts;
    ASSERT_EQ(dev->getProperty(CMD_MODE, Opened, &mode), Success);
    ASSERT_EQ(dev->getProperty(CMD_IMG_FORMAT, Opened, &fmts), Success);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(fmts[Depth].width, 640);
    EXPECT_EQ(emu->firmware().state().mode, 2);  // the camera keeps the new mode
}

// When the AE read fails, the mode command is sent a second time with the old mode, and the
// firmware ends in mode 0.
TEST_F(UsbProps, FailedAutoExposureReadSendsTheOldModeBack) {
    emu->firmware().failNext(0xA2, 0x1D);
    test::LogCapture log;
    EXPECT_EQ(selectMode(2), Failed);
    EXPECT_EQ(emu->firmware().state().mode, 0);
    EXPECT_EQ(sent(0x56), 2u);
}

// With RAW output, each of the four RAW planes is 640 x 482, with its active area starting at row
// 2 and 480 rows high. A failed format read during a kind change keeps the old kind in the
// library.
TEST_F(UsbProps, ImageKindChangeAndItsRollBack) {
    ImgOutKind raw = DepthIrRaw;
    ASSERT_EQ(set(CMD_IMG_KINDS, &raw), Success);
    ImageFormats fmts;
    ASSERT_EQ(dev->getProperty(CMD_IMG_FORMAT, Opened, &fmts), Success);
    for (int s = RawG1; s <= RawG4; ++s) {
        EXPECT_EQ(fmts[s].width, 640) << s;
        EXPECT_EQ(fmts[s].height, 482) << s;  // RAW planes keep their header rows
        EXPECT_EQ(fmts[s].active_start[1], 2) << s;
        EXPECT_EQ(fmts[s].active_h, 480) << s;
    }

    ImgOutKind depthOnly = DepthOnly;
    // This makes the next format read during the switch to depth-only fail.
    emu->firmware().failNext(0xA2, 0x5C);
    {
        // This capture only keeps the expected error messages out of the test output.
        test::LogCapture log;
        EXPECT_EQ(set(CMD_IMG_KINDS, &depthOnly), Failed);
    }
    // The kind is preset to a different value so the getter must overwrite it.
    ImgOutKind kind = IrOnly;
    ASSERT_EQ(dev->getProperty(CMD_IMG_KINDS, Opened, &kind), Success);
    EXPECT_EQ(kind, DepthIrRaw);
    ASSERT_EQ(dev->getProperty(CMD_IMG_FORMAT, Opened, &fmts), Success);
    EXPECT_EQ(fmts[RawG4].pixels, 640u * 482u);  // reconfigured for the old kind
    EXPECT_EQ(emu->firmware().outKind(), 0);     // the camera keeps what was sent

    // In mode 2, RawOnly is refused before any command, and clearing the log lets the final count
    // prove that.
    ASSERT_EQ(selectMode(2), Success);
    emu->firmware().clearCommands();
    ImgOutKind rawOnly = RawOnly;
    test::LogCapture log;
    EXPECT_EQ(set(CMD_IMG_KINDS, &rawOnly), OutOfRange);
    EXPECT_NE(log.text().find("Invalid Output images(4)\n"), std::string::npos);
    EXPECT_EQ(emu->firmware().commandCount(), 0u);
}

// A mode whose formats the capture refuses, smaller or larger than those
// in use, leaves the library in the old mode as a whole: published
// formats, image kinds, lens data and decoding agree, so frame buffers
// sized from the published formats hold every frame decoded.
TEST_F(UsbDeviceTest, RefusedModeFormatsLeaveTheOldModeWhole) {
    // These are two plane layouts, one smaller and one larger than the 640 x 480 planes of mode 0.
    const emu::PlaneLayout small{320, 242, 0, 2, 320, 240, {0, 1, 4, 0, 2}};
    const emu::PlaneLayout large{4000, 3002, 0, 2, 4000, 3000, {0, 1, 4, 0, 2}};
    // Each layout is copied per loop pass, so setting active_x for IR leaves the depth layout
    // unchanged.
    for (emu::PlaneLayout layout : {small, large}) {
        SCOPED_TRACE(layout.width);
        emu::FirmwareConfig cfg = emu::defaultConfig();
        cfg.modes[1].depth = layout;
        layout.active_x = 1;  // the IR image area reaches past its plane
        cfg.modes[1].ir = layout;
        // Each pass rebuilds the emulator and the device from the changed configuration. The
        // previous pass closed its device first.
        make(cfg);
        ASSERT_EQ(open(), Success);
        std::uint8_t mode = 2;
        {
            test::LogCapture log;
            EXPECT_EQ(dev->setProperty(CMD_MODE, Opened, &mode), InvalidArgument);
            EXPECT_NE(log.text().find("Invalid received image format(slot:1)\n"), std::string::npos);
        }
        // Every published value must still be mode 0's: the mode, the kind, 640 x 480 planes and a
        // thinning of 1.
        const ModeState s = modeState();
        EXPECT_EQ(s.mode, 0);
        EXPECT_EQ(s.kind, DepthIr);
        EXPECT_EQ(s.formats[Depth].pixels, 640u * 480u);
        EXPECT_EQ(s.formats[Ir].pixels, 640u * 480u);
        EXPECT_EQ(s.lens.thin_w, 1);
        EXPECT_EQ(emu->firmware().state().mode, 2);  // the camera keeps what it accepted

        // Once the camera streams mode 0 again, frames decode as before.
        const std::uint8_t back[8] = {0x56, 0, 0};
        ASSERT_EQ(emu->firmware().setCur(1, back, 8), emu::XferStatus::Ok);
        Frame frame;
        // The buffers come from the published formats. If those were the refused mode's formats,
        // the decoded frames would not fit.
        sizeFrame(frame);
        ASSERT_EQ(dev->startCapture(), Success);
        // Two frames are pushed because the first frame after the start is dropped.
        emu->pushFrames(2);
        ASSERT_EQ(dev->capture(frame, devMutex, true), Success);
        // Ground truth is looked up by frame number, and the decoded depth and IR bytes are
        // compared in full.
        const emu::GroundTruth truth = emu->truth(frame.img[Depth].info.number);
        EXPECT_EQ(frame.img[Depth].data, truth.planes[Depth]);
        EXPECT_EQ(frame.img[Ir].data, truth.planes[Ir]);
        ASSERT_EQ(dev->stopCapture(), Success);
        ASSERT_EQ(dev->closeDevice(), Success);
    }
}

// An image kind whose formats the capture refuses (RAW planes of 65535 x
// 65535 samples, 8.6 GB each), and then a failed read while the old kind
// is restored: the published formats stay those of the old kind.
TEST_F(UsbDeviceTest, RefusedImageKindKeepsTheOldFormatsWhenItsRestoreFails) {
    emu::FirmwareConfig cfg = emu::defaultConfig();
    // A RAW plane of 65535 x 65535 samples is refused by the capture, which makes the kind change
    // fail after its format reads succeeded.
    cfg.modes[0].raw = emu::PlaneLayout{65535, 65535, 0, 2, 65535, 65533, {0, 1, 4, 0, 2}};
    make(cfg);
    ASSERT_EQ(open(), Success);
    emu->firmware().clearCommands();
    emu->firmware().failNext(0xA2, 0x5C, 3);  // depth, IR and RAW pass; the restore's depth read fails
    ImgOutKind kind = DepthIrRaw;
    {
        test::LogCapture log;
        // The error reported is the refused format, not the failed restore read.
        EXPECT_EQ(dev->setProperty(CMD_IMG_KINDS, Opened, &kind), InvalidArgument);
    }
    // Four reads were made: three for the new kind and one failed read while restoring the old
    // kind.
    EXPECT_EQ(sent(0x5C), 4u);
    const ModeState s = modeState();
    EXPECT_EQ(s.kind, DepthIr);
    EXPECT_EQ(s.formats[Depth].pixels, 640u * 480u);
    // The old kind has no RAW output, so its RAW slots must stay at zero size.
    for (int slot = RawG1; slot <= RawG4; ++slot) {
        EXPECT_EQ(s.formats[slot].pixels, 0u) << slot;
        EXPECT_EQ(s.formats[slot].size, 0u) << slot;
    }
}

// With AE on, starting a capture first reads the current light times, then writes them back, then
// checks streaming. A failure of that first read makes the start fail.
TEST_F(UsbProps, StartHandsTheLightTimesToAutoExposure) {
    bool on = true;
    ASSERT_EQ(set(CMD_AE_STATE, &on), Success);
    // Clearing the log makes cmds[0] the first command that startCapture sent.
    emu->firmware().clearCommands();
    ASSERT_EQ(dev->startCapture(), Success);
    const auto cmds = emu->firmware().commands();
    ASSERT_GE(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].code, 0x57);
    EXPECT_EQ(cmds[1].code, 0x58);
    // The light times travel little-endian in bytes 2 and 3, and 800 is mode 0's current value.
    EXPECT_EQ(cmds[1].bytes[2] | (cmds[1].bytes[3] << 8), 800);  // the mode's current light times
    EXPECT_EQ(cmds[2].code, 0x01);                               // then the streaming check
    EXPECT_EQ(emu->firmware().state().mod_state, 3);
    ASSERT_EQ(dev->stopCapture(), Success);

    // This makes the current-light-times read fail at the next start.
    emu->firmware().failNext(0xA2, 0x57);
    test::LogCapture log;
    EXPECT_EQ(dev->startCapture(), Failed);
    EXPECT_NE(log.text().find("Failed to get current light times : 12\n"), std::string::npos);
}

TEST_F(UsbProps, AutoExposureIsReadBackEveryNthFrame) {
    struct Case {
        bool ae;
        std::uint8_t interval;
        unsigned frames;
        std::size_t reads;
    };
    // The read count is the frame count divided by the interval, rounded down: 10 / 5 = 2, and 7 /
    // 3 = 2. With AE off there are no reads.
    for (const Case c : {Case{true, 5, 10, 2}, Case{true, 3, 7, 2}, Case{false, 5, 10, 0}}) {
        bool on = c.ae;
        AEIntervalInfo iv{0, 0, c.interval};
        ASSERT_EQ(set(CMD_AE_INTERVAL, &iv), Success);
        ASSERT_EQ(set(CMD_AE_STATE, &on), Success);
        // 1777 is the value the firmware's auto exposure reports when it is read back.
        emu->firmware().setAELightTimes(1777);
        Frame frame;
        sizeFrame(frame);
        ASSERT_EQ(dev->startCapture(), Success);
        // The log is cleared after the start, so only read-backs triggered by captured frames are
        // counted.
        emu->firmware().clearCommands();
        emu->pushFrames(1);  // dropped after the start
        for (unsigned i = 0; i < c.frames; ++i) {
            emu->pushFrames(1);
            ASSERT_EQ(dev->capture(frame, devMutex, true), Success);
        }
        // The reads run on another thread, so the count is polled instead of read once.
        EXPECT_TRUE(eventually([&] { return sent(0x22) == c.reads; })) << sent(0x22);
        // The back-command thread holds the property lock for its whole read.
        { std::lock_guard done(propMutex); }
        if (c.ae) {
            // Later frames report what auto exposure chose.
            emu->pushFrames(1);
            ASSERT_EQ(dev->capture(frame, devMutex, true), Success);
            // The light count is the value auto exposure chose, not the light times that were set.
            EXPECT_EQ(frame.img[Depth].info.light_cnt, 1777u);
        }
        ASSERT_EQ(dev->stopCapture(), Success);
    }
}

// If one plane's buffer is smaller than its format, capture returns Empty and logs the index of
// that plane.
TEST_F(UsbProps, CaptureChecksThePlaneBuffers) {
    Frame frame;
    sizeFrame(frame);
    // Ten samples is far below the IR plane's pixel count.
    frame.img[Ir].data.resize(10);
    test::LogCapture log;
    EXPECT_EQ(dev->capture(frame, devMutex, false), Empty);
    EXPECT_NE(log.text().find("Image[1] buffer is empty\n"), std::string::npos);
}

}  // namespace
}  // namespace qor
