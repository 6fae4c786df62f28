// The USB time-of-flight camera device.
//
// It owns the control transport (the extension-unit protocol) and the image
// capture. On open it brings the camera into its normal processing mode,
// checks the firmware, reads the device, lens and mode descriptions and
// configures the capture for the current mode and image kinds. Every
// setting is validated against the current mode's ranges before anything is
// sent. A background thread reads back the light times auto exposure chose.
#pragma once

#include "camera/usb/cap_base.h"
#include "camera/usb/ctrl_base.h"
#include "camera/usb/motion_info.h"

#include <sorrel/camera_base.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace qor {

class QorEsUsb final : public CameraBase {
public:
    // `propertyMutex` is the facade's property lock (not owned); the
    // back-command thread takes it around its camera reads. Result
    // InvalidArgument for an operation mode other than 0.
    QorEsUsb(const OpInfo& opInfo, std::recursive_mutex* propertyMutex, std::unique_ptr<CtrlBase> control,
             std::unique_ptr<CapBase> capture, Result& result);
    ~QorEsUsb() override;

    Result getDeviceList(std::vector<ConnDevice>& list) override;
    Result openDevice(unsigned short index) override;
    Result closeDevice() override;
    Result startCapture() override;
    Result stopCapture() override;
    Result capture(Frame& frame, std::recursive_mutex& devMutex, bool wait) override;
    Result cancel() override;

    Result getExtTrgType(ExtTriggerType& type) override;
    Result setExtTrgType(ExtTriggerType type) override;
    Result getExtTrgOffset(unsigned char& offset) override;
    Result setExtTrgOffset(unsigned char offset) override;
    Result setMode(unsigned char id) override;
    Result setImgKinds(ImgOutKind kind) override;
    Result getLightTimes(LightTimesInfo& info) override;
    Result setLightTimes(unsigned int value) override;
    Result getAEState(bool& enabled) override;
    Result setAEState(bool enabled) override;
    Result getAEInterval(AEIntervalInfo& info) override;
    Result setAEInterval(unsigned char value) override;
    Result getRawSatTh(SignalThresholdInfo& info) override;
    Result setRawSatTh(unsigned short value) override;
    Result getIrDarkTh(SignalThresholdInfo& info) override;
    Result setIrDarkTh(unsigned short value) override;
    Result getIntSuppInfo(IntSuppInfo& info) override;
    Result setIntSuppInfo(const IntSuppInfo& info) override;

    static ModOutKind convImgOutKindToMod(ImgOutKind kind);
    static bool convImgOutKindToSdk(ModOutKind mod, ImgOutKind& kind);
    static ModProcMode convOpModeToMod(OperationMode mode);

private:
    enum class BackMsg : std::uint8_t { ReadAELightTimes = 0, End = 1 };

    Result updateDeviceInfo();
    Result updateModeList();
    Result readModes();
    Result updateImageFormat();
    void decideImgFmt();
    void updateLensPrm(std::uint8_t mode);
    Result checkFirmVersion();
    Result openSequence(unsigned short index);
    // Parameters of the current mode; null when the mode is unknown.
    const MotionInfo* currentMotion() const;

    void sendBackMsg(std::uint8_t msg);
    std::uint8_t recvBackMsg();
    void backCmdThread();
    void endBackThread();

    OpInfo opInfo;
    std::unique_ptr<CapBase> cap;
    std::unique_ptr<CtrlBase> ctrl;
    std::recursive_mutex* propMutex;

    std::mutex backMutex;
    std::condition_variable backCond;
    std::deque<std::uint8_t> backQue;
    std::unique_ptr<std::thread> backThread;
    std::atomic<bool> backStop{false};  // set before the end message is queued

    std::unordered_map<std::uint8_t, std::uint8_t> modeIndex;  // mode id -> position in modeList
    std::vector<MotionInfo> motions;                           // parallel to modeList
    RcvImgFmts rcvFmts{};
    std::uint16_t depthInvalidUpper = 0xFFFF;
    std::uint16_t depthInvalidLower = 0;
    // Read by the capture thread while the application thread may set them.
    std::atomic<bool> aeOn{false};
    std::atomic<std::uint8_t> aeFrameCount{0};
    std::uint8_t aeMin = 0;  // AE interval range, frames
    std::uint8_t aeMax = 255;
    std::atomic<std::uint8_t> aeIntervalValue{0};
    ExtTriggerType trigger = Standalone;
};

}  // namespace qor
