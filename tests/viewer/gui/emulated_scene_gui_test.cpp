// The real HALDEN_ToF_Viewer streaming the emulated camera in a virtual X
// server: its depth window shows the scene in the colour table's colours,
// the back wall across the top rows at 90 % of the mode's range and the
// floor across the bottom rows, nearer than the wall and nearer still
// towards the camera.
#include "viewer_screen.h"

#include "../persist/temp_dir.h"

#include "persist/viewer_config.h"
#include "render/color_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace qor::viewer::test {
namespace {

using namespace std::chrono_literals;

// Mode 2 of the emulated camera: 320 x 240, range 100-2500 mm; the scene's
// back wall stands at 90 % of the range.
constexpr std::uint8_t kMode = 2;
constexpr RangeU16 kRange{100, 2500};
constexpr double kWall = 0.9 * kRange.max;

// Depths by their colours: the colour table over the mode's range read
// backwards (the nearest colour of the table, when one is close).
class ColourDepths {
public:
    ColourDepths() {
        ColorTable table;
        table.setRange(kRange);
        for (int d = kRange.min; d <= kRange.max; ++d) {
            colours.push_back(table.lookup(static_cast<std::uint16_t>(d)));
        }
    }

    std::optional<int> depthOf(std::uint32_t screen) const {
        int best = -1;
        int bestDistance = 1 << 30;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const std::uint32_t c = colours[i];  // bytes R, G, B, A
            const int dr = static_cast<int>(screen >> 16 & 0xFF) - static_cast<int>(c & 0xFF);
            const int dg = static_cast<int>(screen >> 8 & 0xFF) - static_cast<int>(c >> 8 & 0xFF);
            const int db = static_cast<int>(screen & 0xFF) - static_cast<int>(c >> 16 & 0xFF);
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = static_cast<int>(i);
            }
        }
        if (bestDistance > 12) {
            return std::nullopt;
        }
        return kRange.min + best;
    }

private:
    std::vector<std::uint32_t> colours;
};

// The median depth of the pixels of screen rows y0..y1 (inclusive) between
// x0 and x1 that show a depth colour; -1 when fewer than half do.
int medianDepth(const Screenshot& shot, const ColourDepths& depths, int x0, int x1, int y0, int y1) {
    std::vector<int> found;
    int pixels = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x < x1; x += 2) {
            ++pixels;
            if (const auto d = depths.depthOf(shot.at(x, y))) {
                found.push_back(*d);
            }
        }
    }
    if (found.size() * 2 < static_cast<std::size_t>(pixels)) {
        return -1;
    }
    std::nth_element(found.begin(), found.begin() + static_cast<long>(found.size() / 2), found.end());
    return found[found.size() / 2];
}

TEST(EmulatedSceneGui, DepthWindowShowsTheWallAndTheFloor) {
    TempDir temp;
    ViewerConfig config;
    config.camera_mode = kMode;
    config.distortion = false;  // the rows as the camera sees them
    ASSERT_EQ(saveViewerConfig(config, temp / "ViewerConfig.json"), kConfigOk);
    XSession x(1700, 700);
    ASSERT_TRUE(x.ok());
    auto viewer = startViewer(x, temp.path(), {"--emulated-camera"});
    Widgets w(temp.path());
    const auto status = [&w](const char* text) { return [&w, text] { return w.value("Status/Device Status") == text; }; };
    ASSERT_TRUE(waitFor(status("Closed"), 60s));
    ASSERT_TRUE(clickNamed(x, w, "Target Device/Target Device", [&] {
        return w.usable("Target Device/Target Device/0 : R42K");
    }));
    ASSERT_TRUE(clickNamed(x, w, "Target Device/Target Device/0 : R42K", status("Stopped")));
    ASSERT_TRUE(clickNamed(x, w, "Device Control/Control/Start Capture", status("Streaming")));

    // The depth image, 320 x 240, at the top left of image window 0 (below
    // its title bar, inside the window's padding); the legend covers its top
    // right corner, so the rows are read over its left 200 columns.
    constexpr int kLeft = kImageWindow0.x0 + 8;
    constexpr int kTop = 19 + 8;
    const ColourDepths depths;
    int wall = -1;
    int floorFar = -1;
    int floorNear = -1;
    const bool seen = waitFor(
        [&] {
            const Screenshot shot = x.screenshot();
            wall = medianDepth(shot, depths, kLeft + 10, kLeft + 200, kTop + 4, kTop + 20);
            floorFar = medianDepth(shot, depths, kLeft + 10, kLeft + 200, kTop + 200, kTop + 210);
            floorNear = medianDepth(shot, depths, kLeft + 10, kLeft + 200, kTop + 228, kTop + 236);
            return wall > 0 && floorFar > 0 && floorNear > 0;
        },
        60s);
    ASSERT_TRUE(seen) << "wall " << wall << " floor " << floorFar << " / " << floorNear;
    EXPECT_NEAR(wall, kWall, 0.05 * kWall) << "the back wall";
    EXPECT_LT(floorFar, wall) << "the floor before the wall";
    EXPECT_LT(floorNear, floorFar) << "the floor comes nearer towards the bottom";

    ASSERT_TRUE(x.closeWindow(x.findWindow("HALDEN ToF Viewer")));
    EXPECT_EQ(viewer->wait(60s), 0);
}

}  // namespace
}  // namespace qor::viewer::test
