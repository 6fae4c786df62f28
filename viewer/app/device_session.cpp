/*
 * Builds and owns the viewer's two pipelines, a USB camera one and a playback one, each made
 * through the injected factory and given its own set of stages, and answers for whichever one
 * AppState targets. create fills the pipelines, their stage sets and stage ids, then calls reload,
 * which lists both pipelines' devices into targetNames. targetLine and targetOfLine translate
 * between those list lines and AppState targets. Property calls go through current(), which is
 * null before create or after release, so they then log InvalidState and return false.
 */
#include "app/device_session.h"

#include "common/log.h"
#include "device/plfw_pipeline.h"

#include <utility>

namespace qor::viewer {

// The lambda forwards type, param and result unchanged, so a creation failure reaches the caller
// through result.
PipelineFactory sdkPipelineFactory() {
    return [](CameraType type, const void* param, Result& result) -> std::unique_ptr<DevicePipeline> {
        return std::make_unique<PlFwPipeline>(type, param, result);
    };
}

DeviceSession::DeviceSession(const AppState& appState, PipelineFactory pipelineFactory)
    : state(appState), factory(std::move(pipelineFactory)) {}

// release resets both pipelines before clearing the stage arrays, so the pipelines go while the
// session still holds its own references to the stages.
DeviceSession::~DeviceSession() { release(); }

namespace {

// Adds the stages in pipeline order; each gets the next id from addPlProc
// (0 user-buffer bytes per frame). Results are not checked: a stage that
// was not added answers its events with an error the stage ids show.
void addStages(DevicePipeline& pipeline, StageSet stages, StageIds& ids) {
    for (std::size_t k = 0; k < ids.size(); ++k) {
        pipeline.addPlProc(stages[k], 0, ids[k]);
    }
}

}  // namespace

bool DeviceSession::create(const std::filesystem::path& playbackDir, const std::function<StageSet()>& makeStages) {
    Result result = Success;
    // A camera failure returns before the playback pipeline is tried; the camera pointer may stay
    // set, and release or the destructor frees it.
    camera = factory(CameraType::Usb, nullptr, result);
    if (result != Success || !camera) {
        VIEWER_LOG_AS("init_device", "Failed to create Camera\n");
        return false;
    }
    // The factory gets the address of this member, not of a local.
    playbackParam.target = playbackDir;
    playback = factory(CameraType::Playback, &playbackParam, result);
    if (result != Success || !playback) {
        VIEWER_LOG_AS("init_device", "Failed to create PlayBack\n");
        return false;
    }
    // makeStages runs once per pipeline so each gets its own stage objects.
    cameraStages = makeStages();
    playbackStages = makeStages();
    addStages(*camera, cameraStages, cameraIds);
    addStages(*playback, playbackStages, playbackIds);
    // Listing last means targetNames reflects both new pipelines.
    reload();
    return true;
}

void DeviceSession::release() {
    camera.reset();
    playback.reset();
    cameraStages = {};
    playbackStages = {};
}

void DeviceSession::reload() {
    targetNames.assign(1, "Please select target");
    cameraDevices.clear();
    // A missing pipeline counts as a failed listing (InvalidState); a failed listing adds no lines
    // from that source.
    Result r = camera ? camera->getCamDeviceList(cameraDevices) : InvalidState;
    if (r != Success) {
        VIEWER_LOG_AS("reloadDevice", "Camera::getDeviceList : %d\n", static_cast<int>(r));
    } else {
        for (const ConnDevice& d : cameraDevices) {
            targetNames.push_back(std::to_string(d.id) + " : " + d.name);
        }
    }
    playbackDevices.clear();
    r = playback ? playback->getCamDeviceList(playbackDevices) : InvalidState;
    if (r != Success) {
        VIEWER_LOG_AS("reloadDevice", "PlayBack::getDeviceList : %d\n", static_cast<int>(r));
    } else if (!playbackDevices.empty()) {
        // The playback device reports exactly one entry; it is the last line.
        targetNames.push_back(playbackDevices.front().name);
    }
}

DevicePipeline* DeviceSession::current() { return state.playbackTarget() ? playback.get() : camera.get(); }

const StageIds& DeviceSession::currentIds() const { return state.playbackTarget() ? playbackIds : cameraIds; }

EvtThread* DeviceSession::currentStage(StageSlot stage) const {
    return (state.playbackTarget() ? playbackStages : cameraStages)[stage].get();
}

std::uint16_t DeviceSession::targetLine() const {
    if (!state.open()) {
        return 0;
    }
    const std::size_t line = state.playbackTarget() ? targetNames.size() - 1 : state.target() + 1u;
    return static_cast<std::uint16_t>(line);
}

std::uint32_t DeviceSession::targetOfLine(std::uint16_t line) const {
    const std::uint32_t index = line - 1u;
    return index < cameraDevices.size() ? index : kPlaybackTarget;
}

bool DeviceSession::getDeviceProperty(std::uint16_t id, void* value) {
    DevicePipeline* pl = current();
    // id and value pass straight through; value must point at storage of the type the id implies,
    // which the typed get/set templates supply.
    const Result r = pl != nullptr ? pl->getCamProperty(id, value) : InvalidState;
    if (r != Success) {
        VIEWER_LOG("Failed to get Property(%u) : %d\n", static_cast<unsigned>(id), static_cast<int>(r));
        return false;
    }
    return true;
}

bool DeviceSession::setDeviceProperty(std::uint16_t id, const void* value) {
    DevicePipeline* pl = current();
    const Result r = pl != nullptr ? pl->setCamProperty(id, value) : InvalidState;
    if (r != Success) {
        VIEWER_LOG("Failed to set Property(%u) : %d\n", static_cast<unsigned>(id), static_cast<int>(r));
        return false;
    }
    return true;
}

}  // namespace qor::viewer
