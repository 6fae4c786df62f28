// The capture's request queue and stream handling: the first frame after a
// start, time-out, cancel, stop, non-waiting captures and stream reopening.
#include "camera/usb/cap_base.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace qor {
namespace {

using namespace std::chrono_literals;

// A stream whose frames arrive when the test says so. Every frame is a
// 4 x 3 depth plane carrying its number in the header.
class ManualCap final : public CapBase {
public:
    ManualCap() {
        MotionInfo m;
        m.fps = 3000;
        m.depth_scale = 16;
        setMotionInfo(m);
    }
    ~ManualCap() override { shutdownStream(); }

    static RcvImgFmts formats(std::uint16_t w = 4) {
        RcvImgFmts f{};
        f[Depth].width = w;
        f[Depth].height = 3;
        f[Depth].pixels = 3u * w;
        f[Depth].active_start[1] = 2;
        f[Depth].active_w = w;
        f[Depth].active_h = 1;
        f[Depth].items[kHeaderFrameNo] = {0, 0, 3};
        f[Depth].items[kHeaderTemperature] = {0, 1, 1};
        return f;
    }

    void arrive(unsigned n = 1) {
        waiting += n;
        frameArrived();
    }

    Result openDevice(unsigned short) override { return Success; }

    std::atomic<unsigned> waiting{0};
    std::atomic<unsigned> polls{0};
    std::atomic<unsigned> opens{0}, closes{0}, runs{0}, halts{0};
    std::atomic<std::uint32_t> nextNumber{1};
    Result takeResult = Success;
    unsigned refusedWidth = 0;  // a stream of this width cannot be opened
    bool refuseAll = false;     // no stream can be opened

protected:
    Result openStream(unsigned width, unsigned, std::uint16_t) override {
        ++opens;
        return refuseAll || width == refusedWidth ? Failed : Success;
    }
    Result closeStream() override {
        ++closes;
        return Success;
    }
    Result runStream() override {
        ++runs;
        return Success;
    }
    Result haltStream() override {
        ++halts;
        return Success;
    }
    unsigned framesWaiting() override {
        ++polls;
        return waiting;
    }
    Result takeFrame(std::uint16_t* dst) override {
        if (takeResult != Success) {
            return takeResult;
        }
        --waiting;
        const std::uint32_t n = nextNumber++;
        if (dst != nullptr) {
            std::fill(dst, dst + 12, 0);
            dst[0] = static_cast<std::uint16_t>(n & 0xFFF);
            dst[1] = static_cast<std::uint16_t>((n >> 12) & 0xFFF);
            dst[2] = static_cast<std::uint16_t>(n >> 24);
        }
        return Success;
    }
};

class CapCapture : public testing::Test {
protected:
    void SetUp() override {
        frame.img[Depth].data.resize(4);
        ASSERT_EQ(cap.setRcvImgFmt(DepthOnly, ManualCap::formats()), Success);
    }

    Result captureWait() { return cap.capture(frame, devMutex, true); }

    ManualCap cap;
    std::recursive_mutex devMutex;
    Frame frame;
};

TEST_F(CapCapture, FirstFrameAfterEveryStartIsDropped) {
    ASSERT_EQ(cap.startCapture(), Success);
    cap.arrive(2);
    ASSERT_EQ(captureWait(), Success);
    EXPECT_EQ(frame.img[Depth].info.number, 2u);  // frame 1 was dropped
    cap.nextNumber = 50;                            // a jump: counted as lost frames
    cap.arrive();
    ASSERT_EQ(captureWait(), Success);
    EXPECT_EQ(frame.img[Depth].info.frm_err, kFrmErrLost);

    ASSERT_EQ(cap.stopCapture(), Success);
    ASSERT_EQ(cap.startCapture(), Success);
    cap.nextNumber = 900;
    cap.arrive(2);
    ASSERT_EQ(captureWait(), Success);
    EXPECT_EQ(frame.img[Depth].info.number, 901u);
    EXPECT_EQ(frame.img[Depth].info.frm_err, 0);  // first delivered frame: no sequence check
}

TEST_F(CapCapture, WaitsForAFrameThatArrivesLater) {
    ASSERT_EQ(cap.startCapture(), Success);
    cap.arrive();  // dropped
    auto result = std::async(std::launch::async, [this] { return captureWait(); });
    std::this_thread::sleep_for(30ms);
    cap.arrive();
    ASSERT_EQ(result.get(), Success);
    EXPECT_EQ(frame.img[Depth].info.number, 2u);
}

TEST_F(CapCapture, TimesOutAfterASecondWithoutFrames) {
    ASSERT_EQ(cap.startCapture(), Success);
    test::LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(captureWait(), Timeout);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 1000ms);
    EXPECT_LT(took, 3000ms);
    EXPECT_NE(log.text().find("Timeout happen\n"), std::string::npos);
}

