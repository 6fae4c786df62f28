// PlFw(Usb) end to end through the real Linux transport and capture into
// the fake kernel device and the emulated camera, and an unplug mid-stream.
#include "fake_kernel.h"

#include "camera/usb/linux/cap_linux.h"
#include "camera/usb/linux/ctrl_linux.h"
#include "camera/usb/usb_platform.h"
#include "log_capture.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

namespace qor {
namespace {

class PassStage : public EvtThread {
public:
};

class LinuxPipeline : public testing::Test {
protected:
    void SetUp() override {
        emu::FirmwareConfig cfg = emu::defaultConfig();
        emu::EmulatedMode& m = cfg.modes[0];
        m.fps = 6000;
        for (emu::PlaneLayout* p : {&m.depth, &m.ir, &m.raw}) {
            *p = emu::PlaneLayout{160, 122, 0, 2, 160, 120, {0, 1, 4, 0, 2}};
        }
        camera = std::make_shared<emu::Emulator>(cfg);
        camera->setFirstFrameNumber(70);
        emu::FakeCameraSetup webcam;
        webcam.node = 0;
        webcam.product = "Integrated Webcam";
        kernel.addCamera(webcam);
        emu::FakeCameraSetup setup;
        setup.node = 2;
        setup.emulator = camera;
        setup.frameSizes = frameSizes;
        kernel.addCamera(setup);
        setUsbPlatformMaker([this] {
            return UsbPlatform{std::make_unique<CtrlLinux>(kernel, emu::FakeKernel::kSysfs, emu::FakeKernel::kDev),
                               std::make_unique<CapLinux>(kernel, emu::FakeKernel::kDev)};
        });
        Result r = Failed;
        pl = std::make_unique<PlFw>(CameraType::Usb, nullptr, r);
        ASSERT_EQ(r, Success);
        std::vector<ConnDevice> list;
        ASSERT_EQ(pl->getCamDeviceList(list), Success);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].name, "R42K");
        std::shared_ptr<EvtThread> stage = std::make_shared<PassStage>();
        unsigned short id = 0;
        ASSERT_EQ(pl->addPlProc(stage, 0, id), Success);
        ASSERT_EQ(pl->wakeupPl(list[0].id, false, nullptr), Success);
    }

    void TearDown() override {
        pl.reset();
        setUsbPlatformMaker(nullptr);
        EXPECT_EQ(kernel.openFds(), 0u);
    }

    emu::FakeKernel kernel;
    std::shared_ptr<emu::Emulator> camera;
    std::unique_ptr<PlFw> pl;
    std::vector<std::array<unsigned, 2>> frameSizes;  // advertised; empty: all the camera sends
};

// A video function that advertises only the size of mode 0 with depth and IR.
class LinuxPipelineOneSize : public LinuxPipeline {
protected:
    void SetUp() override {
        frameSizes = {{160, 244}};
        LinuxPipeline::SetUp();
    }
};

TEST_F(LinuxPipeline, StreamsGroundTruthFrames) {
    SignalThresholdInfo th{0, 0, 2500};
    ASSERT_EQ(pl->setCamProperty(CMD_RAW_SAT_TH, &th), Success);
    ASSERT_EQ(camera->firmware().currentMode().raw_sat.value, 2500u);
    ASSERT_EQ(pl->startCapture(), Success);
    std::uint16_t fps = kFpsUnknown;
    for (int i = 0; i < 40; ++i) {
        unsigned short proc = 9;
        FrameData* frame = nullptr;
        ASSERT_EQ(pl->getEvent(proc, &frame, true), Success);
        const std::uint32_t number = frame->img[Depth].info.number;
        const emu::GroundTruth truth = camera->truth(number);
        EXPECT_EQ(frame->img[Depth].data, truth.planes[Depth]) << number;
        EXPECT_EQ(frame->img[Ir].data, truth.planes[Ir]) << number;
        fps = frame->fps;
        ASSERT_EQ(pl->releaseBuf(&frame), Success);
    }
    EXPECT_GT(fps, 6000 * 8 / 10);
    EXPECT_LT(fps, 6000 * 12 / 10);
    ASSERT_EQ(pl->stopCapture(), Success);
    EXPECT_FALSE(camera->streaming());
    ASSERT_EQ(pl->shutdownPl(), Success);
}

TEST_F(LinuxPipeline, UnplugEndsInATimeoutEvent) {
    ASSERT_EQ(pl->startCapture(), Success);
    for (int i = 0; i < 3; ++i) {
        unsigned short proc = 9;
        FrameData* frame = nullptr;
        ASSERT_EQ(pl->getEvent(proc, &frame, true), Success);
        ASSERT_EQ(pl->releaseBuf(&frame), Success);
    }
    test::LogCapture log;
    kernel.unplug(2);
    Result event = Success;
    unsigned short proc = 9;
    for (int i = 0; i < 200 && event == Success; ++i) {
        FrameData* frame = nullptr;
        event = pl->getEvent(proc, &frame, true);
        if (event == Success) {
            pl->releaseBuf(&frame);  // frames already on their way
        }
    }
    EXPECT_EQ(event, Timeout);
    EXPECT_EQ(proc, 0);
    pl->stopCapture();
    pl->shutdownPl();
}

// Mode 2 needs a frame size the video function does not offer: the driver
// answers with the nearest one, the capture refuses it and keeps the stream
// of mode 0, and the library stays in mode 0 with its formats. The camera
// itself went over to mode 2, so a start fails (instead of succeeding with
// nothing ever arriving) until the mode is set again.
TEST_F(LinuxPipelineOneSize, ModeWithoutAnOfferedSizeIsRefused) {
    std::uint8_t mode = 2;
    {
        test::LogCapture log;
        EXPECT_NE(pl->setCamProperty(CMD_MODE, &mode), Success);
        EXPECT_NE(log.text().find("Video format not accepted (asked 320x484, got 160x244)"), std::string::npos);
    }
    ASSERT_EQ(pl->getCamProperty(CMD_MODE, &mode), Success);
    EXPECT_EQ(mode, 0);
    ImageFormats fmts;
    ASSERT_EQ(pl->getCamProperty(CMD_IMG_FORMAT, &fmts), Success);
    EXPECT_EQ(fmts[Depth].width, 160);
    EXPECT_EQ(fmts[Depth].height, 120);
    EXPECT_EQ(camera->firmware().state().mode, 2);
    {
        test::LogCapture log;
        EXPECT_NE(pl->startCapture(), Success);
        EXPECT_NE(log.text().find("VIDIOC_STREAMON failed"), std::string::npos);
    }

    mode = 0;
    ASSERT_EQ(pl->setCamProperty(CMD_MODE, &mode), Success);
    ASSERT_EQ(pl->startCapture(), Success);
    for (int i = 0; i < 3; ++i) {
        unsigned short proc = 9;
        FrameData* frame = nullptr;
        ASSERT_EQ(pl->getEvent(proc, &frame, true), Success);
        const emu::GroundTruth truth = camera->truth(frame->img[Depth].info.number);
        EXPECT_EQ(frame->img[Depth].data, truth.planes[Depth]);
        ASSERT_EQ(pl->releaseBuf(&frame), Success);
    }
    ASSERT_EQ(pl->stopCapture(), Success);
    ASSERT_EQ(pl->shutdownPl(), Success);
}

}  // namespace
}  // namespace qor
