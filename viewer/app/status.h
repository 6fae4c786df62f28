// Device and record status of the viewer, their display texts, and the
// control locks that follow the record status.
#pragma once

#include <cstdint>

namespace qor::viewer {

enum class DeviceStatus : std::uint8_t {
    Closed = 0,
    Stopped = 1,
    Streaming = 2,
    Pause = 3,
    Fast = 4,
    Slow = 5,
    StoppingTimeout = 6,
};

enum class RecordStatus : std::uint8_t {
    Stopped = 0,
    Recording = 1,
    Finished = 2,
    DiskFull = 3,
};

const char* deviceStatusText(DeviceStatus status);
const char* recordStatusText(RecordStatus status);

// Frames are arriving (normal, fast or slow play).
bool isStreaming(DeviceStatus status);
// Streaming or later: neither Closed nor Stopped.
bool isActive(DeviceStatus status);

// Controls disabled while set (true = disabled).
struct ControlLocks {
    bool save = false;          // configuration "Save"
    bool reload = false;        // configuration "Reload"
    bool snapshot = true;       // "Take Snapshot"
    bool exitSnapshot = true;   // "Exit Snapshot"
    bool saveSnapshot = true;   // "Save Snapshot"
};

// The recording flag and the locks after the record status became `status`
// with the device in `device`. Values above DiskFull change nothing but the
// status itself. The caller leaves snapshot mode first when recording starts.
void applyRecordStatus(RecordStatus status, DeviceStatus device, bool& recording, ControlLocks& locks);

}  // namespace qor::viewer
