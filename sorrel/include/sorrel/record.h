// The recorder: writes frames to disk as a recording.
//
// A recording is a directory "Rec_%Y%m%d_%H%M%S" created under an existing
// target directory. It holds "RecInfo.json" (the description, written once
// at open) and the image files "RecImage_%08u.raw", each holding
// `packing_frames` frames (the last one possibly fewer).
#pragma once

#include <sorrel/export.h>
#include <sorrel/properties.h>
#include <sorrel/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>

namespace qor {

class Camera;

namespace Record {

// What a recording from a live camera is started with.
struct ConfigParam {
    std::filesystem::path target;        // existing directory; the recording is created inside
    std::uint32_t save_frames = 0;       // frames to record, at least 1
    std::uint16_t packing_frames = 0;    // frames per image file, at least 1
    Camera* camera = nullptr;            // describes the recording; not owned, must outlive openRec
    bool cam_dist = false;               // frames are already distortion-corrected
    bool cam_med_filt = false;           // frames are already median-filtered
    bool cam_bil_filt = false;           // frames are already bilateral-filtered
    bool cam_fly_p_filt = false;         // flying pixels are already removed
};

// A complete description of a recording (no camera needed).
//
// Every delivered plane (size != 0) must be 16-bit (bpp 2), at least 15
// samples wide (its info line holds the 29-byte frame information), with
// pixels = width x height and size = 2 x pixels.
struct RecInfoParam {
    std::filesystem::path target;
    std::uint32_t rec_frames = 0;
    std::uint16_t packing_frames = 0;
    DeviceInfo dev_info;
    LensInfo lens_info;
    CamFov fov;
    ModeInfo mode;                       // the current mode
    ImageFormats formats{};              // the six plane slots
    bool cam_dist = false;
    bool cam_med_filt = false;
    bool cam_bil_filt = false;
    bool cam_fly_p_filt = false;
};

class SORREL_API Record {
public:
    class RecordPriv;

    Record();
    // Closes an open recording.
    ~Record();

    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // Starts a recording described by the camera's current properties.
    Result openRec(const ConfigParam& param);
    // Starts a recording from a complete description.
    Result openRec(const RecInfoParam& param);
    // Appends one frame (the caller keeps it). EndOfData on the last
    // requested frame: the recording is then complete but stays open until
    // closeRec. Any other failure leaves the frame partly written.
    Result recFrame(const Frame& frame);
    // Ends the recording; always Success.
    Result closeRec();
    // Directory of the recording opened last (empty before the first).
    std::filesystem::path recordDirectory() const;

private:
    std::unique_ptr<RecordPriv> priv;
};

}  // namespace Record
}  // namespace qor
