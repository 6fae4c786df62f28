// Core value types shared by every part of the library and by applications:
// result codes, plane and stage enumerations, and the records that carry one
// captured frame through a pipeline.
#pragma once

#include <sorrel/export.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qor {

// Outcome of nearly every operation. No other value is ever produced.
enum Result : std::int32_t {
    Success = 0,
    Canceled = 1,         // a blocking wait was cancelled; the pipeline was shut down
    EndOfData = 2,        // the data source is exhausted
    NullPointer = 3,      // a required pointer is null, or a frame is not from the pool
    OutOfRange = 4,       // a value lies outside its allowed set or range
    InvalidArgument = 5,  // an argument is malformed
    InvalidState = 6,     // the object is not in a state that allows the call
    NotAvailable = 7,     // the thing asked for does not exist or is not available now
    Timeout = 8,          // a wait ran out of time
    Empty = 9,            // a queue, pool or buffer is empty
    Full = 10,            // a fixed capacity is exhausted
    Unsupported = 11,     // the property or operation is not supported
    Failed = 12,          // any other failure
};

// Name of a result code as written above ("Success", "NotAvailable" ...);
// "Unknown" for a value outside the enumeration. The text is static.
SORREL_API const char* resultName(Result result);

// Device implementation behind a pipeline.
enum class CameraType : std::int32_t {
    Usb = 0,       // the USB time-of-flight camera
    Playback = 1,  // a recording on disk
};

// Index of an image plane inside a frame; always six planes in this order.
enum ImageKind : std::int32_t {
    Depth = 0,
    Ir = 1,
    RawG1 = 2,
    RawG2 = 3,
    RawG3 = 4,
    RawG4 = 5,
};

inline constexpr std::size_t kImageKinds = 6;

// Display name of a plane ("Depth", "IR", "RAW G1" ... "RAW G4"); these are
// also the "kind" strings of the recording format. Null for an invalid index.
SORREL_API const char* imageKindName(ImageKind kind);

// Which planes a device delivers.
enum ImgOutKind : std::int32_t {
    DepthOnly = 0,
    IrOnly = 1,
    DepthIr = 2,
    DepthIrRaw = 3,  // depth, IR and the RAW planes of the operating mode
    RawOnly = 4,
};

// What a pipeline stage is (EvtThread::getKind).
enum ProcKind : std::int32_t {
    CamStage = 0,
    RecordStage = 1,
    LensConvStage = 2,
    OtherStage = 4,
};

// Geometry of one plane. Planes that are not delivered are all zero.
struct ImageFormat {
    std::uint16_t width = 0;                        // samples per row
    std::uint16_t height = 0;                       // rows
    std::array<std::uint16_t, 2> active_start{};    // x, y of the first valid sample
    std::uint16_t active_w = 0;                     // width of the valid area, samples
    std::uint16_t active_h = 0;                     // height of the valid area, rows
    std::uint32_t pixels = 0;                       // width x height; 0 when not delivered
    std::uint8_t bpp = 0;                           // bytes per sample (2 when delivered)
    std::uint64_t size = 0;                         // pixels x bpp, bytes

    bool operator==(const ImageFormat&) const = default;
};

using ImageFormats = std::array<ImageFormat, kImageKinds>;

// Capture time stamp of a frame.
struct TimeStamp {
    std::int64_t tv_sec = 0;   // seconds
    std::int32_t tv_nsec = 0;  // nanoseconds, 0 .. 999,999,999

    bool operator==(const TimeStamp&) const = default;
};

// Bits of FrameInfo::frm_err.
inline constexpr std::uint16_t kFrmErrLost = 0x0001;  // frames were lost before this one

// Bits of FrameInfo::conv_stat.
inline constexpr std::uint8_t kConvStatDistCorrected = 0x01;  // lens distortion corrected here
inline constexpr std::uint8_t kConvStatCapture = 0x02;        // set by the capture layer

// Per-plane header information, in the order the recording format stores it.
struct FrameInfo {
    std::uint32_t number = 0;       // frame counter from the device header
    TimeStamp time;                 // capture time stamp
    std::uint16_t frm_err = 0;      // error flags, see kFrmErrLost
    std::uint16_t temperature = 0;  // sensor temperature word from the device header
    std::uint32_t light_cnt = 0;    // light times (exposure count) in effect
    std::uint8_t conv_stat = 0;     // conversion state flags, see kConvStat*

