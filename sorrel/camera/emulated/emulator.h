// An emulated USB time-of-flight camera: firmware plus video stream.
//
// The firmware answers the extension-unit commands (FirmwareModel); the
// stream delivers one raw frame per frame period of the current mode while
// it runs, or, with the manual clock, whenever the test pushes one. Frames
// show the sample scene (raw_stream.h) as the light times and thresholds
// in effect when the frame is taken make it. Frame
// numbers advance by the mode's frame step; gaps can be injected. At most
// four frames wait; older ones are lost, as with a real capture queue.
//
// EmulatorInstall makes every USB camera the library creates from then on
// (PlFw or Camera with CameraType::Usb) talk to this emulator instead of a
// real device, so an application runs unchanged without a camera. The
// public <sorrel/emulated_camera.h> selects one in its default
// configuration this way.
#pragma once

#include "camera/emulated/firmware_model.h"
#include "camera/emulated/raw_stream.h"
#include "camera/usb/usb_platform.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace qor::emu {

class Emulator {
public:
    enum class Clock {
        RealTime,  // a frame every period of the mode's frame rate
        Manual,    // a frame per pushFrames()
    };

    static constexpr unsigned kQueueDepth = 4;  // frames that can wait

    explicit Emulator(FirmwareConfig config = defaultConfig());

    FirmwareModel& firmware() { return fw; }

    // ---- device presence ----
    void setModelName(std::string name);  // "R42K" by default
    const std::string& modelName() const { return model; }
    void setConnected(bool on);
    bool connected() const;

    // ---- stream script ----
    void setClock(Clock clock);
    void setFirstFrameNumber(std::uint32_t number);
    // The next frame's number skips `frames` frames.
    void injectGap(unsigned frames);
    void setTemperature(std::uint16_t value);
    // Every frame carries the samples of frame 0 (only the headers differ),
    // which makes a frame as cheap as a copy.
    void setStaticPattern(bool on);
    // Manual clock: `n` more frames arrive.
    void pushFrames(unsigned n);
    // Called (without locks held) whenever a pushed frame arrives.
    void setFrameListener(std::function<void()> listener);

    // ---- the video function, as a capture sees it ----
    // Starts streaming the firmware's current mode and kind; false when the
    // image size differs from width x height.
    bool startStream(unsigned width, unsigned height);
    void stopStream();
    bool streaming() const;
    unsigned framesWaiting();
    // Copies the oldest waiting frame to `dst` (width x height samples) or,
    // with a null `dst`, drops it. False when no frame waits.
    bool takeFrame(std::uint16_t* dst);
    // Ground truth of frame `number` in the current stream configuration.
    GroundTruth truth(std::uint32_t number) const;
    // The stream configuration the firmware state gives now.
    StreamConfig streamConfig() const;
    std::uint64_t framesTaken() const;

private:
    void advanceLocked();  // real-time clock: account frames that became due

    FirmwareModel fw;
    std::string model = "R42K";
    bool present = true;

    mutable std::mutex mtx;
    Clock clock = Clock::RealTime;
    std::function<void()> listener;
    std::optional<RawStream> stream;
    std::uint16_t temperature = 0x1234;
    bool staticPattern = false;
    std::uint32_t nextNumber = 0;  // number of the oldest waiting (or next) frame
    unsigned gap = 0;
    unsigned waiting = 0;
    std::uint64_t due = 0;         // real-time frames accounted since start
    std::chrono::steady_clock::time_point started;
    std::chrono::nanoseconds period{33333333};
    std::uint64_t taken = 0;
};

// While alive, USB cameras created by the library use `emulator`; its end
// installs again what was installed before it (installs nest).
class EmulatorInstall {
public:
    explicit EmulatorInstall(std::shared_ptr<Emulator> emulator);
    ~EmulatorInstall();

    EmulatorInstall(const EmulatorInstall&) = delete;
    EmulatorInstall& operator=(const EmulatorInstall&) = delete;

private:
    UsbPlatformMaker previous;
};

}  // namespace qor::emu
