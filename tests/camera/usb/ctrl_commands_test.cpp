// Every command method against the emulated firmware: what a getter
// decodes equals what the camera holds, and what a setter sends is the
// documented request.
#include "camera/emulated/emu_ctrl.h"
#include "camera/emulated/emulator.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace qor {
namespace {

class CtrlCommands : public testing::Test {
protected:
    // SetUp puts the emulated firmware in processing mode 1 and opens device 0 after listing
    // devices, so every test starts with an open control; capIndex starts at 9 so that writing 0
    // to it is seen.
    void SetUp() override {
        emu->firmware().setProcMode(1);
        std::vector<ConnDevice> list;
        ASSERT_EQ(ctrl.getDeviceList(list), Success);
        unsigned int capIndex = 9;
        ASSERT_EQ(ctrl.openUsbDevice(0, capIndex), Success);
        EXPECT_EQ(capIndex, 0u);
    }

    // Members initialize in declaration order, so cfg must come before emu, which is built from
    // it, and emu before ctrl; the tests take their expected values from cfg.
    emu::FirmwareConfig cfg = emu::defaultConfig();
    std::shared_ptr<emu::Emulator> emu = std::make_shared<emu::Emulator>(cfg);
    emu::EmuCtrl ctrl{emu};
};

// Each getter fills only its own fields: getDevInfo leaves hw_kind and ld_wave at the 77 and 66
// set before it, and getLdInfo fills the laser fields without changing serial_no.
TEST_F(CtrlCommands, IdentityGetters) {
    const emu::Identity& id = cfg.identity;
    unsigned int hw = 0;
    ASSERT_EQ(ctrl.getHwKind(hw), Success);
    EXPECT_EQ(hw, id.hw_kind);

    DeviceInfo info;
    info.hw_kind = 77;
    info.ld_wave = 66;
    ASSERT_EQ(ctrl.getDevInfo(info), Success);
    EXPECT_EQ(info.serial_no, id.serial_no);
    EXPECT_EQ(info.map_ver, id.map_ver);
    EXPECT_EQ(info.firm_ver, id.firm_ver);
    EXPECT_EQ(info.adjust_no, id.adjust_no);
    EXPECT_EQ(info.correct_calib, id.correct_calib);
    EXPECT_EQ(info.hw_kind, 77u);  // not part of this answer
    EXPECT_EQ(info.ld_wave, 66);
    ASSERT_EQ(ctrl.getLdInfo(info), Success);
    EXPECT_EQ(info.ld_wave, id.ld_wave);
    EXPECT_EQ(info.ld_enable, id.ld_enable);
    EXPECT_EQ(info.serial_no, id.serial_no);

    unsigned short w = 0, h = 0, last = 0;
    Point2d pt;
    ASSERT_EQ(ctrl.getSensInfo(w, h, pt, last), Success);
    EXPECT_EQ(w, id.sens_w);
    EXPECT_EQ(h, id.sens_h);
    EXPECT_EQ(pt.x, id.sens_point_x);
    EXPECT_EQ(pt.y, id.sens_point_y);
    EXPECT_EQ(last, id.sens_last);

    CamFov fov;
    ASSERT_EQ(ctrl.getFovInfo(fov), Success);
    EXPECT_EQ(fov, (CamFov{id.fov_h, id.fov_v}));
    unsigned int focal = 0;
    ASSERT_EQ(ctrl.getFocalLength(focal), Success);
    EXPECT_EQ(focal, id.focal_len);
    // The nine distortion values come in two answers, dist[0] to dist[3] and dist[4] to dist[8].
    std::uint64_t d1[4] = {}, d2[5] = {};
    ASSERT_EQ(ctrl.getDistPrm1(d1), Success);
    ASSERT_EQ(ctrl.getDistPrm2(d2), Success);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d1[i], id.dist[i]);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d2[i], id.dist[4 + i]);
    unsigned short upper = 0, lower = 0;
    ASSERT_EQ(ctrl.getDepthInvalid(upper, lower), Success);
    EXPECT_EQ(upper, id.depth_invalid_upper);
    EXPECT_EQ(lower, id.depth_invalid_lower);
    std::vector<unsigned char> modes;
    ASSERT_EQ(ctrl.getModeEnables(modes), Success);
    // cfg enables modes 0 and 2.
    EXPECT_EQ(modes, (std::vector<unsigned char>{0, 2}));
    ModState st = ModState::Standby;
    ASSERT_EQ(ctrl.getModState(st), Success);
    EXPECT_EQ(static_cast<int>(st), 1);
    ModProcMode pm = ModProcMode::PowerUp;
    ASSERT_EQ(ctrl.getOperationMode(pm), Success);
    // Normal is wire value 1, the byte setOperationMode sends for it, in line with setProcMode(1)
    // in SetUp.
    EXPECT_EQ(pm, ModProcMode::Normal);
}

