// The playback device: replays a recording as if a camera delivered it.
//
// Selecting a recording fills the device values of CameraBase from its
// description, so the pipeline sees the recorded camera. The camera stage
// pulls frames with capture(), paced on a fixed schedule at the recorded
// rate scaled by a speed step; the application steers playback through the
// properties CMD_PLAY_TARGET ... CMD_PLAY_BACKWARD.
//
// Threads: the application calls the property handlers and open/close/
// start/stop/cancel (under the facade's locks); the camera stage's thread
// calls capture(), which takes the device lock only to apply a request and
// read a frame, never while it waits for a request or for the next frame.
// Changes that matter to the capturing thread travel as requests.
#pragma once

#include "playback/rec_info_reader.h"
#include "playback/request_queue.h"
#include "record/raw_file.h"

#include <sorrel/camera_base.h>
#include <sorrel/playback.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <sys/uio.h>
#include <vector>

namespace qor::PlayBack {

class PlayBack final : public CameraBase {
public:
    explicit PlayBack(const ConfigParam& param);
    ~PlayBack() override;

    Result getDeviceList(std::vector<ConnDevice>& list) override;
    Result openDevice(unsigned short index) override;
    Result closeDevice() override;
    Result startCapture() override;
    Result stopCapture() override;
    // With `wait` (the camera stage): blocks while stopped or paused until a
    // request comes; Canceled after cancel(); EndOfData after the last frame
    // (the position is then back at 0). Without `wait`: NotAvailable when no
    // frame is due.
    Result capture(Frame& frame, std::recursive_mutex& deviceLock, bool wait) override;
    Result cancel() override;
    Result getExtProperty(unsigned short id, void* value) override;
    Result setExtProperty(unsigned short id, const CamState& state, const void* value) override;

private:
    // Selection of a recording.
    Result readInfoFile(const std::filesystem::path& dir);
    Result calcPlayTime(const std::filesystem::path& dir, std::uint64_t recordSize, std::uint32_t& recFrames,
                        std::uint16_t& packing, std::uint32_t& fileCount, std::uint16_t& lastFrames);
    void applyDescription(const RecDescription& d);
    static Result isExistTarget(const std::filesystem::path& path);
    static Result isExistFile(const std::filesystem::path& path, bool log);
    Result setTargetDirectory(const std::filesystem::path& path, const CamState& camState);

    // Reading.
    Result openImgFile();
    void closeImgFile();
    Result seekImgFile();
    Result readFrame(Frame& frame);
    bool isReachedNextFrame(bool wait);
    Result changeCaptureState(bool wait, ReqMsg request, PlayState& s, bool& seeked);
    Result captureNoWait(Frame& frame, std::recursive_mutex& deviceLock, PlayState s);
    static void markSeeked(Frame& frame);

    // Control.
    Result changePlaySpeed(bool faster);
    void resetPlaySpeed();
    Result setFast();
    Result setSlow();
    Result setPause();
    Result setPlayTime(const PlayTime& t);
    std::uint32_t position() const;

    std::filesystem::path target;
    std::atomic<PlayState> state{Stop};
    std::atomic<std::uint16_t> rate{0};
    std::uint32_t total = 0;
    std::uint32_t current = 0;
    std::uint32_t file_count = 0;
    std::uint32_t rec_frames = 0;
    std::uint16_t packing = 0;
    std::uint16_t last_frames = 0;
    std::uint64_t record_size = 0;
    std::atomic<std::uint32_t> file_index{0};
    std::atomic<std::uint32_t> frame_index{0};
    RawFile image;
    bool readFailed = false;                    // the last read failed: the next one ends the data
    std::uint16_t base_rate = 0;
    std::uint64_t base_interval = 0;            // microseconds
    std::atomic<std::int64_t> interval{0};      // microseconds
    std::uint8_t speed_step = 3;
    std::atomic<std::uint32_t> seek_target{0};
    std::atomic<std::int64_t> ref_time{0};      // steady clock, nanoseconds
    std::array<std::vector<std::uint8_t>, kImageKinds> infoLines;
    RequestQueue requests;
};

}  // namespace qor::PlayBack