    bool operator==(const FrameInfo&) const = default;
};

// One image plane: samples row by row. Depth is in millimetres (0 = no
// distance, 0xFFFF = invalid); IR and RAW are raw 16-bit intensities.
struct SORREL_API ImageData {
    FrameInfo info;
    std::vector<std::uint16_t> data;

    // Sets the sample count to fmt.pixels, releases surplus capacity and
    // zeroes every sample.
    void resize(const ImageFormat& fmt);
};

// Point::attr value of a point without depth.
inline constexpr std::uint32_t kInvalidPoint = 0xFFFFFFFFu;

// One point of a point cloud, in millimetres.
struct Point3d {
    std::uint32_t attr = kInvalidPoint;  // kInvalidPoint, 0, or the IR intensity
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// PcdData::attr_kind values.
inline constexpr std::uint32_t kAttrNone = 0;  // attr is 0 for valid points
inline constexpr std::uint32_t kAttrIr = 2;    // attr holds IR intensities

// The point cloud of one frame: one point per depth pixel, in pixel order.
struct PcdData {
    FrameInfo info;
    std::uint32_t attr_kind = kAttrNone;
    std::vector<Point3d> data;
};

// Two unsigned 16-bit coordinates (device protocol).
struct Point2d {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
};

namespace PlayBack {
// Playback position, in frames (not time).
struct PlayTime {
    std::uint32_t total = 0;    // playable frame count
    std::uint32_t current = 0;  // number of the next frame to be read, 0-based

    bool operator==(const PlayTime&) const = default;
};
}  // namespace PlayBack

// Frame-rate value meaning "not measured".
inline constexpr std::uint16_t kFpsUnknown = 0xFFFF;

// Everything the device and the stages produce for one frame.
struct Frame {
    std::array<ImageData, kImageKinds> img;  // indexed by ImageKind
    PcdData pcd;                             // filled only by the lens stage
    std::uint16_t fps = kFpsUnknown;         // measured rate, 0.01 frame/s
    PlayBack::PlayTime play_time;            // playback position; zero for a live camera
};

// The frame object that travels through a pipeline.
//
// Ownership: every FrameData belongs to the pipeline's frame pool. It is lent
// out as a plain pointer that passes from holder to holder with the messages;
// an application that receives one from PlFw::getEvent owns it until it hands
// it back with PlFw::releaseBuf, and must not touch it afterwards. Nobody but
// the pool creates or deletes a frame.
//
// A FrameData is a Frame: the application reads the planes, point cloud, rate
// and play time directly (frame->img[Depth].data ...).
class SORREL_API FrameData : public Frame {
public:
    virtual ~FrameData();

    FrameData(const FrameData&) = delete;
    FrameData& operator=(const FrameData&) = delete;

    // First byte of the user buffer reserved for stage `id` (PlFw::addPlProc),
    // or null (and a log line) when the frame has no buffer with that id.
    void* getUserBuf(unsigned short id);

protected:
    FrameData();

    // Per-stage user buffers, keyed by stage id.
    std::map<std::uint16_t, std::vector<std::uint8_t>> userBufs;
};

// A stage id that no stage has (a pipeline holds at most 65,535 stages, ids
// 0 to 65,534): the result of a wait with a deadline that describes the wait
// itself (Timeout, InvalidState ...) rather than an event of a stage.
inline constexpr unsigned short kNoStage = 0xFFFF;

// One entry of a device list.
struct ConnDevice {
    std::uint16_t id = 0;  // device index to pass to PlFw::wakeupPl
    std::string name;      // model name ("R42K", "HXLD2250B-QR7"), or "PlayBack"
    // Where a USB camera is plugged in: the bus-port path of its USB device
    // as under /sys/bus/usb/devices ("1-2", "3-1.4"); it stays the same
    // while the camera stays in that port. Empty for the playback device
    // and the emulated camera.
    std::string usb_path{};
    // The USB device's serial number string; empty when the device reports
    // none (and for the playback device and the emulated camera).
    std::string serial{};
};

}  // namespace qor
