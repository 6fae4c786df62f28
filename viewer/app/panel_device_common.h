// Pieces the camera and playback sections of "Device Control" share: the
// request that forces the section and its first nodes open when a device
// was opened, the capture button, the information table and the
// directory fields.
#pragma once

#include "app/app_commands.h"
#include "app/browse_directory.h"
#include "app/device_info.h"
#include "app/layout.h"

#include <filesystem>
#include <optional>

namespace qor::viewer {

// Forces a header and nodes open while set; the user collapsing one of
// them ends it. Set when a device was opened, cleared when it is closed.
class OpenRequest {
public:
    // Follows the device: a device that was just opened sets the request.
    void follow(bool deviceOpen);
    bool header(const char* label);
    bool treeNode(const char* label);
    // Ends the request without the user collapsing anything.
    void release() { request = false; }

private:
    bool request = false;
    bool wasOpen = false;
};

// "Start Capture" or, while `running`, "Stop Capture"; true when pressed.
bool drawCaptureButton(bool running, const Layout& layout);

// The 22-row information table of the open device.
void drawInformation(const InfoRows& rows);

// A directory field of "Device Control": the "Directory" button (opening
// the shared browser at `path`) and the path, which can be typed (see
// browseDirectory).
DirectoryChoice drawDirectoryField(const char* label, PathField kind, const std::filesystem::path& path,
                                   DirectoryFieldState& field, FileBrowser& browser, BrowseOwner& browserOwner,
                                   const Layout& layout);

// The notice of a typed directory that is refused (the detail says why).
inline constexpr const char* kDirectoryRefused = "Target directory is not usable";

// The directory a field's choice gives, once; a typed path that was refused
// shows the notice `refused` with the path and the reason.
std::optional<std::filesystem::path> takeDirectoryChoice(DirectoryChoice choice, AppCommands& app,
                                                         const char* refused);

}  // namespace qor::viewer
