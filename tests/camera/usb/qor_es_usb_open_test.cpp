// QorEsUsb: construction, the open sequence and what it reads.
#include "usb_device_fixture.h"

#include "log_capture.h"

namespace qor {
namespace {

using test::UsbDeviceTest;

// The constructor reports through its Result argument. Operation mode 1 yields InvalidArgument and
// logs the number.
TEST_F(UsbDeviceTest, OnlyOperationModeZeroIsAccepted) {
    auto emu = std::make_shared<emu::Emulator>();
    OpInfo op;
    op.op_mode = static_cast<OperationMode>(1);
    Result r = Success;
    test::LogCapture log;
    QorEsUsb d(op, &propMutex, std::make_unique<emu::EmuCtrl>(emu), std::make_unique<emu::EmuCap>(emu), r);
    EXPECT_EQ(r, InvalidArgument);
    EXPECT_NE(log.text().find("Invalid Operation Mode(1)\n"), std::string::npos);
}

// Each row sets the module state, processing mode and firmware version, then checks the open
// result, its log line and the processing-mode requests sent.
TEST_F(UsbDeviceTest, OpenOutcomes) {
    struct Case {
        const char* name;
        std::uint8_t modState;
        std::uint8_t procMode;
        Version firm;
        Result result;
        const char* log;
        std::vector<std::uint8_t> procModesSent;  // 0xE1 requests, in order
    };
    // Module state 0 is standby and 3 is still streaming. The firmware check runs before any
    // processing-mode change, so 3.2 at power-up sends nothing. Processing mode 0 gets one request
    // for 1, mode 3 gets 0 then 1, and mode 2 ends in InvalidState with no request. 3.1 passes at
    // each revision shown, while 3.2 and 2.1 are Unsupported.
    const Case cases[] = {
        {"after power-up", 1, 0, {3, 1, 7}, Success, "", {1}},
        {"already normal", 1, 1, {3, 1, 7}, Success, "", {}},
        {"special mode", 1, 3, {3, 1, 7}, Success, "", {0, 1}},
        {"unknown processing mode", 1, 2, {3, 1, 7}, InvalidState, "", {}},
        {"still streaming", 3, 1, {3, 1, 7}, Success, "", {}},
        {"standby", 0, 1, {3, 1, 7}, NotAvailable, "Module is still standby\n", {}},
        {"firmware 3.2 at power-up", 1, 0, {3, 2, 0}, Unsupported, "This firm is not supported(3.2.0)\n", {}},
        {"firmware 3.2 normal", 1, 1, {3, 2, 0}, Unsupported, "This firm is not supported(3.2.0)\n", {}},
        {"firmware 2.1", 1, 1, {2, 1, 7}, Unsupported, "This firm is not supported(2.1.7)\n", {}},
        {"any 3.1 revision", 1, 1, {3, 1, 65535}, Success, "", {}},
    };
    // Each case builds a fresh device from its own config through make.
    for (const Case& c : cases) {
        emu::FirmwareConfig cfg = emu::defaultConfig();
        cfg.mod_state = c.modState;
        cfg.proc_mode = c.procMode;
        cfg.identity.firm_ver = c.firm;
        make(cfg);
        test::LogCapture log;
        EXPECT_EQ(open(), c.result) << c.name;
        const std::string text = log.text();
        EXPECT_NE(text.find(c.log), std::string::npos) << c.name << ": " << text;
        std::vector<std::uint8_t> procSent;
        // The third byte of each 0xE1 command is the processing mode it asks for, and the
        // collected bytes are compared with the expected sequence.
        for (const auto& cmd : emu->firmware().commands()) {
            if (cmd.code == 0xE1) procSent.push_back(cmd.bytes[2]);
        }
        EXPECT_EQ(procSent, c.procModesSent) << c.name;
        if (c.result != Success) {
            // All or nothing: the transport is closed again.
            ExtTriggerType t;
            // Captures the closed transport's error log apart from the case's own log.
            test::LogCapture quiet;
            EXPECT_NE(dev->getExtTrgType(t), Success) << c.name;
        }
        // Closed on every pass, before the next case replaces the device.
        dev->closeDevice();
    }
}

TEST_F(UsbDeviceTest, OpenNeedsTheDeviceListAndACamera) {
    make();
    {
        test::LogCapture log;
        // Opening before getDeviceList has filled the list fails as if no camera were there.
        EXPECT_EQ(dev->openDevice(0), NotAvailable);
        EXPECT_NE(log.text().find("device is not found\n"), std::string::npos);
    }
    emu->setModelName("R42K ");  // a trailing blank is another model
    std::vector<ConnDevice> list;
    {
        test::LogCapture log;
        EXPECT_EQ(dev->getDeviceList(list), NotAvailable);
    }
    EXPECT_TRUE(list.empty());
    emu->setModelName("HXLD2250B-QR7");
    // With the model name restored, the camera is listed as id 0 and then opens.
    ASSERT_EQ(dev->getDeviceList(list), Success);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, 0);
    EXPECT_EQ(list[0].name, "HXLD2250B-QR7");
    EXPECT_EQ(dev->openDevice(0), Success);
}

TEST_F(UsbDeviceTest, OpenFailuresOnTheWay) {
    {
        make();
        // The next command times out, and the log shows that it hits the module-state read.
        emu->firmware().timeoutNext();
        test::LogCapture log;
        EXPECT_EQ(open(), Timeout);
        EXPECT_NE(log.text().find("Failed to get Module state\n"), std::string::npos);
    }
    {
        emu::FirmwareConfig cfg = emu::defaultConfig();
        cfg.modes[1].kinds = {5};  // nothing the library can show
        make(cfg);
        test::LogCapture log;
        // The second mode, offering only kind 5, is left with no kind, so open fails with
        // NotAvailable.
        EXPECT_EQ(open(), NotAvailable);
        EXPECT_NE(log.text().find("Output image kind is empty\n"), std::string::npos);
        std::vector<ModeInfo> modes{ModeInfo{}};
        dev->getProperty(CMD_MODE_LIST, Opened, &modes);
        EXPECT_TRUE(modes.empty());  // the half-read list is cleared
    }
    {
        emu::FirmwareConfig cfg = emu::defaultConfig();
        cfg.modes[0].kinds.push_back(5);
        // Kind 5 is listed but is also the current output kind, which open refuses as Unsupported.
        cfg.out_kind = 5;
        make(cfg);
        test::LogCapture log;
        EXPECT_EQ(open(), Unsupported);
        EXPECT_NE(log.text().find("Current Output kind is not supported\n"), std::string::npos);
    }
    {
        make();
        emu->firmware().failNext(0xA2, 0x5C);  // format read of the current kind
        test::LogCapture log;
        EXPECT_EQ(open(), Failed);
    }
}

TEST_F(UsbDeviceTest, OpenReadsTheDescriptions) {
    const emu::FirmwareConfig cfg = emu::defaultConfig();
    make(cfg);
    ASSERT_EQ(open(), Success);
    // Every expected value comes from the same config the emulator was built with.
    const emu::Identity& id = cfg.identity;

    DeviceInfo info;
    ASSERT_EQ(dev->getProperty(CMD_DEV_INFO, Opened, &info), Success);
    EXPECT_EQ(info.hw_kind, id.hw_kind);
    EXPECT_EQ(info.serial_no, id.serial_no);
    EXPECT_EQ(info.firm_ver, id.firm_ver);
    EXPECT_EQ(info.map_ver, id.map_ver);
    EXPECT_EQ(info.adjust_no, id.adjust_no);
    EXPECT_EQ(info.ld_wave, id.ld_wave);
    EXPECT_EQ(info.ld_enable, id.ld_enable);
    EXPECT_EQ(info.correct_calib, id.correct_calib);
    CamFov fov;
    ASSERT_EQ(dev->getProperty(CMD_FOV, Opened, &fov), Success);
    EXPECT_EQ(fov, (CamFov{id.fov_h, id.fov_v}));
    CamFilterInfo filt;
    ASSERT_EQ(dev->getProperty(CMD_CAM_FILTER, Opened, &filt), Success);
    EXPECT_TRUE(filt.cam_med_filt);  // serial bits 20-25 are 14
    EXPECT_FALSE(filt.cam_bil_filt);
    LensInfo lens;
    ASSERT_EQ(dev->getProperty(CMD_LENS_INFO, Opened, &lens), Success);
    EXPECT_EQ(lens.sens_w, id.sens_w);
    EXPECT_EQ(lens.sens_h, id.sens_h);
    EXPECT_EQ(lens.focal_len, id.focal_len);
    EXPECT_EQ(lens.dist, id.dist);
    EXPECT_FALSE(lens.cam_dist);
    EXPECT_EQ(lens.thin_w, 1);

    std::vector<ModeInfo> modes;
    ASSERT_EQ(dev->getProperty(CMD_MODE_LIST, Opened, &modes), Success);
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].id, 0);
    EXPECT_EQ(modes[0].description, "VGA 30fps");
    EXPECT_EQ(modes[0].img_kinds, (std::vector<ImgOutKind>{DepthOnly, IrOnly, DepthIr, DepthIrRaw, RawOnly}));
    EXPECT_TRUE(modes[0].lt_adjustable);
    EXPECT_EQ(modes[0].fps, 3000);
    EXPECT_EQ(modes[0].range, (RangeU16{150, 4000}));
    // Mode ids come from the firmware, so the second entry is id 2, not 1.
    EXPECT_EQ(modes[1].id, 2);
    EXPECT_EQ(modes[1].img_kinds, (std::vector<ImgOutKind>{DepthOnly, DepthIr, DepthIrRaw}));  // kind 5 ignored
    EXPECT_FALSE(modes[1].lt_adjustable);
    EXPECT_EQ(modes[1].thin_w, 2);
    EXPECT_EQ(modes[1].range_calib, 4);

    // The starting values 9 and RawOnly must be overwritten, which shows that the reads write
    // their outputs.
    std::uint8_t mode = 9;
    ImgOutKind kind = RawOnly;
    ASSERT_EQ(dev->getProperty(CMD_MODE, Opened, &mode), Success);
    ASSERT_EQ(dev->getProperty(CMD_IMG_KINDS, Opened, &kind), Success);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(kind, DepthIr);
    ImageFormats fmts;
    ASSERT_EQ(dev->getProperty(CMD_IMG_FORMAT, Opened, &fmts), Success);
    for (int s : {0, 1}) {
        EXPECT_EQ(fmts[s].width, 640);
        EXPECT_EQ(fmts[s].height, 480);
        EXPECT_EQ(fmts[s].active_w, 640);
        EXPECT_EQ(fmts[s].active_h, 480);
        EXPECT_EQ(fmts[s].pixels, 640u * 480u);
        EXPECT_EQ(fmts[s].bpp, 2);
        // Size is width times height times bpp: 640 x 480 x 2 = 614400 bytes.
        EXPECT_EQ(fmts[s].size, 640u * 480u * 2u);
    }
    // Only the first two slots are filled for DepthIr; slots 2 to 5 stay default.
    for (int s = 2; s < 6; ++s) EXPECT_EQ(fmts[s], ImageFormat{});
}

}  // namespace
}  // namespace qor