TEST_F(CapCapture, CancelReachesAWaitingCaptureOnce) {
    ASSERT_EQ(cap.startCapture(), Success);
    auto result = std::async(std::launch::async, [this] { return captureWait(); });
    std::this_thread::sleep_for(30ms);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(cap.cancel(), Success);
    ASSERT_EQ(result.wait_for(500ms), std::future_status::ready);
    EXPECT_EQ(result.get(), Canceled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    // The cancel is used up: the next capture delivers.
    cap.arrive(2);
    EXPECT_EQ(captureWait(), Success);
}

TEST_F(CapCapture, CancelBeforeTheCaptureIsKeptForIt) {
    ASSERT_EQ(cap.startCapture(), Success);
    cap.arrive(2);
    ASSERT_EQ(cap.cancel(), Success);
    EXPECT_EQ(captureWait(), Canceled);
    EXPECT_EQ(captureWait(), Success);
}

TEST_F(CapCapture, AfterStopACaptureSleepsUntilCancel) {
    ASSERT_EQ(cap.startCapture(), Success);
    ASSERT_EQ(cap.stopCapture(), Success);
    cap.arrive(3);  // frames the stream still had
    const unsigned pollsBefore = cap.polls;
    auto result = std::async(std::launch::async, [this] { return captureWait(); });
    EXPECT_EQ(result.wait_for(150ms), std::future_status::timeout);
    // Blocked on the request queue, not looking at the stream.
    EXPECT_EQ(cap.polls, pollsBefore);
    ASSERT_EQ(cap.cancel(), Success);
    ASSERT_EQ(result.wait_for(500ms), std::future_status::ready);
    EXPECT_EQ(result.get(), Canceled);
}

TEST_F(CapCapture, StartReachesACaptureWaitingWhileStopped) {
    auto result = std::async(std::launch::async, [this] { return captureWait(); });
    std::this_thread::sleep_for(20ms);
    {
        std::lock_guard lock(devMutex);
        ASSERT_EQ(cap.startCapture(), Success);
    }
    cap.arrive(2);
    ASSERT_EQ(result.wait_for(1000ms), std::future_status::ready);
    EXPECT_EQ(result.get(), Success);
}

TEST_F(CapCapture, NonWaitingCapture) {
    EXPECT_EQ(cap.capture(frame, devMutex, false), NotAvailable);  // not running
    ASSERT_EQ(cap.startCapture(), Success);
    EXPECT_EQ(cap.capture(frame, devMutex, false), NotAvailable);  // nothing waiting
    cap.arrive(2);
    EXPECT_EQ(cap.capture(frame, devMutex, false), NotAvailable);  // the dropped first frame
    EXPECT_EQ(cap.capture(frame, devMutex, false), Success);
    EXPECT_EQ(frame.img[Depth].info.number, 2u);
}

TEST_F(CapCapture, FrameReadFailureEndsTheCapture) {
    ASSERT_EQ(cap.startCapture(), Success);
    cap.arrive();
    cap.takeResult = Failed;
    test::LogCapture log;
    EXPECT_EQ(captureWait(), Failed);
    EXPECT_NE(log.text().find("Failed to get image : 12\n"), std::string::npos);
}

TEST_F(CapCapture, StreamReopensOnlyForANewSize) {
    EXPECT_EQ(cap.opens, 1u);
    ASSERT_EQ(cap.setRcvImgFmt(DepthOnly, ManualCap::formats()), Success);
    EXPECT_EQ(cap.opens, 1u);
    EXPECT_EQ(cap.closes, 0u);
    ASSERT_EQ(cap.setRcvImgFmt(DepthOnly, ManualCap::formats(6)), Success);
    EXPECT_EQ(cap.opens, 2u);
    EXPECT_EQ(cap.closes, 1u);
    ASSERT_EQ(cap.closeDevice(), Success);
    EXPECT_EQ(cap.closes, 2u);
    // Closed: a start has nothing to stream from and says so; a stop has
    // nothing to halt.
    test::LogCapture log;
    EXPECT_EQ(cap.startCapture(), InvalidState);
    EXPECT_NE(log.text().find("Video stream is not open\n"), std::string::npos);
    EXPECT_EQ(cap.stopCapture(), Success);
    EXPECT_EQ(cap.runs, 0u);
    EXPECT_EQ(cap.halts, 0u);
}

// A stream that cannot be opened for new formats leaves the formats in use
// and their stream: frames keep arriving as before.
TEST_F(CapCapture, RefusedReopenKeepsTheStreamInUse) {
    cap.refusedWidth = 6;
    {
        test::LogCapture log;
        EXPECT_EQ(cap.setRcvImgFmt(DepthOnly, ManualCap::formats(6)), Failed);
    }
    EXPECT_EQ(cap.formats()[Depth].width, 4);
    EXPECT_EQ(cap.opens, 3u);  // the first, the refused one, the old one again
    ASSERT_EQ(cap.startCapture(), Success);
    ASSERT_EQ(cap.runs, 1u);  // a stream to run, so frames can arrive
    cap.arrive(2);
    ASSERT_EQ(captureWait(), Success);
    EXPECT_EQ(frame.img[Depth].info.number, 2u);
}

// When not even the old stream opens again, a start says so instead of
// leaving a capture that waits for ever.
TEST_F(CapCapture, StartWithoutAStreamFails) {
    cap.refuseAll = true;
    test::LogCapture log;
    EXPECT_EQ(cap.setRcvImgFmt(DepthOnly, ManualCap::formats(6)), Failed);
    EXPECT_NE(log.text().find("Failed to open the previous stream(w:4, h:3) again\n"), std::string::npos);
    EXPECT_EQ(cap.startCapture(), InvalidState);
    EXPECT_EQ(cap.runs, 0u);
    // Formats whose stream opens make the capture usable again.
    cap.refuseAll = false;
    ASSERT_EQ(cap.setRcvImgFmt(DepthOnly, ManualCap::formats()), Success);
    ASSERT_EQ(cap.startCapture(), Success);
    cap.arrive(2);
    EXPECT_EQ(captureWait(), Success);
}

}  // namespace
}  // namespace qor
