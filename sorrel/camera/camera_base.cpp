// Device base: stored values and property dispatch.
#include <sorrel/camera_base.h>

#include <algorithm>
#include <cstring>

namespace qor {

CameraBase::CameraBase() = default;

CameraBase::~CameraBase() = default;

// These defaults all answer Unsupported; getProperty and setProperty below route the matching
// command ids to them, so a device type that provides none of them answers Unsupported for those
// ids.
Result CameraBase::getExtTrgType(ExtTriggerType&) { return Unsupported; }
Result CameraBase::setExtTrgType(ExtTriggerType) { return Unsupported; }
Result CameraBase::getExtTrgOffset(unsigned char&) { return Unsupported; }
Result CameraBase::setExtTrgOffset(unsigned char) { return Unsupported; }
Result CameraBase::setImgKinds(ImgOutKind) { return Unsupported; }
Result CameraBase::getLightTimes(LightTimesInfo&) { return Unsupported; }
Result CameraBase::setLightTimes(unsigned int) { return Unsupported; }
Result CameraBase::getAEState(bool&) { return Unsupported; }
Result CameraBase::setAEState(bool) { return Unsupported; }
Result CameraBase::getAEInterval(AEIntervalInfo&) { return Unsupported; }
Result CameraBase::setAEInterval(unsigned char) { return Unsupported; }
Result CameraBase::getRawSatTh(SignalThresholdInfo&) { return Unsupported; }
Result CameraBase::setRawSatTh(unsigned short) { return Unsupported; }
Result CameraBase::getIrDarkTh(SignalThresholdInfo&) { return Unsupported; }
Result CameraBase::setIrDarkTh(unsigned short) { return Unsupported; }
Result CameraBase::getIntSuppInfo(IntSuppInfo&) { return Unsupported; }
Result CameraBase::setIntSuppInfo(const IntSuppInfo&) { return Unsupported; }
Result CameraBase::setCalbOpInfo(const CalbOpInfo&) { return Unsupported; }
// Both answer false, so at this level no command is blocked; getProperty and setProperty ask these
// first and answer InvalidState when either returns true.
bool CameraBase::judgeDisableGetCmd(unsigned short) { return false; }
bool CameraBase::judgeDisableSetCmd(unsigned short) { return false; }
Result CameraBase::getExtProperty(unsigned short, void*) { return Unsupported; }
Result CameraBase::setExtProperty(unsigned short, const CamState&, const void*) { return Unsupported; }

// An id missing from modeList gives OutOfRange and leaves modeId unchanged; with an empty modeList
// every id is rejected.
Result CameraBase::setMode(unsigned char id) {
    const auto it = std::find_if(modeList.begin(), modeList.end(), [id](const ModeInfo& m) { return m.id == id; });
    if (it == modeList.end()) {
        return OutOfRange;
    }
    modeId = it->id;
    return Success;
}

// Looks in the img_kinds of the modeList entry whose id equals the current modeId; if modeId
// matches no entry (for example, modeList is empty), no kind is supported.
bool CameraBase::IsSupportImgKinds(ImgOutKind kind) {
    const auto it = std::find_if(modeList.begin(), modeList.end(), [this](const ModeInfo& m) { return m.id == modeId; });
    if (it == modeList.end()) {
        return false;
    }
    return std::find(it->img_kinds.begin(), it->img_kinds.end(), kind) != it->img_kinds.end();
}

// The null check comes before the disable check, so a null value gives NullPointer even for a
// blocked id. The caller must pass a pointer to the type that the id implies, because each case
// assigns through a cast to that type.
Result CameraBase::getProperty(unsigned short id, const CamState&, void* value) {
    if (value == nullptr) {
        return NullPointer;
    }
    if (judgeDisableGetCmd(id)) {
        return InvalidState;
    }
    switch (id) {
    case CMD_DEV_INFO:
        *static_cast<DeviceInfo*>(value) = devInfo;
        return Success;
    case CMD_FOV:
        *static_cast<CamFov*>(value) = fov;
        return Success;
    // Assigns the whole list into the caller's vector, replacing what it held.
    case CMD_MODE_LIST:
        *static_cast<std::vector<ModeInfo>*>(value) = modeList;
        return Success;
    // The mode id is written as a single byte.
    case CMD_MODE:
        *static_cast<std::uint8_t*>(value) = modeId;
        return Success;
    case CMD_IMG_KINDS:
        *static_cast<ImgOutKind*>(value) = imgKinds;
        return Success;
    case CMD_IMG_FORMAT:
        *static_cast<ImageFormats*>(value) = imgFormats;
        return Success;
    case CMD_CAM_FILTER:
        *static_cast<CamFilterInfo*>(value) = filters;
        return Success;
    case CMD_LENS_INFO:
        *static_cast<LensInfo*>(value) = lensInfo;
        return Success;
    case CMD_EXT_TRG_TYPE:
        return getExtTrgType(*static_cast<ExtTriggerType*>(value));
    case CMD_EXT_TRG_OFFSET:
        return getExtTrgOffset(*static_cast<unsigned char*>(value));
    case CMD_LIGHT_TIMES:
        return getLightTimes(*static_cast<LightTimesInfo*>(value));
    case CMD_AE_STATE:
        return getAEState(*static_cast<bool*>(value));
    case CMD_AE_INTERVAL:
        return getAEInterval(*static_cast<AEIntervalInfo*>(value));
    case CMD_RAW_SAT_TH:
        return getRawSatTh(*static_cast<SignalThresholdInfo*>(value));
    case CMD_IR_DARK_TH:
        return getIrDarkTh(*static_cast<SignalThresholdInfo*>(value));
    case CMD_INT_SUPP:
        return getIntSuppInfo(*static_cast<IntSuppInfo*>(value));
    // Ids not listed here go to getExtProperty, which answers Unsupported by default.
    default:
        return getExtProperty(id, value);
    }
}

// The order is the reverse of getProperty: the disable check runs before any null check, and ids
// that fall through to setExtProperty get no null check at all here.
Result CameraBase::setProperty(unsigned short id, const CamState& state, const void* value) {
    if (judgeDisableSetCmd(id)) {
        return InvalidState;
    }
    switch (id) {
    case CMD_EXT_TRG_TYPE:
    case CMD_EXT_TRG_OFFSET:
    case CMD_MODE:
    case CMD_IMG_KINDS:
    case CMD_AE_STATE:
    case CMD_AE_INTERVAL:
        // Settings that change the stream: never while capturing.
        if (state == Capturing) {
            return InvalidState;
        }
        if (value == nullptr) {
            return NullPointer;
        }
        switch (id) {
        case CMD_EXT_TRG_TYPE:
            // The trigger type is read as one byte and then converted, so the caller passes a
            // one-byte value.
            return setExtTrgType(static_cast<ExtTriggerType>(*static_cast<const std::uint8_t*>(value)));
        case CMD_EXT_TRG_OFFSET:
            return setExtTrgOffset(*static_cast<const std::uint8_t*>(value));
        case CMD_MODE:
            return setMode(*static_cast<const std::uint8_t*>(value));
        case CMD_IMG_KINDS:
            return setImgKinds(*static_cast<const ImgOutKind*>(value));
        case CMD_AE_STATE:
            return setAEState(*static_cast<const bool*>(value));
        default:
            // Only the value field of AEIntervalInfo is passed on, while the getter fills the
            // whole struct.
            return setAEInterval(static_cast<const AEIntervalInfo*>(value)->value);
        }
    // These ids have no capture check here, so they can be set while capturing.
    case CMD_LIGHT_TIMES:
    case CMD_RAW_SAT_TH:
    case CMD_IR_DARK_TH:
    case CMD_INT_SUPP:
        if (value == nullptr) {
            return NullPointer;
        }
        switch (id) {
        case CMD_LIGHT_TIMES:
            return setLightTimes(static_cast<const LightTimesInfo*>(value)->value);
        case CMD_RAW_SAT_TH:
            return setRawSatTh(static_cast<const SignalThresholdInfo*>(value)->value);
        case CMD_IR_DARK_TH:
            return setIrDarkTh(static_cast<const SignalThresholdInfo*>(value)->value);
        default:
            return setIntSuppInfo(*static_cast<const IntSuppInfo*>(value));
        }
    // The current state is passed on so that setExtProperty can apply its own rule for capturing.
    default:
        return setExtProperty(id, state, value);
    }
}

}  // namespace qor
