// Abstract base of the camera devices (USB camera, playback device).
//
// It stores the values that identify the device and its current
// configuration, answers the common property identifiers from them and
// dispatches the rest to virtual accessors the devices override.
#pragma once

#include <sorrel/export.h>
#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <mutex>
#include <vector>

namespace qor {

class SORREL_API CameraBase {
public:
    CameraBase();
    virtual ~CameraBase();

    CameraBase(const CameraBase&) = delete;
    CameraBase& operator=(const CameraBase&) = delete;

    virtual Result getDeviceList(std::vector<ConnDevice>& list) = 0;
    virtual Result openDevice(unsigned short index) = 0;
    virtual Result closeDevice() = 0;
    virtual Result startCapture() = 0;
    virtual Result stopCapture() = 0;
    // Fills `frame` with the next frame. `devMutex` is the facade's device
    // mutex: take it only for short moments, never while waiting for a frame,
    // so that cancel() and stopCapture() can get in.
    virtual Result capture(Frame& frame, std::recursive_mutex& devMutex, bool wait) = 0;
    // Makes a blocked (or the next) capture return Canceled.
    virtual Result cancel() = 0;

    virtual Result getExtTrgType(ExtTriggerType& type);
    virtual Result setExtTrgType(ExtTriggerType type);
    virtual Result getExtTrgOffset(unsigned char& offset);
    virtual Result setExtTrgOffset(unsigned char offset);
    virtual Result setMode(unsigned char id);
    virtual Result setImgKinds(ImgOutKind kind);
    virtual Result getLightTimes(LightTimesInfo& info);
    virtual Result setLightTimes(unsigned int value);
    virtual Result getAEState(bool& enabled);
    virtual Result setAEState(bool enabled);
    virtual Result getAEInterval(AEIntervalInfo& info);
    virtual Result setAEInterval(unsigned char value);
    virtual Result getRawSatTh(SignalThresholdInfo& info);
    virtual Result setRawSatTh(unsigned short value);
    virtual Result getIrDarkTh(SignalThresholdInfo& info);
    virtual Result setIrDarkTh(unsigned short value);
    virtual Result getIntSuppInfo(IntSuppInfo& info);
    virtual Result setIntSuppInfo(const IntSuppInfo& info);
    virtual Result setCalbOpInfo(const CalbOpInfo& info);
    virtual bool judgeDisableGetCmd(unsigned short id);
    virtual bool judgeDisableSetCmd(unsigned short id);
    virtual Result getExtProperty(unsigned short id, void* value);
    virtual Result setExtProperty(unsigned short id, const CamState& state, const void* value);

    // Property dispatch: identifiers 0, 1, 4-9 from the stored values, 2, 3
    // and 10-15 through the accessors, everything else to the ext hooks.
    Result getProperty(unsigned short id, const CamState& state, void* value);
    Result setProperty(unsigned short id, const CamState& state, const void* value);

protected:
    // Whether `kind` is among the current mode's image kinds.
    bool IsSupportImgKinds(ImgOutKind kind);

    DeviceInfo devInfo;                 // identity, filled at open
    CamFov fov;                         // field of view
    std::vector<ModeInfo> modeList;     // enabled modes
    std::uint8_t modeId = 0;            // current mode id
    CamFilterInfo filters;              // filters the camera applies
    LensInfo lensInfo;                  // lens of the current mode
    ImgOutKind imgKinds = DepthIr;      // current image kinds
    ImageFormats imgFormats{};          // the six plane formats
};

}  // namespace qor
