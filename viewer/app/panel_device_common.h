// Pieces the camera and playback sections of "Device Control" share: the
// request that forces the section and its first nodes open when a device
// was opened, the capture button, the information table and the
// directory fields.
#pragma once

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

// A directory field: the "Directory" button (opening the shared browser at
// `field`; disabled when asked) and the read-only path. The directory the
// browser chose for `owner`, once, when it fits the field.
std::optional<std::filesystem::path> drawDirectoryField(const char* label, const std::filesystem::path& field,
                                                        BrowseOwner owner, bool disabled, FileBrowser& browser,
                                                        BrowseOwner& browserOwner, const Layout& layout);

}  // namespace qor::viewer
