// The point-cloud view of the real viewer in a virtual X server: a
// recording of three small depth patches (DepthOnly, so the views are
// "Depth + Point Cloud" with the cloud in image window 1) shows three
// blobs in their depth colours exactly where the view's camera projects the
// patches' points; the rays (camera origin) or the grid (world origin) lie
// where the camera puts them; a left drag orbits, a right drag pans, the
// wheel zooms and a middle click returns to the preset, each moving the
// blobs to where the same moves of the camera predict; the "View Point"
// buttons show the cloud from the front, the left, the right and the top;
// where two points fall on the same screen position the nearer one's colour
// shows, whichever of them comes first in the cloud, with the dots drawn by
// the GL and by the CPU.
#include "pcd_screen.h"
#include "view_recordings.h"

#include "../persist/temp_dir.h"

#include "persist/viewer_config.h"
#include "render/color_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace qor::viewer::test {
namespace {

using namespace std::chrono_literals;

// Blobs are a few pixels wide; their centre must lie this close to the
// projection of the patch's centre point (pixels).
constexpr double kTolerance = 2.0;

class PcdViewGui : public ::testing::Test {
protected:
    // 80 x 60 pixels, range max 4000 mm: near left-low, middle right-high
    // and far left-low, well apart from every preset.
    virtual std::vector<DepthPatch> patches() const { return {{10, 45, 600}, {70, 10, 2400}, {25, 52, 3800}}; }

    void SetUp() override {
        ASSERT_TRUE(x.ok());
        content.patches = patches();
        ASSERT_EQ(writePatchRecording(content, temp.path(), recording), Success);
        info = patchDescription(content, temp.path());
        const PcdData cloud = cameraPoints(info, patchDepth(content));
        ASSERT_EQ(cloud.data.size(), std::size_t{content.width} * content.height);
        ColorTable table;
        table.setRange({100, content.rangeMax});
        for (const DepthPatch& p : content.patches) {
            const Point3d& c = cloud.data[std::size_t{p.row} * content.width + p.column];
            ASSERT_NE(c.attr, kInvalidPoint);
            points.push_back({c.x, c.y, c.z, table.lookup(p.depth)});
        }
    }

    // Starts the viewer on the recording with `config` less the
    // post-filters and the distortion correction, which would move or thin
    // the patches' points.
    void start(ViewerConfig config) {
        config.distortion = false;
        config.fly_enable = false;
        ASSERT_EQ(saveViewerConfig(config, temp / "ViewerConfig.json"), kConfigOk);
        viewer = startViewer(x, temp.path(), {recording.string()});
    }

    // Waits until the three blobs show where `cam` projects the points.
    void expectPointsAt(const PcdCamera& cam, const char* what) {
        for (const KnownPoint& p : points) {
            const ScreenPoint s = cam.project(p.x, p.y, p.z);
            ASSERT_TRUE(s.x > kPcdClip.x0 + 5 && s.x < kPcdClip.x1 - 5 && s.y > kPcdClip.y0 + 5 &&
                        s.y < kPcdClip.y1 - 5)
                << what << ": the test moves a point out of the view";
        }
        std::string why;
        const bool seen = waitFor([&] { return pointsAt(x.screenshot(), cam, points, kTolerance, why); }, 60s);
        EXPECT_TRUE(seen) << what << "\n" << why;
    }

    // "View Setting" > "Point Cloud" > "View Point", whose buttons then show.
    void openViewPoint() {
        ASSERT_TRUE(openViewSetting(x, widgets));
        ASSERT_TRUE(clickNamed(x, widgets, "View Setting/Point Cloud", [&] {
            return widgets.usable("View Setting/Point Cloud/View Point");
        }));
        ASSERT_TRUE(clickNamed(x, widgets, "View Setting/Point Cloud/View Point", [&] {
            return widgets.usable(viewPointButton("Front"));
        }));
    }
    static std::string viewPointButton(const char* label) {
        return std::string("View Setting/Point Cloud/View Point/") + label;
    }

    // Closes the main window: the viewer ends cleanly without reports.
    void closeViewer() {
        const unsigned long win = x.findWindow("HALDEN ToF Viewer");
        ASSERT_NE(win, 0u);
        ASSERT_TRUE(x.closeWindow(win));
        EXPECT_EQ(viewer->wait(60s), 0);
        EXPECT_EQ(unexpectedLines(readAll(temp / "stderr.txt")), std::vector<std::string>{});
    }

