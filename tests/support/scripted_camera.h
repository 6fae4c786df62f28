// A scriptable camera device for tests.
//
// It delivers frames at a given interval with increasing frame numbers,
// serves a mode list and image formats, and can be told to time out, to end
// its data, or to fail any operation. It counts the calls it receives.
#pragma once

#include <sorrel/camera_base.h>
#include <sorrel/properties.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qor::test {

// VGA depth + IR formats.
ImageFormats vgaDepthIrFormats(std::uint16_t width = 640, std::uint16_t height = 480);

// A 30.00 fps mode (id 1) offering DepthOnly, DepthIr and DepthIrRaw.
ModeInfo defaultMode(std::uint8_t id = 1, std::uint16_t fps = 3000);

struct CameraScript {
    std::vector<ModeInfo> modes{defaultMode()};
    std::uint8_t mode = 1;
    ImageFormats formats = vgaDepthIrFormats();
    std::chrono::microseconds interval{0};   // between frames; 0: as fast as asked
    std::uint32_t firstNumber = 0;           // number of the first frame
    std::uint32_t endAfter = 0;              // frames before EndOfData; 0: never
    bool fillPlanes = true;                  // write a pattern into every delivered plane
    ExtTriggerType trigger = Standalone;
    Result triggerResult = Success;          // answer to a read of the trigger type
    std::chrono::milliseconds idleTimeout{1000};  // capture without a frame gives Timeout after this
    // Failures on demand (Success: the operation works).
    Result openResult = Success;
    Result closeResult = Success;
    Result startResult = Success;
    Result stopResult = Success;
    Result listResult = Success;
    // Playback-style properties 26/27 are answered when set.
    bool servesPlayback = false;
};

class ScriptedCamera : public CameraBase {
public:
    using Script = CameraScript;

    explicit ScriptedCamera(CameraScript script = CameraScript());
    ~ScriptedCamera() override;

    // The next `n` captures answer Timeout at once.
    void injectTimeouts(unsigned n);
    // Playback state answered by CMD_PLAY_STATUS.
    void setPlayState(PlayBack::PlayState state);
    // Changes the failure result of an operation while running.
    void setStartResult(Result r);
    void setStopResult(Result r);

    Result getDeviceList(std::vector<ConnDevice>& list) override;
    Result openDevice(unsigned short index) override;
    Result closeDevice() override;
    Result startCapture() override;
    Result stopCapture() override;
    Result capture(Frame& frame, std::recursive_mutex& devMutex, bool wait) override;
    Result cancel() override;
    Result getExtTrgType(ExtTriggerType& type) override;
    Result getExtProperty(unsigned short id, void* value) override;

    // Fills `frame` exactly as capture() does for frame number `number`.
    static void fillPattern(Frame& frame, std::uint32_t number);

    std::atomic<unsigned> opens{0}, closes{0}, starts{0}, stops{0}, cancels{0}, captures{0};
    std::atomic<std::uint32_t> delivered{0};

private:
    Script script;
    std::mutex mtx;
    std::condition_variable cond;
    bool started = false;
    bool cancelPending = false;
    unsigned timeoutsLeft = 0;
    std::uint32_t nextNumber = 0;
    std::chrono::steady_clock::time_point nextDue;
    PlayBack::PlayState playState = PlayBack::Play;
};

}  // namespace qor::test
