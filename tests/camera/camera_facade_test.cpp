// Camera facade: the state table, construction failures, property dispatch
// and refusals, and the two locks.
#include "log_capture.h"
#include "scripted_camera.h"
#include "test_pipeline.h"

#include <sorrel/camera.h>
#include <sorrel/playback.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace qor {
namespace {

using namespace std::chrono_literals;
using test::ScriptedCamera;

// Builds a camera around a ScriptedCamera. `device` is a raw pointer into the device the camera
// now owns, so it is valid only while `camera` lives.
struct Rig {
    explicit Rig(ScriptedCamera::Script script = {}) {
        auto dev = std::make_unique<ScriptedCamera>(script);
        device = dev.get();
        camera = test::makeCamera(std::move(dev));
    }
    // Relies on the order Closed < Opened < Capturing: Closed does nothing, Opened opens device 0,
    // and Capturing also starts capture.
    void bringTo(CamState state) {
        if (state >= Opened) {
            ASSERT_EQ(camera->openDevice(0), Success);
        }
        if (state >= Capturing) {
            ASSERT_EQ(camera->startCapture(), Success);
        }
    }
    // The state as the facade sees it, told apart by what it allows.
    CamState state() {
        // A closed camera refuses getProperty, which is read as Closed; LogCapture keeps the
        // refusal's log out of the output. The null value makes an opened camera answer
        // NullPointer rather than InvalidState.
        std::uint8_t mode = 0;
        test::LogCapture quiet;
        if (camera->getProperty(CMD_MODE, &mode) != Success) return Closed;
        // Writing a stream setting is refused only while capturing.
        return camera->setProperty(CMD_MODE, nullptr) == InvalidState ? Capturing : Opened;
    }
    ScriptedCamera* device;
    std::shared_ptr<Camera> camera;
};

struct StateCase {
    const char* name;
    CamState from;
    std::function<Result(Camera&)> op;
    Result expect;
    CamState to;
    // Expected counts are the device calls made by `op` alone, not the calls made by bringTo.
    unsigned opens, closes, starts, stops;  // device calls made by the operation
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class CameraStateTable : public ::testing::TestWithParam<StateCase> {};

TEST_P(CameraStateTable, FollowsTheStateTable) {
    const StateCase& c = GetParam();
    Rig rig;
    rig.bringTo(c.from);
    // The counters are read after bringTo, so only calls made by `op` are compared. For example,
    // CloseCapturing expects one stop and one close on the device.
    const unsigned o = rig.device->opens, cl = rig.device->closes, st = rig.device->starts, sp = rig.device->stops;
    {
        test::LogCapture quiet;
        EXPECT_EQ(c.op(*rig.camera), c.expect);
    }
    EXPECT_EQ(rig.device->opens - o, c.opens);
    EXPECT_EQ(rig.device->closes - cl, c.closes);
    EXPECT_EQ(rig.device->starts - st, c.starts);
    EXPECT_EQ(rig.device->stops - sp, c.stops);
    EXPECT_EQ(rig.state(), c.to);
}

Result open(Camera& c) { return c.openDevice(0); }
Result close(Camera& c) { return c.closeDevice(); }
Result start(Camera& c) { return c.startCapture(); }
Result stop(Camera& c) { return c.stopCapture(); }
Result cancel(Camera& c) { return c.cancel(); }

// Starting while capturing and stopping while opened both succeed without a device call, and
// closing a camera that is capturing stops it before closing it.
INSTANTIATE_TEST_SUITE_P(
    Facade, CameraStateTable,
    ::testing::Values(StateCase{"OpenClosed", Closed, open, Success, Opened, 1, 0, 0, 0},
                      StateCase{"OpenOpened", Opened, open, InvalidState, Opened, 0, 0, 0, 0},
                      StateCase{"OpenCapturing", Capturing, open, InvalidState, Capturing, 0, 0, 0, 0},
                      StateCase{"CloseClosed", Closed, close, Success, Closed, 0, 0, 0, 0},
                      StateCase{"CloseOpened", Opened, close, Success, Closed, 0, 1, 0, 0},
                      StateCase{"CloseCapturing", Capturing, close, Success, Closed, 0, 1, 0, 1},
                      StateCase{"StartClosed", Closed, start, InvalidState, Closed, 0, 0, 0, 0},
                      StateCase{"StartOpened", Opened, start, Success, Capturing, 0, 0, 1, 0},
                      StateCase{"StartCapturing", Capturing, start, Success, Capturing, 0, 0, 0, 0},
                      StateCase{"StopClosed", Closed, stop, InvalidState, Closed, 0, 0, 0, 0},
                      StateCase{"StopOpened", Opened, stop, Success, Opened, 0, 0, 0, 0},
                      StateCase{"StopCapturing", Capturing, stop, Success, Opened, 0, 0, 0, 1},
                      StateCase{"CancelClosed", Closed, cancel, InvalidState, Closed, 0, 0, 0, 0},
                      StateCase{"CancelOpened", Opened, cancel, Success, Opened, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The state moves only when the device call succeeds. A failed open stays Closed, a Timeout from
// start stays Opened, and a failed stop stays Capturing.
TEST(CameraFacade, FailedOperationsLeaveTheStateAsItWas) {
    ScriptedCamera::Script script;
    script.openResult = Failed;
    Rig failing(script);
    EXPECT_EQ(failing.camera->openDevice(0), Failed);
    EXPECT_EQ(failing.state(), Closed);

    Rig rig;
    rig.bringTo(Opened);
    rig.device->setStartResult(Timeout);
    EXPECT_EQ(rig.camera->startCapture(), Timeout);
    EXPECT_EQ(rig.state(), Opened);
    rig.device->setStartResult(Success);
    ASSERT_EQ(rig.camera->startCapture(), Success);
    rig.device->setStopResult(Failed);
    EXPECT_EQ(rig.camera->stopCapture(), Failed);
    EXPECT_EQ(rig.state(), Capturing);
}

// Each refusal logs an "[ERR][<method>:" line, and the text "Not Opened" appears in the log.
TEST(CameraFacade, ClosedCameraRefusesWithNotOpened) {
    Rig rig;
    test::LogCapture log;
    std::uint8_t mode = 0;
    Frame frame;
    EXPECT_EQ(rig.camera->getProperty(CMD_MODE, &mode), InvalidState);
    EXPECT_EQ(rig.camera->setProperty(CMD_MODE, &mode), InvalidState);
    EXPECT_EQ(rig.camera->capture(frame, false), InvalidState);
    const std::string text = log.text();
    EXPECT_NE(text.find("[ERR][getProperty:"), std::string::npos);
    EXPECT_NE(text.find("[ERR][setProperty:"), std::string::npos);
    EXPECT_NE(text.find("[ERR][capture:"), std::string::npos);
    EXPECT_NE(text.find("Not Opened\n"), std::string::npos);
}

// An unknown CameraType value leaves a camera that refuses every operation with InvalidState, or
// NotAvailable for getDeviceList. A Playback camera with a null second argument reports
// NullPointer.
TEST(CameraFacade, ConstructionFailuresLeaveAnInertCamera) {
    {
        test::LogCapture log;
        Result r = Success;
        Camera camera(static_cast<CameraType>(2), nullptr, r);
        EXPECT_EQ(r, OutOfRange);
        EXPECT_NE(log.text().find("Invalid CameraType=2\n"), std::string::npos);
        std::vector<ConnDevice> list;
        std::uint8_t mode = 0;
        EXPECT_EQ(camera.openDevice(0), InvalidState);
        EXPECT_EQ(camera.startCapture(), InvalidState);
        EXPECT_EQ(camera.getProperty(CMD_MODE, &mode), InvalidState);
        EXPECT_EQ(camera.closeDevice(), InvalidState);
        EXPECT_EQ(camera.getDeviceList(list), NotAvailable);
    }
    Result r = Success;
    Camera playback(CameraType::Playback, nullptr, r);
    EXPECT_EQ(r, NullPointer);
}

class PropertyTest : public ::testing::Test {
protected:
    void SetUp() override { rig.bringTo(Opened); }
    Rig rig;
};

// The values come from the scripted device's defaults: mode 1, the default mode list, VGA depth
// and IR formats, and a FOV of 9000 by 6800.
TEST_F(PropertyTest, StoredValuesAreServedFromTheBase) {
    std::uint8_t mode = 0;
    ASSERT_EQ(rig.camera->getProperty(CMD_MODE, &mode), Success);
    EXPECT_EQ(mode, 1);
    std::vector<ModeInfo> modes{ModeInfo{}, ModeInfo{}, ModeInfo{}};
    ASSERT_EQ(rig.camera->getProperty(CMD_MODE_LIST, &modes), Success);
    ASSERT_EQ(modes.size(), 1u);  // replaced, not appended
    EXPECT_EQ(modes[0], test::defaultMode());
    ImageFormats formats{};
    ASSERT_EQ(rig.camera->getProperty(CMD_IMG_FORMAT, &formats), Success);
    EXPECT_EQ(formats, test::vgaDepthIrFormats());
    CamFov fov;
    ASSERT_EQ(rig.camera->getProperty(CMD_FOV, &fov), Success);
    EXPECT_EQ(fov, (CamFov{9000, 6800}));
    EXPECT_EQ(rig.camera->getProperty(CMD_MODE, nullptr), NullPointer);
}

// 20 is not a known identifier, CMD_DEV_INFO and CMD_IMG_FORMAT cannot be set, and CMD_LIGHT_TIMES
// cannot be read.
TEST_F(PropertyTest, UnknownAndReadOnlyIdentifiersAreUnsupported) {
    int value = 0;
    EXPECT_EQ(rig.camera->getProperty(20, &value), Unsupported);
    EXPECT_EQ(rig.camera->setProperty(CMD_DEV_INFO, &value), Unsupported);
    EXPECT_EQ(rig.camera->setProperty(CMD_IMG_FORMAT, &value), Unsupported);
    EXPECT_EQ(rig.camera->getProperty(CMD_LIGHT_TIMES, &value), Unsupported);  // no accessor
}

// Mode 7 is not in the single-entry mode list, so it is OutOfRange, while mode 1 is in the list.
TEST_F(PropertyTest, ModeChangesAreValidatedAgainstTheModeList) {
    std::uint8_t id = 7;
    EXPECT_EQ(rig.camera->setProperty(CMD_MODE, &id), OutOfRange);
    id = 1;
    EXPECT_EQ(rig.camera->setProperty(CMD_MODE, &id), Success);
    EXPECT_EQ(rig.camera->setProperty(CMD_MODE, nullptr), NullPointer);
}

TEST_F(PropertyTest, StreamSettingsAreRefusedWhileCapturingBeforeTheirValueIsRead) {
    ASSERT_EQ(rig.camera->startCapture(), Success);
    // A null value still gives InvalidState, so the state check comes before the value is read.
    for (unsigned short id : {CMD_EXT_TRG_TYPE, CMD_EXT_TRG_OFFSET, CMD_MODE, CMD_IMG_KINDS, CMD_AE_STATE, CMD_AE_INTERVAL}) {
        EXPECT_EQ(rig.camera->setProperty(id, nullptr), InvalidState) << id;
    }
    // Light times and thresholds may change while streaming: the device decides.
    LightTimesInfo lt{0, 0, 5};
    // With a valid value, the state lets the call through, and the scripted device itself answers
    // Unsupported. The null-value calls that follow reach the null check, which shows they are not
    // refused by state.
    EXPECT_EQ(rig.camera->setProperty(CMD_LIGHT_TIMES, &lt), Unsupported);
    for (unsigned short id : {CMD_LIGHT_TIMES, CMD_RAW_SAT_TH, CMD_IR_DARK_TH, CMD_INT_SUPP}) {
        EXPECT_EQ(rig.camera->setProperty(id, nullptr), NullPointer) << id;
    }
}

// A device that hides some identifiers and shows the image-kind check.
class GuardedCamera : public ScriptedCamera {
public:
    // Reading CMD_FOV and writing CMD_MODE are disabled, so the base class refuses both with
    // InvalidState even while opened.
    bool judgeDisableGetCmd(unsigned short id) override { return id == CMD_FOV; }
    bool judgeDisableSetCmd(unsigned short id) override { return id == CMD_MODE; }
    bool supports(ImgOutKind k) { return IsSupportImgKinds(k); }
    void forceMode(std::uint8_t id) { modeId = id; }
};

// Image-kind support follows the current mode. With mode 9, which is not in the list, DepthIr is
// no longer reported as supported.
TEST(CameraBase, DisabledIdentifiersAndImageKindSupport) {
    GuardedCamera dev;
    CamFov fov;
    std::uint8_t mode = 1;
    EXPECT_EQ(dev.getProperty(CMD_FOV, Opened, &fov), InvalidState);
    EXPECT_EQ(dev.setProperty(CMD_MODE, Opened, &mode), InvalidState);
    EXPECT_TRUE(dev.supports(DepthIr));
    EXPECT_FALSE(dev.supports(RawOnly));
    dev.forceMode(9);  // not in the list
    EXPECT_FALSE(dev.supports(DepthIr));
}

// Property calls take only the property lock: they get through while a
// capture waits for a frame, and the locks never deadlock under load.
TEST(CameraLocks, PropertiesAndControlDoNotWaitForACapture) {
    ScriptedCamera::Script script;
    // The long idle time keeps the capture blocked, so only cancel can end it within the 1000 ms
    // bound checked below.
    script.idleTimeout = 3000ms;
    Rig rig(script);
    rig.bringTo(Opened);  // not started: a capture waits
    std::atomic<bool> captured{false};
    Result captureResult = Success;
    std::thread capturer([&] {
        Frame frame;
        captureResult = rig.camera->capture(frame, true);
        captured = true;
    });
    // The sleep gives the capture thread time to block before the property call and the cancel are
    // made.
    std::this_thread::sleep_for(50ms);
    const auto t0 = std::chrono::steady_clock::now();
    std::uint8_t mode = 0;
    EXPECT_EQ(rig.camera->getProperty(CMD_MODE, &mode), Success);
    EXPECT_EQ(rig.camera->cancel(), Success);
    capturer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1000ms);
    EXPECT_EQ(captureResult, Canceled);
}

// Three threads repeat control, property and capture calls for 300 ms with their results ignored.
// The test passes if every thread can be joined, which means no call deadlocked, and a final close
// then succeeds.
TEST(CameraLocks, ConcurrentControlPropertyAndCaptureCalls) {
    ScriptedCamera::Script script;
    script.idleTimeout = 5ms;
    script.fillPlanes = false;
    Rig rig(script);
    std::atomic<bool> stop{false};
    // `body` is copied into each thread, while `stop` is shared by reference and checked before
    // every iteration.
    auto loop = [&](auto body) {
        return std::thread([&, body] {
            while (!stop) body();
        });
    };
    std::vector<std::thread> threads;
    threads.push_back(loop([&] {
        rig.camera->openDevice(0);
        rig.camera->startCapture();
        rig.camera->stopCapture();
        rig.camera->closeDevice();
    }));
    threads.push_back(loop([&] {
        std::uint8_t mode = 1;
        rig.camera->setProperty(CMD_MODE, &mode);
    }));
    threads.push_back(loop([&] {
        Frame frame;
        rig.camera->capture(frame, true);
        rig.camera->cancel();
    }));
    std::this_thread::sleep_for(300ms);
    stop = true;
    for (auto& t : threads) t.join();
    // By the state table, close succeeds from any state the loops may have left behind.
    EXPECT_EQ(rig.camera->closeDevice(), Success);
}

}  // namespace
}  // namespace qor