    XSession x{1700, 700};
    TempDir temp;
    PatchRecording content;  // 90 s at 10 fps: plays for the whole test
    Record::RecInfoParam info;
    std::filesystem::path recording;
    std::vector<KnownPoint> points;
    std::unique_ptr<Child> viewer;
    Widgets widgets{temp.path()};
};

TEST_F(PcdViewGui, TopViewShowsThePointsAndTheFieldOfViewRays) {
    start(ViewerConfig{});
    const PcdCamera top = viewCamera(info, kViewTop);
    expectPointsAt(top, "Top");
    // Camera origin: two rays from the origin to (+-reach, 0, E), no grid.
    const float e = static_cast<float>(top.gridExtent());
    const float reach = top.rayReach();
    const Screenshot shot = x.screenshot();
    for (const float t : {0.2f, 0.5f, 0.8f}) {
        EXPECT_TRUE(lineNear(shot, top, t * reach, 0, t * e)) << "right ray at " << t;
        EXPECT_TRUE(lineNear(shot, top, -t * reach, 0, t * e)) << "left ray at " << t;
    }
    const ScreenPoint outside = top.project(2000, 0, 1000);
    const ScreenPoint gridCrossing = top.project(-3000, 0, 2000);
    EXPECT_TRUE(noLineNear(shot, outside.x, outside.y));
    EXPECT_TRUE(noLineNear(shot, gridCrossing.x, gridCrossing.y));
    closeViewer();
}

TEST_F(PcdViewGui, WorldOriginShowsTheGrid) {
    ViewerConfig config;
    config.pcd_coord = 1;  // no offset, no rotation: the same points
    start(config);
    const PcdCamera top = viewCamera(info, kViewTop);
    expectPointsAt(top, "Top, world origin");
    // Lines every 1000 mm along and across depth over E = 4000 mm.
    const Screenshot shot = x.screenshot();
    for (const float c : {-3000.0f, 0.0f, 1000.0f, 4000.0f}) {
        EXPECT_TRUE(lineNear(shot, top, c, 0, 1500)) << "along depth at x = " << c;
    }
    for (const float c : {0.0f, 1000.0f, 3000.0f}) {
        EXPECT_TRUE(lineNear(shot, top, -2500, 0, c)) << "across depth at z = " << c;
    }
    // Between the lines: neither grid nor a ray.
    const ScreenPoint cell = top.project(-2500, 0, 2500);
    const ScreenPoint onRay = top.project(0.35f * top.rayReach(), 0, 0.35f * static_cast<float>(top.gridExtent()));
    EXPECT_TRUE(noLineNear(shot, cell.x, cell.y));
    EXPECT_TRUE(noLineNear(shot, onRay.x, onRay.y));
    closeViewer();
}

TEST_F(PcdViewGui, DragsOrbitAndPanTheWheelZoomsTheMiddleButtonResets) {
    start(ViewerConfig{});
    PcdCamera cam = viewCamera(info, kViewTop);
    expectPointsAt(cam, "Top");

    // Left drag by (82, 52) pixels: one eighth of a turn about the up axis
    // and 18 degrees about the right axis, in the frame that sees the move.
    ASSERT_TRUE(x.mouseMove(1450, 400));
    ASSERT_TRUE(x.mouseDown(1));
    ASSERT_TRUE(x.mouseMove(1532, 452));
    cam.orbit(82, 52);
    expectPointsAt(cam, "orbited");
    ASSERT_TRUE(x.mouseUp(1));
    ASSERT_TRUE(x.clickButton(2));
    cam.resetView();
    expectPointsAt(cam, "reset after the orbit");

    // Right drag by (-60, -40): the cloud follows at Rmax / 600 mm a pixel.
    ASSERT_TRUE(x.mouseDown(3));
    ASSERT_TRUE(x.mouseMove(1472, 412));
    cam.pan(-60, -40);
    expectPointsAt(cam, "panned");
    ASSERT_TRUE(x.mouseUp(3));
    ASSERT_TRUE(x.clickButton(2));
    cam.resetView();
    expectPointsAt(cam, "reset after the pan");

    // Wheel notches towards the user zoom in, away zoom out; each notch is
    // seen before the next is sent, one zoom step a frame.
    for (int notch = 0; notch < 3; ++notch) {
        ASSERT_TRUE(x.clickButton(5));
        cam.zoomStep(true);
        expectPointsAt(cam, "zoomed in");
    }
    EXPECT_NEAR(cam.zoom(), 150.0f / 135.0f, 1e-4);
    ASSERT_TRUE(x.clickButton(4));
    cam.zoomStep(false);
    expectPointsAt(cam, "zoomed out a notch");
    ASSERT_TRUE(x.clickButton(2));
    cam.resetView();
    expectPointsAt(cam, "reset after the zoom");
    closeViewer();
}

TEST_F(PcdViewGui, ViewPointButtonsShowEachPreset) {
    start(ViewerConfig{});
    expectPointsAt(viewCamera(info, kViewTop), "Top");
    ASSERT_NO_FATAL_FAILURE(openViewPoint());

    struct Button {
        int preset;
        const char* label;
    };
    for (const Button& b : {Button{kViewFront, "Front"}, Button{kViewLeft, "Left"}, Button{kViewRight, "Right"},
                            Button{kViewTop, "Top"}}) {
        ASSERT_TRUE(clickNamed(x, widgets, viewPointButton(b.label)));
        expectPointsAt(viewCamera(info, b.preset), b.label);
    }
    // A preset also undoes the mouse's moves: an orbit, then "Front".
    ASSERT_TRUE(x.mouseMove(1450, 400));
    ASSERT_TRUE(x.mouseDown(1));
    ASSERT_TRUE(x.mouseMove(1500, 430));
    ASSERT_TRUE(x.mouseUp(1));
    ASSERT_TRUE(clickNamed(x, widgets, viewPointButton("Front")));
    expectPointsAt(viewCamera(info, kViewFront), "Front after an orbit");
    closeViewer();
}

// Two patches on one line of sight of the orthographic front view: the near
// one (1050 mm) at twice the far one's (2050 mm) offset from the optical
// centre (39.5, 29.5), both diagonal, so that their centre points land on
// the same screen position. The near patch's rows come first in the cloud:
// drawn in cloud order, the far patch would cover it. Run with the dots of
// the GL and of the CPU (HALDEN_PCD_DOTS, which the viewer inherits).
class PcdNearestGui : public PcdViewGui, public ::testing::WithParamInterface<const char*> {
protected:
    std::vector<DepthPatch> patches() const override { return {{19, 9, 1050}, {29, 19, 2050}}; }
    void TearDown() override { ::unsetenv("HALDEN_PCD_DOTS"); }
};

TEST_P(PcdNearestGui, TheNearerOfTwoPointsOnOnePositionShows) {
    ::setenv("HALDEN_PCD_DOTS", GetParam(), 1);
    start(ViewerConfig{});
    expectPointsAt(viewCamera(info, kViewTop), "Top");
    ASSERT_NO_FATAL_FAILURE(openViewPoint());
    ASSERT_TRUE(clickNamed(x, widgets, viewPointButton("Front")));
    const PcdCamera front = viewCamera(info, kViewFront);
    const KnownPoint& nearPoint = points[0];
    const KnownPoint& farPoint = points[1];
    const ScreenPoint n = front.project(nearPoint.x, nearPoint.y, nearPoint.z);
    const ScreenPoint f = front.project(farPoint.x, farPoint.y, farPoint.z);
    ASSERT_NEAR(n.x, f.x, 0.25) << "the test's points must share a screen position";
    ASSERT_NEAR(n.y, f.y, 0.25);
    ASSERT_LT(n.depth, f.depth);

    // Both patches show around the shared position (the far one's points
    // lie farther apart on the screen), and the pixel under it shows the
    // near colour.
    expectPointsAt(front, "Front");
    const int px = static_cast<int>(std::floor(n.x));
    const int py = static_cast<int>(std::floor(n.y));
    const Screenshot shot = x.screenshot();
    EXPECT_TRUE(near(shot.at(px, py), nearPoint.rgba, 3))
        << "pixel (" << px << ", " << py << ") shows " << std::hex << shot.at(px, py) << ", the near point is "
        << nearPoint.rgba << ", the far one " << farPoint.rgba;
    closeViewer();
}

INSTANTIATE_TEST_SUITE_P(Dots, PcdNearestGui, ::testing::Values("gpu", "cpu"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace qor::viewer::test
