/*
 * Maps the device and record status enums to their display texts, and tells which device states
 * deliver frames.
 */
#include "app/status.h"

namespace qor::viewer {

const char* deviceStatusText(DeviceStatus status) {
    switch (status) {
    case DeviceStatus::Closed:
        return "Closed";
    case DeviceStatus::Stopped:
        return "Stopped";
    case DeviceStatus::Streaming:
        return "Streaming";
    case DeviceStatus::Pause:
        return "Pause";
    case DeviceStatus::Fast:
        return "Fast";
    case DeviceStatus::Slow:
        return "Slow";
    case DeviceStatus::StoppingTimeout:
        return "Stopping(Timeout)";
    }
    // A value outside the enumerators gets an empty text.
    return "";
}

const char* recordStatusText(RecordStatus status) {
    switch (status) {
    case RecordStatus::Stopped:
        return "Stopped";
    case RecordStatus::Recording:
        return "Recording";
    case RecordStatus::Finished:
        return "Finished";
    case RecordStatus::DiskFull:
        return "Failed(Disk full)";
    }
    return "";
}

bool isStreaming(DeviceStatus status) {
    // Closed, Stopped, Pause and StoppingTimeout are not streaming, so
    // isStreaming(DeviceStatus::Pause) is false.
    return status == DeviceStatus::Streaming || status == DeviceStatus::Fast || status == DeviceStatus::Slow;
}

}  // namespace qor::viewer
