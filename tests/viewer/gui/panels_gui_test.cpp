// The real HALDEN_ToF_Viewer in a virtual X server, no device open:
// "View Setting" > "Window Size" > "Double Size" doubles the main window,
// and the "Other" window's "Hide" takes the control panel's width away and
// "Show" gives it back.
#include "viewer_screen.h"

#include "../persist/temp_dir.h"

#include "persist/viewer_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace qor::viewer::test {
namespace {

using namespace std::chrono_literals;

// Whether text (bright pixels) shows in [x0, x1) x [y0, y1), a part of `shot`.
bool textIn(const Screenshot& shot, int x0, int y0, int x1, int y1) {
    int bright = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = shot.at(x, y);
            bright += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 3 * 160 ? 1 : 0;
        }
    }
    return bright > 20;
}

// The centre of the lowest styled button (idle colour: HSV 3/7, 0.6, 0.6,
// RGB 61, 153, 114) inside [x0, x1) x [y0, y1), a part of `shot`; {-1, -1}
// when there is none.
std::pair<int, int> lowestButton(const Screenshot& shot, int x0, int y0, int x1, int y1) {
    auto isButton = [](std::uint32_t p) {
        const int r = static_cast<int>((p >> 16) & 0xFF);
        const int g = static_cast<int>((p >> 8) & 0xFF);
        const int b = static_cast<int>(p & 0xFF);
        return std::abs(r - 61) <= 3 && std::abs(g - 153) <= 3 && std::abs(b - 114) <= 3;
    };
    for (int y = y1 - 1; y >= y0; --y) {
        int first = -1;
        int last = -1;
        for (int x = x0; x < x1; ++x) {
            if (isButton(shot.at(x, y))) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        if (last - first > 20) {
            // The button's bottom row: go up to its top.
            int top = y;
            while (top > y0 && isButton(shot.at((first + last) / 2, top - 1))) {
                --top;
            }
            return {(first + last) / 2, (top + y) / 2};
        }
    }
    return {-1, -1};
}

TEST(PanelsGui, DoubleSizeAndHiddenControlPanel) {
    TempDir temp;
    XSession x(3300, 1300);
    ASSERT_TRUE(x.ok());
    // A configuration from an earlier run, so that no notice covers the windows.
    ASSERT_EQ(saveViewerConfig(ViewerConfig{}, temp / "ViewerConfig.json"), kConfigOk);
    auto viewer = startViewer(x, temp.path(), {});
    using Size = std::pair<int, int>;
    auto size = [&] {
        const XSession::Geometry g = x.windowGeometry("HALDEN ToF Viewer");
        return Size{g.width, g.height};
    };
    ASSERT_TRUE(waitFor([&] { return size() == Size{1612, 600}; }, 60s)) << size().first;
    // Drawn: the status reads "Closed".
    ASSERT_TRUE(waitFor([&] { return deviceStatusTextWidth(x.screenshot(0, 0, 1612, 600)) > 35; }, 60s));
    // The part of the control panel the steps below look at.
    auto panel = [&] { return x.screenshot(0, 0, 300, 300); };

    // A slow machine may miss a click between two frames: each step is
    // checked by what it shows and tried once more.
    auto step = [&](int cx, int cy, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!x.click(cx, cy)) {
                return false;
            }
            if (waitFor(done, 10s)) {
                return true;
            }
        }
        return false;
    };
    // "View Setting" (header at y 146-164) open: the "Window Size" node's
    // label at y 237-249.
    ASSERT_TRUE(step(60, 155, [&] { return textIn(panel(), 20, 237, 120, 250); }));
    // "Window Size" open: the radio buttons' labels at y 254-272, "Double
    // Size" the second.
    ASSERT_TRUE(step(60, 243, [&] { return textIn(panel(), 40, 256, 140, 270); }));
    ASSERT_TRUE(step(150, 263, [&] { return size() == Size{3224, 1200}; })) << size().first;

    // Double size: the "Other" window at (2348, 1032), 876 x 168; its
    // lowest button is "Hide".
    auto buttonOfOther = [&](int left) {
        return lowestButton(x.screenshot(left, 1032, 876, 168), left, 1032, left + 876, 1200);
    };
    std::pair<int, int> hide{-1, -1};
    ASSERT_TRUE(waitFor([&] { return (hide = buttonOfOther(2348)).first >= 0; }, 30s));
    ASSERT_TRUE(step(hide.first, hide.second, [&] { return size() == Size{2624, 1200}; })) << size().first;
    // Hidden: "Other" moved 600 pixels (the doubled panel width) to the
    // left, its button now reads "Show", and no control panel shows.
    std::pair<int, int> show{-1, -1};
    ASSERT_TRUE(waitFor([&] { return (show = buttonOfOther(1748)).first >= 0; }, 30s));
    EXPECT_EQ(show.first, hide.first - 600);
    EXPECT_FALSE(textIn(panel(), 10, 140, 290, 170)) << "no control panel";
    ASSERT_TRUE(step(show.first, show.second, [&] { return size() == Size{3224, 1200}; })) << size().first;
    EXPECT_TRUE(waitFor([&] { return textIn(panel(), 10, 140, 290, 170); }, 30s)) << "the control panel";

    const unsigned long win = x.findWindow("HALDEN ToF Viewer");
    ASSERT_NE(win, 0u);
    ASSERT_TRUE(x.closeWindow(win));
    EXPECT_EQ(viewer->wait(60s), 0);
    EXPECT_EQ(unexpectedLines(readAll(temp / "stderr.txt")), std::vector<std::string>{});
}

}  // namespace
}  // namespace qor::viewer::test
