/*
 * Implements a DevicePipeline that a test scripts through public fields. Property writes and reads
 * go through setCamProperty and getCamProperty, which check the failure maps first. queueFrame and
 * queueEvent fill a FIFO that getEvent drains; frames it lends are held in `lent` until
 * releaseBuf. notifyEvent answers stage queries, logs each stage event and drives the renderers'
 * snapshots. scriptedFactory creates the pipelines and keeps pointers to them in
 * ScriptedPipelines.
 */
#include "scripted_pipeline.h"

#include "render/draw_image.h"

#include <sorrel/playback.h>

#include <algorithm>
#include <cstring>

namespace qor::viewer::test {

namespace {

// Writes `value` into the caller's buffer as a T, so the buffer must be of the type that the
// property id implies.
template <typename T>
void put(void* out, const T& value) {
    *static_cast<T*>(out) = value;
}

template <typename T>
void take(const void* in, T& value) {
    // The reverse of put: reads the caller's value as a T.
    value = *static_cast<const T*>(in);
}

}  // namespace

ModeInfo ScriptedPipeline::mode(std::uint8_t id, std::vector<ImgOutKind> kinds, std::uint16_t fps, RangeU16 range,
                                bool lightAdjustable) {
    ModeInfo m;
    m.id = id;
    m.description = "Mode " + std::to_string(id);
    m.img_kinds = std::move(kinds);
    m.range = range;
    m.fps = fps;
    // Fixed thinning and crop values, so tests can check that the viewer shows them.
    m.thin_w = 1;
    m.thin_h = 2;
    m.crop_x = 8;
    m.crop_y = 4;
    m.lt_adjustable = lightAdjustable;
    m.range_calib = 3;
    return m;
}

void ScriptedPipeline::queueFrame(std::uint16_t fps, PlayBack::PlayTime time, std::uint32_t lightCnt) {
    auto frame = std::make_unique<TestFrame>();
    frame->fps = fps;
    frame->play_time = time;
    for (auto& img : frame->img) {
        img.info.light_cnt = lightCnt;
    }
    // procId 0 marks a frame coming from the last stage.
    pending.push_back({0, Success, std::move(frame)});
}

void ScriptedPipeline::queueEvent(unsigned short procId, Result result) {
    pending.push_back({procId, result, nullptr});
}

int ScriptedPipeline::count(const std::string& name) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

Result ScriptedPipeline::getCamDeviceList(std::vector<ConnDevice>& list) {
    calls.push_back("getCamDeviceList");
    // `list` is filled only on success; a failure leaves the caller's list untouched.
    if (listResult == Success) {
        list = devices;
    }
    return listResult;
}

Result ScriptedPipeline::setCamProperty(unsigned short id, const void* value) {
    calls.push_back("set " + std::to_string(id));
    // Scripted failures return after the call is logged but before any field changes, so a failed
    // set keeps the old value.
    if (const auto f = setFailures.find(id); f != setFailures.end()) {
        return f->second;
    }
    switch (id) {
    case CMD_EXT_TRG_TYPE:
        take(value, trigger);
        break;
    case CMD_EXT_TRG_OFFSET:
        take(value, triggerOffset);
        break;
    case CMD_MODE:
        take(value, modeId);
        break;
    case CMD_LIGHT_TIMES:
        // Only the value is taken; the other fields keep their scripted values (same for the
        // threshold and interval cases below).
        lightTimes.value = static_cast<const LightTimesInfo*>(value)->value;
        break;
    case CMD_AE_STATE:
        take(value, autoExposure);
        break;
    case CMD_AE_INTERVAL:
        aeInterval.value = static_cast<const AEIntervalInfo*>(value)->value;
        break;
    case CMD_RAW_SAT_TH:
        rawSat.value = static_cast<const SignalThresholdInfo*>(value)->value;
        break;
    case CMD_IR_DARK_TH:
        irDark.value = static_cast<const SignalThresholdInfo*>(value)->value;
        break;
    case CMD_INT_SUPP:
        take(value, intSupp);
        break;
    case CMD_PLAY_TARGET:
        take(value, playTarget);
        break;
    case CMD_PLAY_TIME:
        playTime.current = static_cast<const PlayBack::PlayTime*>(value)->current;
        break;
    case CMD_PLAY_PAUSE:
        // Toggles with no payload read: Pause goes to Play, and both Play and Stop go to Pause.
        playStatus.state = playStatus.state == PlayBack::Pause ? PlayBack::Play : PlayBack::Pause;
        break;
    case CMD_PLAY_FORWARD:
        // Forward jumps are recorded positive and backward ones negative, widened first so
        // negating any uint32 fits; a backward 5 becomes −5.
        jumps.push_back(std::int64_t{*static_cast<const std::uint32_t*>(value)});
        break;
    case CMD_PLAY_BACKWARD:
        jumps.push_back(-std::int64_t{*static_cast<const std::uint32_t*>(value)});
        break;
    default:
        break;
    }
    return Success;
}

Result ScriptedPipeline::getCamProperty(unsigned short id, void* value) {
    if (const auto f = getFailures.find(id); f != getFailures.end()) {
        return f->second;
    }
    switch (id) {
    case CMD_DEV_INFO:
        put(value, deviceInfo);
        break;
    case CMD_FOV:
        put(value, fov);
        break;
    case CMD_EXT_TRG_TYPE:
        put(value, trigger);
        break;
    case CMD_EXT_TRG_OFFSET:
        put(value, triggerOffset);
        break;
    case CMD_MODE_LIST:
        // Copies the vector object itself, so the caller's buffer must be a std::vector<ModeInfo>.
        put(value, modes);
        break;
    case CMD_MODE:
        put(value, modeId);
        break;
    case CMD_IMG_KINDS:
        put(value, imgKind);
        break;
    case CMD_IMG_FORMAT:
        put(value, formats);
        break;
    case CMD_CAM_FILTER:
        put(value, camFilters);
        break;
    case CMD_LENS_INFO:
        put(value, lens);
        break;
    case CMD_LIGHT_TIMES:
        put(value, lightTimes);
        break;
    case CMD_AE_STATE:
        put(value, autoExposure);
        break;
    case CMD_AE_INTERVAL:
        put(value, aeInterval);
        break;
    case CMD_RAW_SAT_TH:
        put(value, rawSat);
        break;
    case CMD_IR_DARK_TH:
        put(value, irDark);
        break;
    case CMD_INT_SUPP:
        put(value, intSupp);
        break;
    case CMD_PLAY_TARGET:
        put(value, playTarget);
        break;
    case CMD_PLAY_TIME:
        put(value, playTime);
        break;
    case CMD_PLAY_STATUS:
        put(value, playStatus);
        break;
    default:
        // An unknown id returns Unsupported on read, while setCamProperty accepts unknown ids with
        // Success.
        return Unsupported;
    }
    return Success;
}

void ScriptedPipeline::drawSnapshotFrames(int frames, std::uint16_t value) {
    // Without renderers nothing is fed and no event is queued.
    if (renderers == nullptr) {
        return;
    }
    for (int i = 0; i < frames; ++i) {
        bool completed = false;
        for (std::size_t k = 0; k < kImageKinds; ++k) {
            DrawImage& r = *(*renderers)[k];
            // A plane sized to this renderer's format, with every sample set to `value`.
            const ImageData plane{{}, std::vector<std::uint16_t>(r.format().pixels, value)};
            completed |= r.addSnapshotFrame(plane);
        }
        // If any renderer reports completion, an EndOfData event from the drawing stage (id 4) is
        // queued for that frame.
        if (completed) {
            queueEvent(4, EndOfData);
        }
    }
}

Result ScriptedPipeline::addPlProc(std::shared_ptr<EvtThread>& proc, std::size_t, unsigned short& id) {
    stages.push_back(std::move(proc));
    id = static_cast<unsigned short>(stages.size());
    return Success;
}

Result ScriptedPipeline::wakeupPl(unsigned short devId, bool, std::function<void(unsigned short, Result)>) {
    calls.push_back("wakeupPl " + std::to_string(devId));
    return wakeResult;
}

Result ScriptedPipeline::shutdownPl() {
    calls.push_back("shutdownPl");
    return shutdownResult;
}

Result ScriptedPipeline::startCapture() {
    calls.push_back("startCapture");
    // Only a stopped device starts playing; a paused one stays paused.
    if (startResult == Success && playStatus.state == PlayBack::Stop) {
        playStatus = {PlayBack::Play, 3000};
    }
    return startResult;
}

Result ScriptedPipeline::stopCapture() {
    calls.push_back("stopCapture");
    // The state becomes Stop even when stopResult is a failure.
    playStatus = {PlayBack::Stop, 3000};
    return stopResult;
}

Result ScriptedPipeline::getEvent(unsigned short& procId, FrameData** frame, bool) {
    *frame = nullptr;
    if (pending.empty()) {
        return NotAvailable;
    }
    // Events come out in the order they were queued.
    Pending p = std::move(pending.front());
    pending.pop_front();
    procId = p.procId;
    if (p.frame) {
        *frame = p.frame.get();
        // The frame stays owned here, so the pointer handed out is valid until releaseBuf.
        lent.push_back(std::move(p.frame));
        ++framesOut;
    }
    return p.result;
}

Result ScriptedPipeline::releaseBuf(FrameData** frame) {
    // Frames are matched by pointer; an unknown or already-released frame gives NullPointer and
    // leaves *frame as it was.
    const auto it = std::find_if(lent.begin(), lent.end(), [&](const auto& f) { return f.get() == *frame; });
    if (it == lent.end()) {
        return NullPointer;
    }
    lent.erase(it);
    --framesOut;
    *frame = nullptr;
    return Success;
}

Result ScriptedPipeline::notifyEvent(unsigned short procId, unsigned char code, void* payload) {
    StageEvent e{procId, code, -1};
    // Stage ids: 1 smoothing, 2 lens, 3 record, 4 drawing.
    if (procId == 1 && code <= 2 && payload != nullptr) {
        // Smoothing codes 0–2 are queries: the scripted usability bool is written into the
        // payload.
        const bool usable[] = {medianUsable, bilateralUsable, flyingPixelUsable};
        put(payload, usable[code]);
    } else if (procId == 2 && code == 0 && payload != nullptr) {
        put(payload, lensUsable);
    } else if (payload != nullptr && ((procId == 1 && code >= 3 && code <= 5) || (procId == 2 && code <= 2))) {
        e.value = *static_cast<const bool*>(payload) ? 1 : 0;
    } else if (procId == 2 && code == 3 && payload != nullptr) {
        // The lens stage's origin payload is kept for the test to inspect.
        origins.push_back(*static_cast<const PosOrgRotation*>(payload));
    } else if (procId == 3 && code == RecordThread::kStartEvent && payload != nullptr) {
        // A record start is logged and answered with the scripted result, skipping the renderer
        // step below.
        recordStarts.push_back(*static_cast<const RecordStart*>(payload));
        stageEvents.push_back(e);
        return recordStartResult;
    } else if (payload != nullptr && ((procId == 2 && code == 4) || (procId == 4 && code == 0))) {
        // For lens code 4 and drawing code 0 the uint8 payload is logged as the value.
        e.value = *static_cast<const std::uint8_t*>(payload);
    }
    // Drawing code 0 begins a snapshot on every renderer with the uint8 payload, and code 1 ends
    // them.
    if (procId == 4 && renderers != nullptr) {
        for (const auto& r : *renderers) {
            if (code == 0 && payload != nullptr) {
                r->beginSnapshot(*static_cast<const std::uint8_t*>(payload));
            } else if (code == 1) {
                r->endSnapshot();
            }
        }
    }
    // Each call appends exactly one StageEvent, whichever branch it took.
    stageEvents.push_back(e);
    return Success;
}

std::function<std::unique_ptr<DevicePipeline>(CameraType, const void*, Result&)> scriptedFactory(
    ScriptedPipelines& out) {
    // `out` is captured by reference and must outlive the factory.
    return [&out](CameraType type, const void* param, Result& result) -> std::unique_ptr<DevicePipeline> {
        auto pl = std::make_unique<ScriptedPipeline>();
        // Usb requests become the camera pipeline; every other type becomes the playback pipeline,
        // whose param must be a PlayBack::ConfigParam.
        if (type == CameraType::Usb) {
            out.camera = pl.get();
            // The pipeline is returned even when the scripted result is a failure; the caller
            // decides what that means.
            result = out.cameraCreate;
            if (out.setupCamera) {
                // The setup hook runs after the defaults, so it can override them.
                out.setupCamera(*pl);
            }
        } else {
            pl->devices = {{0, "PlayBack"}};
            out.playback = pl.get();
            out.playbackParam = static_cast<const PlayBack::ConfigParam*>(param)->target;
            result = out.playbackCreate;
            if (out.setupPlayback) {
                out.setupPlayback(*pl);
            }
        }
        return pl;
    };
}

}  // namespace qor::viewer::test
