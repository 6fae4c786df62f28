// The "RAW Images" window of the real viewer in a virtual X server: a mode
// with four RAW planes of 128 x 96 opens a 256 x 192 window (two columns,
// two rows, scale 1) showing each plane in its quadrant in the grey the
// tables give it; closing the window the way a window manager does only
// hides it, the main window goes on streaming, and "Show RAW Images" shows
// it again with the current pictures.
#include "view_recordings.h"
#include "viewer_screen.h"

#include "../persist/temp_dir.h"

#include "persist/viewer_config.h"
#include "render/gray_table.h"
#include "sample_scene.h"

#include <gtest/gtest.h>

#include <array>

namespace qor::viewer::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRawTitle = "RAW Images";
constexpr int kW = 128;  // plane size, pixels
constexpr int kH = 96;
constexpr int kSwingPeriod = 90;  // frames after which the sample scene repeats (but for noise)

// The RAW planes of one frame as grey levels.
using RawGreys = std::array<std::vector<std::uint8_t>, 4>;

class RawWindowGui : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok());
        // 40 s at 5 fps: plays for the whole test.
        scene.frames = 200;
        scene.fps = 500;
        scene.width = kW;
        scene.height = kH;
        scene.kind = DepthIrRaw;
        ASSERT_EQ(writeSceneRecording(scene, temp.path(), recording), Success);
        ViewerConfig config;
        config.gain = 8.0f;  // 12-bit RAW samples spread over the grey levels, none saturated
        config.gamma = 1.0f;
        ASSERT_EQ(saveViewerConfig(config, temp / "ViewerConfig.json"), kConfigOk);

        GrayTable greys;
        greys.setGain(config.gain);
        greys.setGamma(config.gamma);
        sample::SceneParam param;
        param.width = kW;
        param.height = kH;
        const sample::SampleScene source(param);
        Frame frame;
        for (std::uint32_t n = 0; n < kSwingPeriod; ++n) {
            source.render(n, frame);
            RawGreys& g = expected.emplace_back();
            for (int i = 0; i < 4; ++i) {
                for (const std::uint16_t sample : frame.img[RawG1 + i].data) {
                    g[i].push_back(static_cast<std::uint8_t>(greys.lookup(sample) & 0xFF));
                }
            }
        }
    }

    // The share of sampled mosaic pixels that show their plane's grey, for
    // the frame that fits best: plane i in the quadrant at column i % 2 and
    // row i / 2 of the window at (left, top).
    double mosaicMatch(const Screenshot& shot, int left, int top) const {
        double best = 0;
        for (const RawGreys& g : expected) {
            long matched = 0;
            long total = 0;
            for (int i = 0; i < 4; ++i) {
                for (int v = 1; v < kH; v += 4) {
                    for (int u = 1; u < kW; u += 4) {
                        const std::uint32_t p = shot.at(left + (i % 2) * kW + u, top + (i / 2) * kH + v);
                        const int grey = static_cast<int>(g[i][static_cast<std::size_t>(v) * kW + u]);
                        matched += std::abs(static_cast<int>(p & 0xFF) - grey) <= 2 ? 1 : 0;
                        ++total;
                    }
                }
            }
            best = std::max(best, static_cast<double>(matched) / static_cast<double>(total));
        }
        return best;
    }

    XSession x{1700, 700};
    TempDir temp;
    SceneRecording scene;
    std::filesystem::path recording;
    std::vector<RawGreys> expected;  // one period of the scene's frames
    std::unique_ptr<Child> viewer;
};

TEST_F(RawWindowGui, ShowsThePlanesAndOnlyHidesOnClose) {
    viewer = startViewer(x, temp.path(), {recording.string()});
    XSession::Geometry g;
    ASSERT_TRUE(waitFor([&] { return (g = x.windowGeometry(kRawTitle)).found; }, 60s));
    EXPECT_EQ(g.width, 2 * kW);
    EXPECT_EQ(g.height, 2 * kH);
    // Created, then shown: the two can be a frame apart.
    EXPECT_TRUE(waitFor([&] { return x.windowVisible(kRawTitle); }, 30s));

    double match = 0;
    EXPECT_TRUE(waitFor([&] { return (match = mosaicMatch(x.screenshot(), g.x, g.y)) > 0.95; }, 60s))
        << "best frame matches " << match << " of the sampled pixels";

    ASSERT_TRUE(x.closeWindow(x.findWindow(kRawTitle)));
    EXPECT_TRUE(waitFor([&] { return !x.windowVisible(kRawTitle); }, 30s));
    EXPECT_TRUE(x.windowGeometry(kRawTitle).found) << "hidden, not destroyed";

    // Streaming goes on: the status reads "Streaming" and the depth image
    // moves with the swinging sphere.
    const Screenshot before = x.screenshot();
    const auto depthChanged = [&] {
        const Screenshot now = x.screenshot();
        for (int y = 27; y < 27 + kH; ++y) {
            for (int xx = 308; xx < 308 + kW; ++xx) {
                if (now.at(xx, y) != before.at(xx, y)) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(waitFor(depthChanged, 30s));
    Widgets w(temp.path());
    EXPECT_EQ(w.value("Status/Device Status"), "Streaming");
    EXPECT_FALSE(x.windowVisible(kRawTitle)) << "frames do not show it again";

    // "Show RAW Images" under "View Setting" > "View Image" brings it back
    // with the current pictures.
    ASSERT_TRUE(openViewSetting(x, w));
    const char* kShow = "View Setting/View Image/Show RAW Images";
    ASSERT_TRUE(clickNamed(x, w, "View Setting/View Image", [&] { return w.usable(kShow); }));
    ASSERT_TRUE(clickNamed(x, w, kShow, [&] { return x.windowVisible(kRawTitle); }));
    const XSession::Geometry shown = x.windowGeometry(kRawTitle);
    EXPECT_EQ(shown.width, 2 * kW);
    EXPECT_EQ(shown.height, 2 * kH);
    EXPECT_TRUE(waitFor([&] { return (match = mosaicMatch(x.screenshot(), shown.x, shown.y)) > 0.95; }, 60s))
        << "shown again: best frame matches " << match << " of the sampled pixels";

    ASSERT_TRUE(x.closeWindow(x.findWindow("HALDEN ToF Viewer")));
    EXPECT_EQ(viewer->wait(60s), 0);
    EXPECT_EQ(unexpectedLines(readAll(temp / "stderr.txt")), std::vector<std::string>{});
}

}  // namespace
}  // namespace qor::viewer::test
