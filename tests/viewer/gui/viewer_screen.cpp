/*
 * Helpers for tests that run the viewer in an X session: starting it with a chosen display and
 * environment, clicking its items by the names it publishes, filtering its standard error for
 * unexpected lines, and reading colours off screenshots. Clicks pair XSession input with Widgets
 * reads, polled through waitFor. The colour helpers take a screenshot pixel as 0xRRGGBB and the
 * sought colour as an RGBA word whose low byte is red, so each channel is pulled from a different
 * byte of the two values.
 */
#include "viewer_screen.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qor::viewer::test {

namespace {

std::unique_ptr<Child> start(const char* binary, const std::string& display, const std::filesystem::path& cwd,
                             const std::vector<std::string>& args) {
    // argv[0] is the binary path itself, because Child starts it with execv, which does no PATH
    // search.
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), args.begin(), args.end());
    // Mesa and the X libraries keep allocations until exit by design.
    std::vector<std::string> env{display, "LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS};
    // The preload entry is added only when the build gives a non-empty VIEWER_PRELOAD.
    if (std::string(VIEWER_PRELOAD).size() > 0) {
        env.push_back("LD_PRELOAD=" VIEWER_PRELOAD);
    }
    // Standard error always lands in cwd/stderr.txt, where unexpectedLines can later check it.
    return std::make_unique<Child>(argv, cwd, env, cwd / "stderr.txt");
}

}  // namespace

std::unique_ptr<Child> startViewer(XSession& x, const std::filesystem::path& cwd,
                                   const std::vector<std::string>& args) {
    return start(VIEWER_BINARY, "DISPLAY=" + x.name(), cwd, args);
}

std::unique_ptr<Child> startViewerOn(const std::string& display, const std::filesystem::path& cwd,
                                     const std::vector<std::string>& args) {
    // The display string goes straight into the environment changes, so a bare "DISPLAY" makes
    // Child unset the variable rather than set it.
    return start(VIEWER_PROGRAM, display, cwd, args);
}

bool clickNamed(XSession& x, Widgets& widgets, std::string_view path, const std::function<bool()>& done,
                std::chrono::seconds deadline) {
    // A click that a busy machine lets pass between two frames is tried
    // again; each try waits until the item is drawn enabled and in sight.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Points into widgets' item list, so it stays valid only until the next widgets.read().
        const ui::NamedItem* item = nullptr;
        const bool shown = waitFor(
            [&] {
                widgets.read();
                item = widgets.find(path);
                return item != nullptr && item->enabled && item->visible;
            },
            deadline);
        if (!shown) {
            return false;
        }
        // The click goes to the item's centre as last read, truncated to whole pixels.
        if (x.click(static_cast<int>(item->centreX()), static_cast<int>(item->centreY())) &&
            (!done || waitFor(done, deadline))) {
            return true;
        }
        // Without `done` there is no way to tell whether a click was missed, so a failed click is
        // not retried.
        if (!done) {
            return false;
        }
    }
    return false;
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> unexpectedLines(const std::string& log) {
    // Only these two messages are tolerated; every other non-empty line counts as unexpected.
    const auto expected = [](const std::string& line) {
        return line.find("] device is not found") != std::string::npos ||
               line.find("] Camera::getDeviceList : ") != std::string::npos;
    };
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && !expected(line)) {
            out.push_back(line);
        }
    }
    return out;
}

bool near(std::uint32_t rgb, std::uint32_t rgba, int tolerance) {
    // Red is the high byte of `rgb` but the low byte of `rgba`, and blue the other way round. For
    // example rgb 0x102030 against rgba 0xFF302010 gives 0 on every channel; alpha is never
    // compared.
    const int dr = static_cast<int>((rgb >> 16) & 0xFF) - static_cast<int>(rgba & 0xFF);
    const int dg = static_cast<int>((rgb >> 8) & 0xFF) - static_cast<int>((rgba >> 8) & 0xFF);
    const int db = static_cast<int>(rgb & 0xFF) - static_cast<int>((rgba >> 16) & 0xFF);
    return std::abs(dr) <= tolerance && std::abs(dg) <= tolerance && std::abs(db) <= tolerance;
}

ColourArea area(const Screenshot& shot, std::uint32_t rgba, const PixelRect& rect, int tolerance) {
    ColourArea a;
    double sumX = 0;
    double sumY = 0;
    // The rectangle is clipped to 0..height and 0..width, so a rectangle reaching past the shot
    // only counts what lies inside.
    for (int y = std::max(rect.y0, 0); y < std::min(rect.y1, shot.height); ++y) {
        for (int x = std::max(rect.x0, 0); x < std::min(rect.x1, shot.width); ++x) {
            if (near(shot.at(x, y), rgba, tolerance)) {
                ++a.count;
                sumX += x;
                sumY += y;
            }
        }
    }
    // With no matching pixel the mean stays at (0, 0); callers must check count first. Matches at
    // (10, 5) and (12, 5) give a mean of (11, 5).
    if (a.count > 0) {
        a.meanX = sumX / static_cast<double>(a.count);
        a.meanY = sumY / static_cast<double>(a.count);
    }
    return a;
}

bool whiteish(std::uint32_t rgb) {
    const int r = static_cast<int>((rgb >> 16) & 0xFF);
    const int g = static_cast<int>((rgb >> 8) & 0xFF);
    const int b = static_cast<int>(rgb & 0xFF);
    // A line of one pixel that falls on a pixel boundary is spread over two
    // rows or columns at about half its brightness each (anti-aliased).
    return r > 100 && g > 100 && b > 100 && std::abs(r - g) < 12 && std::abs(g - b) < 12;
}

::testing::AssertionResult openViewSetting(XSession& x, Widgets& widgets) {
    // Builds a predicate that re-reads the widget file on every poll (Widgets::value reads again),
    // so each waitFor sees the newest frame.
    const auto shows = [&widgets](const char* path, const char* value) {
        return [&widgets, path, value] { return widgets.value(path) == value; };
    };
    // Device Control is closed first so the sections below it move up into the window before View
    // Setting is clicked.
    if (!clickNamed(x, widgets, "Device Control", shows("Device Control", "closed"))) {
        return ::testing::AssertionFailure() << "Device Control did not close";
    }
    if (!clickNamed(x, widgets, "View Setting", shows("View Setting", "open"))) {
        return ::testing::AssertionFailure() << "View Setting did not open";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace qor::viewer::test
