// Device and record status of the viewer and their display texts.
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

}  // namespace qor::viewer