TEST_F(CtrlCommands, ModeGetters) {
    const emu::EmulatedMode& m = cfg.modes[1];  // id 2
    ModeInfo info;
    unsigned char scale = 0;
    LightTimesInfo lt;
    SignalThresholdInfo raw, dark;
    ASSERT_EQ(ctrl.getModeInfo(2, info, scale, lt, raw, dark), Success);
    EXPECT_EQ(info.range_calib, m.range_calib);
    EXPECT_EQ(info.range, (RangeU16{m.range_min, m.range_max}));
    EXPECT_EQ(lt.min, m.light_times.min);
    EXPECT_EQ(lt.value, m.light_times.value);
    EXPECT_EQ(lt.max, m.light_times.max);
    EXPECT_EQ(scale, m.depth_scale);
    EXPECT_EQ(info.fps, m.fps);
    EXPECT_EQ(raw.min, m.raw_sat.min);
    EXPECT_EQ(raw.value, m.raw_sat.value);
    EXPECT_EQ(raw.max, m.raw_sat.max);
    EXPECT_EQ(dark.min, m.ir_dark.min);
    EXPECT_EQ(dark.value, m.ir_dark.value);
    EXPECT_EQ(dark.max, m.ir_dark.max);

    unsigned short low = 0;
    ASSERT_EQ(ctrl.getIrLowLv(2, low), Success);
    EXPECT_EQ(low, m.ir_low_lv);
    unsigned char a = 9, b = 9;
    // The first value is reported as frame_step less one.
    ASSERT_EQ(ctrl.getTofDrive(2, a, b), Success);
    EXPECT_EQ(a, m.frame_step - 1);
    EXPECT_EQ(b, 0);  // three RAW planes
    ASSERT_EQ(ctrl.getImgThinCrop(2, info), Success);
    EXPECT_EQ(info.thin_w, 2);
    EXPECT_EQ(info.thin_h, 2);
    std::vector<ModOutKind> kinds;
    ASSERT_EQ(ctrl.getPsblImgKind(2, kinds), Success);
    // Kind 5 passes through as a plain value.
    EXPECT_EQ(kinds, (std::vector<ModOutKind>{ModOutKind::DepthOnly, ModOutKind::DepthIr, ModOutKind::DepthIrRaw,
                                              static_cast<ModOutKind>(5)}));
    std::string text;
    ASSERT_EQ(ctrl.getModeDescription(2, text), Success);
    EXPECT_EQ(text, m.description);
    IntSuppInfo is;
    ASSERT_EQ(ctrl.getIntSuppModeInfo(2, is), Success);
    EXPECT_EQ(is.auto3.min, m.int_supp.auto3.min);
    EXPECT_EQ(is.auto3.max, m.int_supp.auto3.max);
    EXPECT_EQ(is.manual.value, m.int_supp.manual.value);
    EXPECT_EQ(is.auto1.max, m.int_supp.auto1.max);

    // Plane layout of the current mode (0).
    const emu::PlaneLayout& p = cfg.modes[0].raw;
    RcvImgFmt f;
    ASSERT_EQ(ctrl.getImgFmt(ModImgKind::Raw, f), Success);
    EXPECT_EQ(f.width, p.width);
    EXPECT_EQ(f.height, p.height);
    EXPECT_EQ(f.pixels, 1u * p.width * p.height);
    EXPECT_EQ(f.active_start[0], p.active_x);
    EXPECT_EQ(f.active_start[1], p.active_y);
    EXPECT_EQ(f.active_w, p.active_w);
    EXPECT_EQ(f.active_h, p.active_h);
    // Each header item takes its column from item_columns with fixed other fields, 0, 3 for the
    // frame number, 1, 1 for the temperature and 0, 4 for item 2, the same ones plane() uses in
    // the decode tests.
    EXPECT_EQ(f.items[kHeaderFrameNo], (HeaderItem{p.item_columns[1], 0, 3}));
    EXPECT_EQ(f.items[kHeaderTemperature], (HeaderItem{p.item_columns[3], 1, 1}));
    EXPECT_EQ(f.items[2], (HeaderItem{p.item_columns[2], 0, 4}));
}

