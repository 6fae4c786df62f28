// What the real-window tests share: starting the viewer in a test's X
// session, reading its report, using its controls by name, and finding
// what only the picture shows on its screen.
//
// Screen geometry of the main window at Default size (no window manager,
// so the window sits at (0, 0), and an item's rectangle is where it is on
// the screen): 1612 x 600; image window 0 spans x 300-955 and image window
// 1 x 956-1611, both y 0-515 (title bar y 0-18).
#pragma once

#include "widget_map.h"
#include "x_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qor::viewer::test {

// A rectangle of screen pixels [x0, x1) x [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

inline constexpr PixelRect kImageWindow0{300, 0, 956, 516};
inline constexpr PixelRect kImageWindow1{956, 0, 1612, 516};

// Starts HALDEN_ToF_Viewer on `x` in the working directory `cwd` with
// `args`, the build that names its items (Widgets reads them); its standard
// error goes to cwd/"stderr.txt".
std::unique_ptr<Child> startViewer(XSession& x, const std::filesystem::path& cwd,
                                   const std::vector<std::string>& args);
// The program itself with `display` as the environment change of DISPLAY
// ("DISPLAY=:5", or "DISPLAY" for none), without an X session.
std::unique_ptr<Child> startViewerOn(const std::string& display, const std::filesystem::path& cwd,
                                     const std::vector<std::string>& args);

// Clicks the middle of the item named `path` once the viewer draws it
// enabled and in sight, and waits until `done` holds (tried again when a click went
// unnoticed). False when the item never showed or `done` never held, each
// within `deadline`. Without `done` the click is made once.
bool clickNamed(XSession& x, Widgets& widgets, std::string_view path, const std::function<bool()>& done = {},
                std::chrono::seconds deadline = std::chrono::seconds(60));

std::string readAll(const std::filesystem::path& file);
// Report lines other than those a machine without a camera always produces.
std::vector<std::string> unexpectedLines(const std::string& log);

// Whether a screen pixel (0xRRGGBB) shows the RGBA word `rgba` (bytes R, G,
// B, A in memory), within `tolerance` per channel.
bool near(std::uint32_t rgb, std::uint32_t rgba, int tolerance = 2);

// The pixels of `rect` that show `rgba`: how many, and their mean place.
struct ColourArea {
    long count = 0;
    double meanX = 0;
    double meanY = 0;
};
ColourArea area(const Screenshot& shot, std::uint32_t rgba, const PixelRect& rect, int tolerance = 2);

// Whether a pixel is a light grey: the colour of the auxiliary lines (white,
// or a share of it where a line falls between two pixels).
bool whiteish(std::uint32_t rgb);

// With a device open: closes the "Device Control" section, which brings
// the sections below it up into the window, and opens "View Setting"; the
// failure names the step that did not happen.
::testing::AssertionResult openViewSetting(XSession& x, Widgets& widgets);

}  // namespace qor::viewer::test
