// A DevicePipeline whose device, stages and events a test scripts: it
// answers properties from plain records, hands out test frames and stage
// events in the order they were queued, records every call, and answers the
// viewer stages' user events.
#pragma once

#include "device/device_pipeline.h"
#include "render/renderers.h"

#include <sorrel/lens_conv.h>
#include <sorrel/properties.h>
#include <sorrel/record_thread.h>
#include <sorrel/types.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qor::viewer::test {

// A frame as the pool would lend it.
class TestFrame : public FrameData {
public:
    TestFrame() = default;
};

// One user event a stage received: the stage id, the code and, for a bool
// or uint8 payload, its value (-1 for other payloads or none).
struct StageEvent {
    unsigned short procId = 0;
    unsigned char code = 0;
    int value = -1;

    bool operator==(const StageEvent&) const = default;
};

class ScriptedPipeline final : public DevicePipeline {
public:
    // --- the device --------------------------------------------------------
    std::vector<ConnDevice> devices{{0, "Scripted camera"}};
    Result listResult = Success;
    Result wakeResult = Success;
    Result startResult = Success;
    Result stopResult = Success;
    Result shutdownResult = Success;
    // Results of property reads and writes that fail, by property id.
    std::map<unsigned short, Result> getFailures;
    std::map<unsigned short, Result> setFailures;

    DeviceInfo deviceInfo{0x1a2b, 1234, {1, 2, 3}, {3, 1, 7}, 42, 940, 0x0007, 5};
    CamFov fov{9000, 6750};
    CamFilterInfo camFilters;
    LensInfo lens;
    std::vector<ModeInfo> modes;
    std::uint8_t modeId = 0;
    ImgOutKind imgKind = DepthIr;
    ImageFormats formats{};
    LightTimesInfo lightTimes{10, 200, 80};
    bool autoExposure = false;
    AEIntervalInfo aeInterval{1, 100, 10};
    SignalThresholdInfo rawSat{0, 4095, 3000};
    SignalThresholdInfo irDark{0, 4095, 20};
    IntSuppInfo intSupp;
    ExtTriggerType trigger = Standalone;
    std::uint8_t triggerOffset = 25;
    PlayStatus playStatus{PlayBack::Stop, 0xFFFF};
    PlayBack::PlayTime playTime;
    std::filesystem::path playTarget;
    std::vector<std::int64_t> jumps;       // frames of CMD_PLAY_FORWARD (+) and CMD_PLAY_BACKWARD (-)

    // Whether each filter / the lens correction may run on the computer
    // (the stage's answer to queries 0-2 and lens event 0).
    bool medianUsable = true;
    bool bilateralUsable = true;
    bool flyingPixelUsable = true;
    bool lensUsable = true;
    // The record stage's answer to event 0 (start).
    Result recordStartResult = Success;
    // The renderers the viewer's drawing stage draws into: with them, this
    // pipeline's drawing stage begins and ends their snapshots as the real
    // one does (events 0 and 1), and drawSnapshotFrames feeds them frames.
    const RendererArray* renderers = nullptr;

    // --- what happened ---------------------------------------------------------
    std::vector<std::string> calls;        // "wakeupPl", "startCapture", "set 5", ...
    std::vector<StageEvent> stageEvents;   // user events sent to the stages
    std::vector<PosOrgRotation> origins;   // lens stage event 3 payloads
    std::vector<RecordStart> recordStarts; // record stage event 0 payloads
    std::vector<std::shared_ptr<EvtThread>> stages;  // as added, ids 1, 2, ...
    int framesOut = 0;                     // frames handed out and not released

    // --- scripting events ------------------------------------------------------
    // A frame from the last stage (id 0 as the application sees it).
    void queueFrame(std::uint16_t fps, PlayBack::PlayTime time = {}, std::uint32_t lightCnt = 0);
    // A stage event without a frame.
    void queueEvent(unsigned short procId, Result result);
    // The drawing stage takes `frames` frames (planes of the renderers'
    // formats, all samples `value`) into the snapshot being collected, and
    // reports its end of data when one of them completes it.
    void drawSnapshotFrames(int frames, std::uint16_t value = 1000);

    static ModeInfo mode(std::uint8_t id, std::vector<ImgOutKind> kinds, std::uint16_t fps = 3000,
                         RangeU16 range = {100, 4000}, bool lightAdjustable = true);

    // --- DevicePipeline ------------------------------------------------------
    Result getCamDeviceList(std::vector<ConnDevice>& list) override;
    Result setCamProperty(unsigned short id, const void* value) override;
    Result getCamProperty(unsigned short id, void* value) override;
    Result addPlProc(std::shared_ptr<EvtThread>& proc, std::size_t userBufSize, unsigned short& id) override;
    Result wakeupPl(unsigned short devId, bool callbackMode,
                    std::function<void(unsigned short, Result)> callback) override;
    Result shutdownPl() override;
    Result startCapture() override;
    Result stopCapture() override;
    Result getEvent(unsigned short& procId, FrameData** frame, bool wait) override;
    Result releaseBuf(FrameData** frame) override;
    Result notifyEvent(unsigned short procId, unsigned char code, void* payload) override;

    // Number of calls named `name`.
    int count(const std::string& name) const;

private:
    struct Pending {
        unsigned short procId = 0;
        Result result = Success;
        std::unique_ptr<TestFrame> frame;
    };
    std::deque<Pending> pending;
    std::vector<std::unique_ptr<TestFrame>> lent;
};

// Both pipelines of one viewer, kept reachable after the viewer took them.
struct ScriptedPipelines {
    ScriptedPipeline* camera = nullptr;
    ScriptedPipeline* playback = nullptr;
    std::filesystem::path playbackParam;  // ConfigParam::target the viewer passed
    // Set before the viewer creates them to script their construction.
    Result cameraCreate = Success;
    Result playbackCreate = Success;
    std::function<void(ScriptedPipeline&)> setupCamera;
    std::function<void(ScriptedPipeline&)> setupPlayback;
};

// A ViewerApp pipeline factory producing scripted pipelines into `out`.
std::function<std::unique_ptr<DevicePipeline>(CameraType, const void*, Result&)> scriptedFactory(ScriptedPipelines& out);

}  // namespace qor::viewer::test