// Each setter must send exactly one command: the command code, a zero, then parameters little
// endian and zero padded to 8 bytes, or to 16 on selector 5 for setCalbOpInfo; 1500 = 0x05DC goes
// out as 0xDC, 0x05, and 0x01020304 as 4, 3, 2, 1.
TEST_F(CtrlCommands, SettersSendTheDocumentedRequest) {
    struct Case {
        const char* name;
        std::function<Result()> call;
        std::uint8_t selector;
        std::vector<std::uint8_t> bytes;  // from byte 0
    };
    IntSuppInfo is;
    is.mode = 2;
    is.manual.value = 4;
    is.auto1.value = 3;
    is.auto2.value = 2;
    is.auto3.value = 6;
    // setLightTimes and setAELightTimes share command 0x58. Order matters for the read-back:
    // setImgOutKind comes before setMode, which leaves mode 2's default kind.
    const Case cases[] = {
        {"setAEState", [&] { return ctrl.setAEState(true); }, 1, {0x1E, 0, 1, 0, 0, 0, 0, 0}},
        {"setAEInterval", [&] { return ctrl.setAEInterval(7); }, 1, {0x21, 0, 7, 0, 0, 0, 0, 0}},
        {"setExtTrgType", [&] { return ctrl.setExtTrgType(Master); }, 1, {0x25, 0, 3, 0, 0, 0, 0, 0}},
        {"setExtTrgOffset", [&] { return ctrl.setExtTrgOffset(200); }, 1, {0x27, 0, 200, 0, 0, 0, 0, 0}},
        {"setTmpCrctLT", [&] { return ctrl.setTmpCrctLT(0x01020304); }, 1, {0x28, 0, 4, 3, 2, 1, 0, 0}},
        {"setLightTimes", [&] { return ctrl.setLightTimes(1500); }, 1, {0x58, 0, 0xDC, 0x05, 0, 0, 0, 0}},
        {"setAELightTimes", [&] { return ctrl.setAELightTimes(1501); }, 1, {0x58, 0, 0xDD, 0x05, 0, 0, 0, 0}},
        {"setImgOutKind", [&] { return ctrl.setImgOutKind(ModOutKind::RawOnly); }, 1, {0x5B, 0, 4, 0, 0, 0, 0, 0}},
        {"setRawSatTh", [&] { return ctrl.setRawSatTh(0x0F00); }, 1, {0x5F, 0, 0x00, 0x0F, 0, 0, 0, 0}},
        {"setIrDarkTh", [&] { return ctrl.setIrDarkTh(0x01F4); }, 1, {0x61, 0, 0xF4, 0x01, 0, 0, 0, 0}},
        {"setIntSuppInfo", [&] { return ctrl.setIntSuppInfo(is); }, 1, {0x64, 0, 2, 4, 3, 2, 6, 0}},
        {"setMode", [&] { return ctrl.setMode(2); }, 1, {0x56, 0, 2, 0, 0, 0, 0, 0}},
        {"setOperationMode", [&] { return ctrl.setOperationMode(ModProcMode::Normal); }, 1, {0xE1, 0, 1, 0, 0, 0, 0, 0}},
        {"setCalbOpInfo", [&] { return ctrl.setCalbOpInfo(ModOutKind::DepthIr, 0x0102, 0x0304, 5, 6, 0x0708); }, 5,
         {0xE2, 0, 2, 0, 2, 1, 4, 3, 5, 6, 8, 7, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Commands are cleared per case, so the single request compared is the one this call sent.
        emu->firmware().clearCommands();
        EXPECT_EQ(c.call(), Success) << c.name;
        const auto cmds = emu->firmware().commands();
        ASSERT_EQ(cmds.size(), 1u) << c.name;
        EXPECT_EQ(cmds[0].selector, c.selector) << c.name;
        EXPECT_EQ(cmds[0].bytes, c.bytes) << c.name;
    }
    // The settings took effect in the camera, and the getters read them back.
    bool ae = false;
    unsigned char interval = 0, offset = 0, mode = 0;
    ExtTriggerType trg = Standalone;
    ModOutKind kind = ModOutKind::DepthIr;
    unsigned short raw = 0, dark = 0;
    IntSuppInfo back;
    ASSERT_EQ(ctrl.getAEState(ae), Success);
    ASSERT_EQ(ctrl.getAEInterval(interval), Success);
    ASSERT_EQ(ctrl.getExtTrgType(trg), Success);
    ASSERT_EQ(ctrl.getExtTrgOffset(offset), Success);
    ASSERT_EQ(ctrl.getMode(mode), Success);
    ASSERT_EQ(ctrl.getImgOutKind(kind), Success);
    EXPECT_TRUE(ae);
    EXPECT_EQ(interval, 7);
    EXPECT_EQ(trg, Master);
    EXPECT_EQ(offset, 200);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(kind, ModOutKind::DepthOnly);  // mode 2 cannot send RAW only: its default kind
    // After switching back to mode 0, light times read back as the last 0x58 value sent, 1501 from
    // setAELightTimes.
    ASSERT_EQ(ctrl.setMode(0), Success);
    unsigned int lt = 0;
    ASSERT_EQ(ctrl.getLightTimes(lt), Success);
    EXPECT_EQ(lt, 1501u);
    ASSERT_EQ(ctrl.getRawSatTh(raw), Success);
    ASSERT_EQ(ctrl.getIrDarkTh(dark), Success);
    EXPECT_EQ(raw, 0x0F00);
    EXPECT_EQ(dark, 0x01F4);
    ASSERT_EQ(ctrl.getIntSuppInfo(back), Success);
    EXPECT_EQ(back.mode, 2);
    EXPECT_EQ(back.auto3.value, 6);
    AEIntervalInfo aei;
    ASSERT_EQ(ctrl.getAEIntervalInfo(aei), Success);
    EXPECT_EQ(aei.min, cfg.ae_interval.min);
    EXPECT_EQ(aei.max, cfg.ae_interval.max);
    EXPECT_EQ(aei.value, 7);
    unsigned int aeLt = 0;
    // getAELightTimes reports the value set directly in the firmware here, not the one sent with
    // 0x58.
    emu->firmware().setAELightTimes(1234);
    ASSERT_EQ(ctrl.getAELightTimes(aeLt), Success);
    EXPECT_EQ(aeLt, 1234u);
}

// Each scripted fault hits the next exchange: flag 0xAA becomes OutOfRange, a wrong echo Failed, a
// timeout Timeout with the response-side log, and three busy answers are outlasted.
TEST_F(CtrlCommands, ScriptedFaultsReachTheCaller) {
    emu->firmware().failNext(0xAA);
    test::LogCapture log;
    EXPECT_EQ(ctrl.setMode(0), OutOfRange);
    emu->firmware().wrongEchoNext(0x57);
    unsigned char mode = 0;
    EXPECT_EQ(ctrl.getMode(mode), Failed);
    emu->firmware().timeoutNext();
    EXPECT_EQ(ctrl.getMode(mode), Timeout);
    emu->firmware().busyNext(3);
    EXPECT_EQ(ctrl.getMode(mode), Success);  // re-read without pause
    const std::string text = log.text();
    EXPECT_NE(text.find("Invalid param:flg=170, id=0x56"), std::string::npos);
    EXPECT_NE(text.find("Command not match : send=0x55 recv=0x57"), std::string::npos);
    EXPECT_NE(text.find("send Extension Unit failed(response)"), std::string::npos);
}

// 5000 light times, trigger type 9 and mode 1, which cfg does not enable, are each refused as
// OutOfRange.
TEST_F(CtrlCommands, CameraRefusesOutOfRangeSettings) {
    // The firmware checks too; the device never relies on that.
    EXPECT_EQ(ctrl.setLightTimes(5000), OutOfRange);
    EXPECT_EQ(ctrl.setExtTrgType(static_cast<ExtTriggerType>(9)), OutOfRange);
    EXPECT_EQ(ctrl.setMode(1), OutOfRange);
}

}  // namespace
}  // namespace qor
