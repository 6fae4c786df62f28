// The camera's extension-unit command protocol.
//
// Every command is a short byte record written to one control of the
// camera's vendor extension unit; its answer is read back from another
// control. This class owns the framing, the busy re-reads, the response
// check and one typed method per command. A transport derives from it and
// provides the device list, the open/close calls and two primitives that
// write and read one control; the exchange itself is shared by all
// transports.
#pragma once

#include "camera/usb/xu_protocol.h"

#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qor {

class CtrlBase {
public:
    // Largest request or response, bytes.
    static constexpr std::size_t kMaxFrame = 46;
    // Re-reads of a busy response before giving up.
    static constexpr unsigned kBusyRetries = 6000;

    CtrlBase();
    virtual ~CtrlBase();

    CtrlBase(const CtrlBase&) = delete;
    CtrlBase& operator=(const CtrlBase&) = delete;

    // Lists the supported cameras; ids are 0, 1, ... in list order.
    virtual Result getDeviceList(std::vector<ConnDevice>& list) = 0;
    // Kept for the interface's sake; opening happens in openUsbDevice.
    virtual Result openDevice(unsigned short index) = 0;
    // Opens the camera the last getDeviceList gave `index` to; on success
    // `captureIndex` tells the capture which video device to open.
    virtual Result openUsbDevice(unsigned short index, unsigned int& captureIndex) = 0;
    virtual Result closeDevice() = 0;

    // One complete exchange. `buf` holds at least max(sendSize, recvSize)
    // bytes: the request from byte 2 on entry, the response on return.
    // sendSize and recvSize are 8, 16 or 46; without `withData` the 8-byte
    // response is read back from the request control 1.
    virtual Result sendExtensionUnit(usb::XuCmd cmd, unsigned char sendSize, unsigned char recvSize, bool withData,
                                     unsigned char* buf);
    // Whether a request can be written to the camera.
    virtual bool isUsbConnected();

    // Command methods. Getters write their outputs only on Success.
    Result getModState(ModState& state);
    Result getHwKind(unsigned int& kind);
    Result getDevInfo(DeviceInfo& info);
    Result getLdInfo(DeviceInfo& info);
    Result getSensInfo(unsigned short& w, unsigned short& h, Point2d& point, unsigned short& last);
    Result getFovInfo(CamFov& fov);
    Result getFocalLength(unsigned int& focal);
    Result getDistPrm1(std::uint64_t (&prm)[4]);
    Result getDistPrm2(std::uint64_t (&prm)[5]);
    Result getDepthInvalid(unsigned short& upper, unsigned short& lower);
    Result getModeEnables(std::vector<unsigned char>& modes);
    Result getAEState(bool& enabled);
    Result setAEState(bool enabled);
    Result getAEIntervalInfo(AEIntervalInfo& info);
    Result getAEInterval(unsigned char& interval);
    Result setAEInterval(unsigned char interval);
    Result getAELightTimes(unsigned int& value);
    Result getExtTrgType(ExtTriggerType& type);
    Result setExtTrgType(ExtTriggerType type);
    Result getExtTrgOffset(unsigned char& offset);
    Result setExtTrgOffset(unsigned char offset);
    Result setTmpCrctLT(unsigned int value);
    Result getModeInfo(unsigned char mode, ModeInfo& info, unsigned char& depthScale, LightTimesInfo& lightTimes,
                       SignalThresholdInfo& rawSat, SignalThresholdInfo& irDark);
    Result getIrLowLv(unsigned char mode, unsigned short& level);
    Result getTofDrive(unsigned char mode, unsigned char& a, unsigned char& b);
    Result getImgThinCrop(unsigned char mode, ModeInfo& info);
    Result getMode(unsigned char& mode);
    Result setMode(unsigned char mode);
    Result getLightTimes(unsigned int& value);
    Result setLightTimes(unsigned int value);
    Result setAELightTimes(unsigned int value);
    Result getPsblImgKind(unsigned char mode, std::vector<ModOutKind>& kinds);
    Result getImgOutKind(ModOutKind& kind);
    Result setImgOutKind(ModOutKind kind);
    Result getImgFmt(ModImgKind kind, RcvImgFmt& fmt);
    Result getModeDescription(unsigned char mode, std::string& text);
    Result getRawSatTh(unsigned short& value);
    Result setRawSatTh(unsigned short value);
    Result getIrDarkTh(unsigned short& value);
    Result setIrDarkTh(unsigned short value);
    Result getIntSuppModeInfo(unsigned char mode, IntSuppInfo& info);
    Result getIntSuppInfo(IntSuppInfo& info);
    Result setIntSuppInfo(const IntSuppInfo& info);
    Result getOperationMode(ModProcMode& mode);
    Result setOperationMode(ModProcMode mode);
    Result setCalbOpInfo(ModOutKind kind, unsigned short a, unsigned short b, unsigned char c, unsigned char d,
                         unsigned short e);

protected:
    // Transport primitives: write or read `size` bytes of control
    // `selector` (1-6). Success, Timeout for the platform's time-outs,
    // Failed otherwise.
    virtual Result writeControl(std::uint8_t selector, std::uint16_t size, const std::uint8_t* data) = 0;
    virtual Result readControl(std::uint8_t selector, std::uint16_t size, std::uint8_t* data) = 0;

    // Compares the echo and maps the flag to a result, logging failures.
    Result isReqCmdSucceed(usb::XuCmd sent, usb::XuCmd received, usb::XuFlg flag);
    // Pause before a busy response is read again: 100 ms for the slow mode
    // changes, none otherwise.
    virtual void waitForModuleBusy(usb::XuCmd cmd);

private:
    // Getter without request parameters: 8-byte request, response of `recvSize`.
    Result query(usb::XuCmd cmd, unsigned char recvSize, std::uint8_t* buf);
    // Getter with the mode in request byte 2.
    Result queryMode(usb::XuCmd cmd, unsigned char mode, unsigned char recvSize, std::uint8_t* buf);
    // Setter: 8-byte request whose bytes from 2 are in `buf`.
    Result command(usb::XuCmd cmd, std::uint8_t* buf);
};

}  // namespace qor
