// What the panels ask of the application: the operations that change what
// the viewer is doing (open, capture, record, snapshot, configuration,
// layout) or that refresh what several panels show. ViewerApp implements
// them; a panel's own settings it changes itself, and the device and its
// stages it reaches through DeviceSession.
#pragma once

#include "app/layout.h"
#include "app/notice.h"

#include <cstdint>
#include <string_view>

namespace qor::viewer {

// What stopping the capture did to snapshot mode: a finished snapshot is
// kept with its pictures until it is saved or left; a collection cut short
// is discarded.
enum class SnapshotOnStop { None, Kept, Discarded };

// Image file format of a saved snapshot.
enum SnapshotFileFormat : std::int32_t { kSnapshotBinary = 0, kSnapshotCsv = 1 };

class AppCommands {
public:
    virtual ~AppCommands() = default;

    // --- devices and capture ---------------------------------------------------
    // The "Target Device" combo picked line `line` (0 opens nothing).
    virtual bool selectTarget(std::uint16_t line) = 0;
    virtual void closeDevice() = 0;
    virtual void startCapture() = 0;
    virtual SnapshotOnStop stopCapture() = 0;
    // Reads the playback state, and with `withTime` the play time.
    virtual void updatePlayInfo(bool withTime) = 0;
    // The device's information and modes again (another recording).
    virtual void readDeviceInfo() = 0;
    // Everything that depends on the current mode again (a mode change).
    virtual void updateModeInfo() = 0;
    // The image windows of the selected view again.
    virtual void applyViewImage() = 0;

    // --- recording and snapshots -------------------------------------------------
    // A recording of `seconds` into the record directory; refusals show a notice.
    virtual void startRecord(std::uint32_t seconds) = 0;
    virtual void stopRecord() = 0;
    virtual void takeSnapshot(std::uint8_t frames) = 0;
    virtual void exitSnapshot() = 0;
    // Exports the finished snapshot, its point cloud as binary PLY when
    // `plyBinary` (ASCII otherwise); the SnapshotSaver result (0 saved).
    virtual int saveSnapshot(SnapshotFileFormat format, bool plyBinary) = 0;
    // "Save Picture" (F12): the depth and IR pictures and the main window as
    // PNG files in the snapshot directory (the window once it is drawn next).
    virtual void savePicture() = 0;

    // --- settings, configuration and window ---------------------------------------
    // The world-origin placement to the lens stage.
    virtual void sendOriginTransform() = 0;
    virtual bool saveConfig() = 0;
    virtual void reloadConfig() = 0;
    virtual void toggleControlPanel() = 0;
    virtual void setSizeMode(SizeMode mode) = 0;

    // A notice; `detail` (optional) goes under the text: the path and the
    // reason a case needs.
    virtual void showNotice(NoticeKind kind, std::string_view text, std::string_view detail = {}) = 0;
};

}  // namespace qor::viewer
