// The Linux capture through the fake kernel device: frames equal to ground
// truth, stale and damaged frames dropped, cancel, unplug, clean close.
#include "fake_kernel.h"

#include "camera/usb/linux/cap_linux.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace qor {
namespace {

using namespace std::chrono_literals;

// Fixture that drives a CapLinux over fake kernel node 3, backed by one emulator whose frames are
// numbered from 500. SetUp copies the depth rule and plane layouts from the emulator's current
// mode, so decoded planes can be compared byte for byte with the emulator's ground truth.
class CapLinuxTest : public testing::Test {
protected:
    void SetUp() override {
        // With the manual clock no frame arrives until pushFrames is called, so each test controls
        // exactly how many frames are pending at every capture.
        emu->setClock(emu::Emulator::Clock::Manual);
        emu->setFirstFrameNumber(500);
        emu::FakeCameraSetup setup;
        setup.node = 3;
        setup.emulator = emu;
        kernel.addCamera(setup);

        // These fields make up the depth rule the capture applies to each sample: scale, the
        // invalid bounds and the IR low level. Taking them from the emulator keeps decoding in
        // step with the truth planes.
        const emu::EmulatedMode mode = emu->firmware().currentMode();
        MotionInfo m;
        m.depth_scale = mode.depth_scale;
        const emu::FirmwareConfig st = emu->firmware().state();
        m.invalid_upper = st.identity.depth_invalid_upper;
        m.invalid_lower = st.identity.depth_invalid_lower;
        m.ir_low_lv = mode.ir_low_lv;
        m.frame_step = mode.frame_step;
        m.raw_count = mode.raw_count;
        m.fps = mode.fps;
        cap.setMotionInfo(m);
        RcvImgFmts fmts{};
        // Index 0 is depth and 1 is IR. Each plane's layout supplies the full size, the active
        // window and the columns where header items sit.
        for (int s : {0, 1}) {
            const emu::PlaneLayout& l = s == 0 ? mode.depth : mode.ir;
            RcvImgFmt& f = fmts[s];
            f.width = l.width;
            f.height = l.height;
            f.pixels = 1u * l.width * l.height;
            f.active_start[0] = l.active_x;
            f.active_start[1] = l.active_y;
            f.active_w = l.active_w;
            f.active_h = l.active_h;
            // The frame number is read from item column 1 and the temperature from item column 3
            // of the layout.
            f.items[kHeaderFrameNo] = {l.item_columns[1], 0, 3};
            f.items[kHeaderTemperature] = {l.item_columns[3], 1, 1};
            // Destination buffers hold exactly the active area, which is the size of the truth
            // planes they are compared with.
            frame.img[s].data.assign(1u * l.active_w * l.active_h, 0);
        }
        ASSERT_EQ(cap.openDevice(3), Success);
        ASSERT_EQ(cap.setRcvImgFmt(DepthIr, fmts), Success);  // the camera streams depth + IR
    }

    // Pushes `n` frames and waits until the kit has taken them from the kernel.
    void arrive(unsigned n) {
        emu->pushFrames(n);
        // Polls every millisecond for at most ten seconds. On timeout it returns without failing,
        // and the following capture assertions report the problem.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!kernel.drained(3) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(1ms);
        }
    }

    Result captureWait() { return cap.capture(frame, devMutex, true); }

    std::shared_ptr<emu::Emulator> emu = std::make_shared<emu::Emulator>();
    emu::FakeKernel kernel;
    // Declared after kernel so that kernel is already constructed when cap takes it in its
    // initializer.
    CapLinux cap{kernel, emu::FakeKernel::kDev};
    std::recursive_mutex devMutex;
    Frame frame;
};

TEST_F(CapLinuxTest, FramesMatchGroundTruth) {
    ASSERT_EQ(cap.startCapture(), Success);
    EXPECT_EQ(emu->firmware().state().mod_state, 3);
    for (std::uint32_t k = 0; k < 3; ++k) {
        arrive(1);
        // With frames starting at 500, only 501 and 502 are captured and checked.
        if (k == 0) continue;  // the first frame after a start is dropped
        ASSERT_EQ(captureWait(), Success);
        const std::uint32_t number = 500 + k;
        ASSERT_EQ(frame.img[Depth].info.number, number);
        const emu::GroundTruth truth = emu->truth(number);
        EXPECT_EQ(frame.img[Depth].data, truth.planes[Depth]);
        EXPECT_EQ(frame.img[Ir].data, truth.planes[Ir]);
    }
    ASSERT_EQ(cap.stopCapture(), Success);
    EXPECT_FALSE(emu->streaming());
    ASSERT_EQ(cap.closeDevice(), Success);
    EXPECT_EQ(kernel.openFds(), 0u);
}

