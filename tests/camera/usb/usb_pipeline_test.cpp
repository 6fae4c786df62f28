// PlFw(Usb) end to end over the emulated camera: the library's own
// construction path builds QorEsUsb over the emulator's transport and
// capture, frames run through a stage to the application.
#include "camera/emulated/emulator.h"
#include "log_capture.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qor {
namespace {

class PassStage : public EvtThread {
public:
};

// A small 60.00 fps mode so that the test runs at full rate under sanitizers.
emu::FirmwareConfig smallCamera() {
    emu::FirmwareConfig cfg = emu::defaultConfig();
    emu::EmulatedMode& m = cfg.modes[0];
    m.fps = 6000;
    for (emu::PlaneLayout* p : {&m.depth, &m.ir, &m.raw}) {
        *p = emu::PlaneLayout{160, 122, 0, 2, 160, 120, {0, 1, 4, 0, 2}};
    }
    return cfg;
}

TEST(UsbPipeline, WithoutACameraNothingIsListed) {
    Result r = Failed;
    PlFw pl(CameraType::Usb, nullptr, r);
    ASSERT_EQ(r, Success);
    std::vector<ConnDevice> list{ConnDevice{}};
    test::LogCapture log;
    EXPECT_EQ(pl.getCamDeviceList(list), NotAvailable);
    EXPECT_TRUE(list.empty());
    EXPECT_NE(pl.wakeupPl(0, false, nullptr), Success);
}

TEST(UsbPipeline, StreamsGroundTruthFramesAtTheModeRate) {
    auto emu = std::make_shared<emu::Emulator>(smallCamera());
    emu->setFirstFrameNumber(1000);
    emu::EmulatorInstall install(emu);

    Result r = Failed;
    PlFw pl(CameraType::Usb, nullptr, r);
    ASSERT_EQ(r, Success);
    std::vector<ConnDevice> list;
    ASSERT_EQ(pl.getCamDeviceList(list), Success);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "R42K");
    std::shared_ptr<EvtThread> stage = std::make_shared<PassStage>();
    unsigned short id = 0;
    ASSERT_EQ(pl.addPlProc(stage, 0, id), Success);
    ASSERT_EQ(pl.wakeupPl(list[0].id, false, nullptr), Success);

    // Properties through the whole control path.
    DeviceInfo info;
    ASSERT_EQ(pl.getCamProperty(CMD_DEV_INFO, &info), Success);
    EXPECT_EQ(info.firm_ver, (Version{3, 1, 7}));
    LightTimesInfo lt{0, 0, 1200};
    ASSERT_EQ(pl.setCamProperty(CMD_LIGHT_TIMES, &lt), Success);
    ImageFormats fmts;
    ASSERT_EQ(pl.getCamProperty(CMD_IMG_FORMAT, &fmts), Success);
    EXPECT_EQ(fmts[Depth].pixels, 160u * 120u);
    EXPECT_EQ(fmts[Ir].pixels, 160u * 120u);

    ASSERT_EQ(pl.startCapture(), Success);
    constexpr int kFrames = 45;  // 30 frames make one rate measurement at 60 fps
    std::uint32_t prev = 0;
    std::uint16_t lastFps = kFpsUnknown;
    std::vector<std::uint32_t> numbers;
    for (int i = 0; i < kFrames; ++i) {
        unsigned short proc = 99;
        FrameData* frame = nullptr;
        ASSERT_EQ(pl.getEvent(proc, &frame, true), Success);
        ASSERT_EQ(proc, 0);
        ASSERT_NE(frame, nullptr);
        const std::uint32_t number = frame->img[Depth].info.number;
        const emu::GroundTruth truth = emu->truth(number);
        EXPECT_EQ(frame->img[Depth].data, truth.planes[Depth]) << number;
        EXPECT_EQ(frame->img[Ir].data, truth.planes[Ir]) << number;
        EXPECT_EQ(frame->img[Ir].info.number, number);
        EXPECT_EQ(frame->img[Depth].info.light_cnt, 1200u);
        EXPECT_EQ(frame->img[Depth].info.conv_stat, kConvStatCapture);  // this camera median-filters
        EXPECT_TRUE(frame->img[RawG1].data.empty());
        if (i > 0) {
            EXPECT_GT(number, prev);
            // Consecutive unless the emulator's queue overflowed; the flag says which.
            EXPECT_EQ(frame->img[Depth].info.frm_err == 0, number == prev + 1) << number;
        }
        prev = number;
        numbers.push_back(number);
        lastFps = frame->fps;
        ASSERT_EQ(pl.releaseBuf(&frame), Success);
    }
    // The meter counts the frames the library captured. On a busy machine the
    // emulator drops frames it could not deliver (flagged above), so the rate
    // to expect is the mode rate scaled by the frames captured over the frames
    // the camera produced in the last measurement (30 frames).
    ASSERT_NE(lastFps, kFpsUnknown);
    const std::uint32_t produced = numbers.back() - numbers[numbers.size() - 31];
    const double expected = 6000.0 * 30.0 / produced;  // fps x 100
    EXPECT_GT(lastFps, expected * 0.75) << produced << " frames produced";
    EXPECT_LT(lastFps, 6000 * 13 / 10);
    EXPECT_GE(prev, 1000u + kFrames);  // the first frame after the start was dropped

    ASSERT_EQ(pl.stopCapture(), Success);
    EXPECT_FALSE(emu->streaming());
    ASSERT_EQ(pl.shutdownPl(), Success);
}

}  // namespace
}  // namespace qor
