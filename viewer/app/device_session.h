// The viewer's two pipelines (the camera's and the playback device's) with
// their four stages each, the devices they list, and what the viewer asks
// of the current one: its properties and its stages' commands. The current
// pipeline is the playback pipeline while AppState's target is the playback
// device, the camera pipeline otherwise.
//
// Everything here runs on the main thread.
#pragma once

#include "app/app_state.h"
#include "device/device_pipeline.h"

#include <sorrel/playback.h>
#include <sorrel/property_types.h>
#include <sorrel/stage_command.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor::viewer {

// Position of each viewer stage's id in a pipeline's StageIds.
enum StageSlot : std::size_t { kSmoothingStage = 0, kLensStage = 1, kRecordStage = 2, kDrawStage = 3 };
using StageIds = std::array<unsigned short, 4>;
// The four stages of one pipeline, in StageSlot order.
using StageSet = std::array<std::shared_ptr<EvtThread>, 4>;

// Creates a pipeline: `param` is null for CameraType::Usb and a
// PlayBack::ConfigParam* for Playback; a non-zero `result` means unusable.
using PipelineFactory =
    std::function<std::unique_ptr<DevicePipeline>(CameraType type, const void* param, Result& result)>;

// The factory of the program: PlFwPipeline over the SDK.
PipelineFactory sdkPipelineFactory();

class DeviceSession {
public:
    DeviceSession(const AppState& state, PipelineFactory factory);
    // Destroying the pipelines shuts them down.
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Creates both pipelines (the playback device reads `playbackDir`), each
    // with the stages `makeStages` makes, and lists the devices. False, with
    // "Failed to create Camera" / "Failed to create PlayBack" logged, when a
    // pipeline cannot be created.
    bool create(const std::filesystem::path& playbackDir, const std::function<StageSet()>& makeStages);
    // Destroys both pipelines.
    void release();
    // The device lists and the lines of "##Target Device" again.
    void reload();

    DevicePipeline* current();
    const StageIds& currentIds() const;
    // The current pipeline's stage in `stage` (null before create).
    EvtThread* currentStage(StageSlot stage) const;
    // The list line of the open target; 0 ("Please select target") while
    // no device is open.
    std::uint16_t targetLine() const;
    // The combo line's target: a camera list index, or kPlaybackTarget.
    std::uint32_t targetOfLine(std::uint16_t line) const;

    // Properties of the current device; false, logged under these names
    // ("Failed to get Property(%u) : %d"), when refused.
    bool getDeviceProperty(std::uint16_t id, void* value);
    bool setDeviceProperty(std::uint16_t id, const void* value);
    // The same, typed by the property's id.
    template <unsigned short Id>
    bool get(PropertyType<Id>& value) {
        return getDeviceProperty(Id, &value);
    }
    template <unsigned short Id>
        requires(!std::is_void_v<PropertyType<Id>>)
    bool set(const PropertyType<Id>& value) {
        return setDeviceProperty(Id, &value);
    }
    template <unsigned short Id>
        requires(std::is_void_v<PropertyType<Id>>)
    bool set() {
        return setDeviceProperty(Id, nullptr);
    }

    // A command to one viewer stage of the current pipeline, typed by that
    // stage's class.
    template <StageCommand C>
    Result notify(StageSlot stage, C command) {
        DevicePipeline* pl = current();
        return pl != nullptr ? qor::notify(*pl, currentIds()[stage], command) : InvalidState;
    }
    // The same while a device is open; nothing otherwise (openDevice pushes
    // the settings). Results are not checked: the stages log their errors.
    template <StageCommand C>
    void notifyOpen(StageSlot stage, C command) {
        if (state.open()) {
            notify(stage, command);
        }
    }

    std::unique_ptr<DevicePipeline> camera;    // CameraType::Usb
    std::unique_ptr<DevicePipeline> playback;  // CameraType::Playback
    StageIds cameraIds{};
    StageIds playbackIds{};
    StageSet cameraStages{};    // the stages of each pipeline (it holds them too)
    StageSet playbackStages{};
    std::vector<std::string> targetNames;      // lines of "##Target Device"
    std::vector<ConnDevice> cameraDevices;
    std::vector<ConnDevice> playbackDevices;

private:
    const AppState& state;
    PipelineFactory factory;
    PlayBack::ConfigParam playbackParam;  // kept for the playback pipeline's lifetime
};

}  // namespace qor::viewer