TEST_F(CapLinuxTest, StaleFramesAreDroppedAndDamagedOnesDiscarded) {
    ASSERT_EQ(cap.startCapture(), Success);
    arrive(2);
    ASSERT_EQ(captureWait(), Success);  // 501; 500 was dropped
    arrive(5);  // the kit keeps the newest two
    ASSERT_EQ(captureWait(), Success);
    // Of the five frames 502 to 506, only 505 and 506 are kept. 505 carries kFrmErrLost because
    // 502 to 504 were skipped before it.
    EXPECT_EQ(frame.img[Depth].info.number, 505u);
    EXPECT_EQ(frame.img[Depth].info.frm_err, kFrmErrLost);
    ASSERT_EQ(captureWait(), Success);
    EXPECT_EQ(frame.img[Depth].info.number, 506u);
    EXPECT_EQ(frame.img[Depth].info.frm_err, 0);

    for (const bool errorFlag : {true, false}) {
        // Each pass spoils the first of two new frames, once with the error flag and once without:
        // 507 then 508 in the first pass, 509 then 510 in the second. The frame delivered is the
        // unspoiled one.
        kernel.spoilNextFrame(errorFlag);
        arrive(2);
        ASSERT_EQ(captureWait(), Success);
        EXPECT_EQ(frame.img[Depth].info.number, errorFlag ? 508u : 510u);
        EXPECT_EQ(frame.img[Depth].info.frm_err, kFrmErrLost);  // the damaged frame is missing
    }
}

TEST_F(CapLinuxTest, CancelEndsAWaitAtOnce) {
    ASSERT_EQ(cap.startCapture(), Success);
    // No frame is ever pushed, so this capture blocks until cancel. The 20 ms sleep gives the
    // thread time to start waiting.
    auto result = std::async(std::launch::async, [this] { return captureWait(); });
    std::this_thread::sleep_for(20ms);
    const auto start = std::chrono::steady_clock::now();
    cap.cancel();
    ASSERT_EQ(result.wait_for(1s), std::future_status::ready);
    EXPECT_EQ(result.get(), Canceled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
}

TEST_F(CapLinuxTest, AfterAnUnplugTheCaptureTimesOut) {
    ASSERT_EQ(cap.startCapture(), Success);
    arrive(2);
    ASSERT_EQ(captureWait(), Success);
    // After the unplug, the wait ends in Timeout, and stop and start both fail. Close still
    // succeeds and releases every descriptor, and the log shows errno 19, the ENODEV from
    // STREAMOFF.
    kernel.unplug(3);
    test::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(captureWait(), Timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(cap.stopCapture(), Failed);   // STREAMOFF: ENODEV
    EXPECT_EQ(cap.startCapture(), Failed);  // nothing to stream from
    EXPECT_EQ(cap.closeDevice(), Success);
    EXPECT_EQ(kernel.openFds(), 0u);
    EXPECT_NE(log.text().find("errno 19"), std::string::npos);
}

// STREAMON fails now and then on real hardware (ENOSPC while the USB
// bandwidth is short); the driver keeps the queued buffers until STREAMOFF.
// A failed start must leave the kit ready for the next one.
TEST_F(CapLinuxTest, AFailedStreamOnLeavesTheKitReadyForTheNextStart) {
    // Only the next STREAMON fails. The second start goes through and must log nothing.
    kernel.failNextStreamOn(ENOSPC);
    {
        test::LogCapture log;
        EXPECT_EQ(cap.startCapture(), Failed);
        EXPECT_NE(log.text().find("VIDIOC_STREAMON failed"), std::string::npos);
    }
    EXPECT_FALSE(emu->streaming());
    test::LogCapture log;
    ASSERT_EQ(cap.startCapture(), Success);
    EXPECT_EQ(log.text(), "");
    arrive(2);
    ASSERT_EQ(captureWait(), Success);
    // The delivered frame number is not fixed here, so the frame's own number selects the truth to
    // compare with.
    EXPECT_EQ(frame.img[Depth].data, emu->truth(frame.img[Depth].info.number).planes[Depth]);
    ASSERT_EQ(cap.stopCapture(), Success);
}

}  // namespace
}  // namespace qor
