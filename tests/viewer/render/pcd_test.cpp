// The point-cloud view: thinning and colouring, the orthographic camera
// against values worked out by hand, auxiliary lines, projection caching,
// the mouse rules, and which mouse reaches the view in a Dear ImGui frame.
#include "render/draw_pcd.h"
#include "render/pcd_view.h"
#include "render_fixtures.h"

#include "draw_list_probe.h"
#include "imgui_headless.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <functional>
#include <utility>

namespace qor {
namespace {

using testing_render::planeFormat;

// Tolerance for comparing camera vectors in mm and screen positions in pixels; the hand-worked
// values below are rounded to three decimals, well inside it.
constexpr float kTol = 0.01f;

// Each test gets a fresh DrawPcd whose colour and grey tables are shared pointers held here too,
// so a range or gain set through colors or greys is what pcd colours with and what the
// expectations look up.
struct PcdTest : ::testing::Test {
    std::shared_ptr<ColorTable> colors = std::make_shared<ColorTable>();
    std::shared_ptr<GrayTable> greys = std::make_shared<GrayTable>();
    // Member order matters: pcd is built from colors and greys, which must be initialised first,
    // and cam binds to pcd's own camera, so every camera call below moves the view that pcd
    // projects with.
    DrawPcd pcd{colors, greys};
    PcdCamera& cam = pcd.camera();

    PcdTest() {
        // Depths 500 to 5000 are coloured, so the test depths of 1000 to 3000 fall inside the
        // range rather than on its saturated ends.
        colors->setRange({500, 5000});
        // A view of 600 x 400 pixels at (100, 50) on a mode of range max 4000.
        cam.setViewGeometry(100.0f, 50.0f, 600.0f, 400.0f);
        // Half of 4000 is the 2000 mm target depth every preset looks at; 4000 is also the grid
        // extent at the default 1000 mm interval.
        cam.setRangeMax(4000);
        cam.setViewType(kViewTop);
    }

    // A width x height cloud, point (c, r) at z = zOf(c, r), attr = IR.
    template <typename Z>
    static PcdData grid(int width, int height, Z zOf) {
        // Points are pushed row by row, so point (c, r) sits at index r x width + c: in a 2 x 2
        // grid, index 0 is (0, 0) and index 3 is (1, 1). attr = 100 x r + c makes each point
        // recognisable, so (2, 1) gets 102.
        PcdData d;
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c) {
                d.data.push_back(Point3d{static_cast<std::uint32_t>(100 * r + c), static_cast<float>(c),
                                         static_cast<float>(r), zOf(c, r)});
            }
        }
        return d;
    }
    // Returns a fresh copy on each call, so it reflects the latest drawPoints, snapshot, colour
    // switch or recolor.
    std::vector<Point3d> colored() {
        std::vector<Point3d> out;
        pcd.copyColoredPoints(out);
        return out;
    }
};

// Compares each of the three components within kTol and tags a failure with what, which names the
// vector.
void expectVec(const Vec3& v, float x, float y, float z, const char* what) {
    EXPECT_NEAR(v[0], x, kTol) << what;
    EXPECT_NEAR(v[1], y, kTol) << what;
    EXPECT_NEAR(v[2], z, kTol) << what;
}

// The screen numbers follow from the 600 x 400 view centred at (400, 250). Top maps x_view 1000 to
// 400 + 1000 x 600 / 8720 = 468.807 and y_view 1000 to 250 - 1000 x 400 / 5813.3 = 181.193. Left
// maps x_view -1000 to 400 - 137.615 = 262.385.
TEST_F(PcdTest, PresetsLookAtTheHalfRange) {
    // R2 = 2000. Top and Front are 1.09 x 2E = 8720 mm wide, 5813.3 high;
    // Left and Right 1.09 x Rmax = 4360 wide, 2906.7 high. Depth =
    // (z_view - 10) / (Rmax - 10).
    const struct {
        int type;
        Vec3 eye, up;
        float width;
        float x, y, depth;  // projection of (1000, 500, 3000)
    } cases[] = {
        // Top: right = +x, up = +z; x_view 1000, y_view 1000, z_view 1510.
        {kViewTop, {0, 2010, 2000}, {0, 0, 1}, 8720.0f, 468.807f, 181.193f, 1500.0f / 3990.0f},
        // Front: right = +x, up = +y; x_view 1000, y_view 500, z_view 3010.
        {kViewFront, {0, 0, -10}, {0, 1, 0}, 8720.0f, 468.807f, 215.596f, 3000.0f / 3990.0f},
        // Left: right = -z; x_view -1000, y_view 500, z_view 3010.
        {kViewLeft, {-2010, 0, 2000}, {0, 1, 0}, 4360.0f, 262.385f, 181.193f, 3000.0f / 3990.0f},
        // Right: right = +z; x_view 1000, y_view 500, z_view 1010.
        {kViewRight, {2010, 0, 2000}, {0, 1, 0}, 4360.0f, 537.615f, 181.193f, 1000.0f / 3990.0f},
        // Anything else looks from the front.
        {7, {0, 0, -10}, {0, 1, 0}, 8720.0f, 468.807f, 215.596f, 3000.0f / 3990.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // A zoom step before each preset checks that choosing a view type brings the zoom back to
        // 1.
        cam.zoomStep(true);
        cam.setViewType(c.type);
        EXPECT_EQ(cam.zoom(), 1.0f);
        expectVec(cam.eye(), c.eye[0], c.eye[1], c.eye[2], "eye");
        // Every preset, including the fallback for an unknown type, targets the half range on the
        // z axis.
        expectVec(cam.target(), 0, 0, 2000, "target");
        expectVec(cam.up(), c.up[0], c.up[1], c.up[2], "up");
        EXPECT_NEAR(cam.orthoWidth(), c.width, kTol);
        const ScreenPoint p = cam.project(1000, 500, 3000);
        EXPECT_NEAR(p.x, c.x, kTol);
        EXPECT_NEAR(p.y, c.y, kTol);
        // Depth is a fraction of the range and gets a tighter tolerance, e.g. 1500 / 3990 = 0.3759
        // for Top.
        EXPECT_NEAR(p.depth, c.depth, 1e-5);
    }
}

// The expected zooms fit 150 / Q, with Q falling by 5 for each step closer: twelve steps give 150
// - 60 = 90, the closest is Q = 5 and the farthest is Q = 650.
TEST_F(PcdTest, ZoomStepsOf150OverQ) {
    for (int k = 0; k < 12; ++k) {
        cam.zoomStep(true);
    }
    EXPECT_NEAR(cam.zoom(), 150.0f / 90.0f, 1e-4);
    // Twice the zoom, twice the distance from the view's centre line.
    const float centre = 100.0f + 300.0f;
    // Without zoom the point lands at 468.807, as in the Top preset. At 150 / 90 it lands at 400 +
    // 68.807 x 1.667 = 514.68, so the tolerance is looser for the scaled error.
    EXPECT_NEAR(cam.project(1000, 0, 2000).x - centre, (468.807f - centre) * 150.0f / 90.0f, 0.05f);
    for (int k = 0; k < 100; ++k) {
        cam.zoomStep(true);
    }
    EXPECT_NEAR(cam.zoom(), 30.0f, 1e-3) << "never closer than 150 / 5";
    // Resetting first makes the zoom-out walk start from 1 rather than from the clamped 30.
    cam.resetView();
    for (int k = 0; k < 100; ++k) {
        cam.zoomStep(false);
    }
    EXPECT_NEAR(cam.zoom(), 150.0f / 650.0f, 1e-4);
    // Even after a hundred steps out, the zoom stays positive.
    EXPECT_GT(cam.zoom(), 0.0f);
}

TEST_F(PcdTest, PanAndOrbitMoveTheEye) {
    // Top view: right axis +x, up axis +z; k = Rmax / (zoom x 600) = 6.667.
    cam.pan(30.0f, -60.0f);
    // pan(30, -60) moves eye and target together by -30 x 6.667 = -200 along +x and by -60 x 6.667
    // = -400 along +z, so z goes from 2000 to 1600.
    expectVec(cam.eye(), -200, 2010, 1600, "eye after pan");
    expectVec(cam.target(), -200, 0, 1600, "target after pan");
    // resetView returns eye and target to the Top preset before the orbits, so the expected
    // positions start from it.
    cam.resetView();
    // A full view width turns once about the up axis; half a view height
    // (pi / 2) about the right axis (+x) brings the eye from above the
    // target to beyond it, looking back with up = -y.
    cam.orbit(600.0f, 0.0f);
    // After 600 pixels, a turn of 2 pi, the eye is back at its preset position within kTol.
    expectVec(cam.eye(), 0, 2010, 2000, "a full turn");
    cam.orbit(0.0f, 200.0f);
    // The 2010 mm distance to the target is kept: the eye ends 2010 mm beyond the target along +z.
    expectVec(cam.eye(), 0, 0, 2000 + 2010, "a quarter turn about +x");
    expectVec(cam.up(), 0, -1, 0, "up turned along");
}

TEST_F(PcdTest, GridAndRaysReachTheRoundedRange) {
    // With range max 4000 and the default 1000 mm interval, the extent is exactly 4000; a range
    // max above a multiple rounds up, as checked at the end.
    EXPECT_EQ(cam.gridExtent(), 4000u);
    std::vector<ScreenLine> lines;
    cam.buildGrid(false, lines);
    ASSERT_EQ(lines.size(), 14u) << "1 axis, 2 x 4 along depth, 5 across";
    // Ends are checked against cam.project of the world points, so the comparison follows whatever
    // camera is current rather than fixed pixels.
    const auto expectLine = [&](const ScreenLine& l, Vec3 a, Vec3 b) {
        const ScreenPoint p = cam.project(a[0], a[1], a[2]);
        const ScreenPoint q = cam.project(b[0], b[1], b[2]);
        EXPECT_NEAR(l.x0, p.x, kTol);
        EXPECT_NEAR(l.y0, p.y, kTol);
        EXPECT_NEAR(l.x1, q.x, kTol);
        EXPECT_NEAR(l.y1, q.y, kTol);
    };
    expectLine(lines[0], {0, 0, 0}, {0, 0, 4000});
    expectLine(lines[1], {1000, 0, 0}, {1000, 0, 4000});
    expectLine(lines[2], {-1000, 0, 0}, {-1000, 0, 4000});
    expectLine(lines[8], {-4000, 0, 0}, {-4000, 0, 4000});
    expectLine(lines[9], {-4000, 0, 0}, {4000, 0, 0});
    expectLine(lines[13], {-4000, 0, 4000}, {4000, 0, 4000});

    // Read as hundredths of a degree, as the tan 60 for 12000 implies, 9000 is a 90 degree field
    // whose rays at 45 degrees reach the extent on both axes, hence (+-4000, 4000).
    cam.setFieldOfView(9000);
    cam.buildRays(false, lines);
    ASSERT_EQ(lines.size(), 2u);
    expectLine(lines[0], {0, 0, 0}, {4000, 0, 4000});
    expectLine(lines[1], {0, 0, 0}, {-4000, 0, 4000});
    cam.setFieldOfView(12000);  // wide: reach = E / tan 60
    EXPECT_TRUE(cam.wideAngle());
    cam.buildRays(false, lines);
    // 4000 / tan 60 = 4000 / 1.732 = 2309.4 mm along z.
    expectLine(lines[0], {0, 0, 0}, {4000, 0, 4000.0f / std::sqrt(3.0f)});
    expectLine(lines[1], {0, 0, 0}, {-4000, 0, 4000.0f / std::sqrt(3.0f)});

    cam.setRangeMax(4001);
    // 4001 rounds up to the next multiple of 1000, which is 5000.
    EXPECT_EQ(cam.gridExtent(), 5000u);
    cam.setGridInterval(1500);
    EXPECT_EQ(cam.gridExtent(), 4500u) << "4001 rounded up to 1500s";
    cam.setGridInterval(0);
    EXPECT_EQ(cam.gridExtent(), 4500u) << "0 is ignored";
    // The interval goes back to 1000 so that the largest range max rounds to a multiple of 1000.
    cam.setGridInterval(1000);
    cam.setRangeMax(65535);
    EXPECT_EQ(cam.gridExtent(), 66000u) << "past 16 bits";
}

TEST_F(PcdTest, LinesAreCachedUntilSomethingChanges) {
    cam.setFieldOfView(9000);
    std::vector<ScreenLine> first, again;
    cam.buildRays(false, first);
    // clearViewDirty marks the view change as taken, so the next unforced build may return the
    // kept lines.
    cam.clearViewDirty();
    cam.buildRays(false, again);
    EXPECT_EQ(again.size(), first.size());
    cam.zoomStep(true);
    cam.clearViewDirty();  // as if the zoomed view was projected elsewhere
    cam.buildRays(false, again);
    EXPECT_EQ(again[0].x1, first[0].x1) << "cached: neither forced nor dirty";
    // Forcing rebuilds with the current zoom, so the ray's end differs from the cached one.
    cam.buildRays(true, again);
    EXPECT_NE(again[0].x1, first[0].x1) << "forced";
    // The kept lines are rays; asking for the grid rebuilds even though the call is unforced and
    // the view is clean.
    cam.buildGrid(false, again);
    EXPECT_EQ(again.size(), 14u) << "a change of style rebuilds";
}

TEST_F(PcdTest, ThinningKeepsNearPointsOnTheLattice) {
    pcd.setImageFormat(planeFormat(4, 4));
    const auto cloud = grid(4, 4, [](int c, int) { return 1000.0f + static_cast<float>(c); });
    // Thinning is on, but with a distance of 0 no point counts as near enough to thin.
    pcd.setInterleave({true, 0.0f, 2});
    pcd.drawPoints(cloud);
    EXPECT_EQ(colored().size(), 16u) << "distance 0: every point with z > 0";
    // With z = 1000 + c every point is nearer than 100000 mm, so at step 2 only even columns and
    // rows stay: (0, 0), (2, 0), (0, 2) and (2, 2).
    pcd.setInterleave({true, 100000.0f, 2});
    pcd.drawPoints(cloud);
    auto points = colored();
    ASSERT_EQ(points.size(), 4u);
    for (const Point3d& p : points) {
        EXPECT_EQ(static_cast<int>(p.x) % 2, 0);
        EXPECT_EQ(static_cast<int>(p.y) % 2, 0);
    }
    pcd.setInterleave({true, 1001.5f, 4});  // columns 2 and 3 are farther
    pcd.drawPoints(cloud);
    // Columns 0 and 1 (z 1000 and 1001) are near and keep only the lattice point (0, 0) at step 4;
    // columns 2 and 3 keep all 8 of their points.
    EXPECT_EQ(colored().size(), 1u + 2u * 4u);
    // With thinning off, all 16 points stay whatever the distance.
    pcd.setInterleave({false, 100000.0f, 2});
    pcd.drawPoints(cloud);
    EXPECT_EQ(colored().size(), 16u);
}

TEST_F(PcdTest, InvalidPointsNeverAppear) {
    pcd.setImageFormat(planeFormat(2, 2));
    PcdData cloud = grid(2, 2, [](int, int) { return 2000.0f; });
    // Index 0 is (0, 0) and index 3 is (1, 1), so at step 2 the only lattice point of this 2 x 2
    // cloud is invalid.
    cloud.data[0].attr = kInvalidPoint;  // on the lattice
    cloud.data[3].attr = kInvalidPoint;
    // Both paths, thinned and unthinned, are checked, so neither may let an invalid point through.
    for (const bool enable : {true, false}) {
        pcd.setInterleave({enable, 100000.0f, 2});
        pcd.drawPoints(cloud);
        for (const Point3d& p : colored()) {
            EXPECT_FALSE(p.x == 0.0f && p.y == 0.0f) << enable;
            EXPECT_FALSE(p.x == 1.0f && p.y == 1.0f) << enable;
        }
    }
    // A snapshot of one frame completes on the first add, so addSnapshotPoints returns true at
    // once and shows that frame.
    std::uint8_t n = 1;
    pcd.beginSnapshot(n);
    EXPECT_TRUE(pcd.addSnapshotPoints(cloud));
    // Thinned at step 2, nothing would remain, because the one lattice point is invalid; 2 points
    // shows the snapshot keeps both valid points.
    EXPECT_EQ(colored().size(), 2u) << "the snapshot cloud, unthinned";
}

TEST_F(PcdTest, PointsColouredByDepthOrIr) {
    pcd.setImageFormat(planeFormat(2, 1));
    PcdData cloud;
    // Point 0 has IR 10280 and z 1500.7; point 1 has an attr with a bit above the low 16 set, and
    // z -5.
    cloud.data = {Point3d{257 * 40, 0, 0, 1500.7f}, Point3d{0x10000 + 257 * 3, 1, 0, -5.0f}};
    pcd.setInterleave({false, 0.0f, 2});
    pcd.drawPoints(cloud);
    auto points = colored();
    ASSERT_EQ(points.size(), 2u);
    // The colour comes from the whole millimetre, lookup(1500), while the point keeps z = 1500.7,
    // as checked below.
    EXPECT_EQ(points[0].attr, colors->lookup(1500));
    EXPECT_EQ(points[1].attr, colors->lookup(0)) << "behind the origin: index 0";
    EXPECT_EQ(points[0].z, 1500.7f);
    // Switching to IR colouring recolours the kept points, so colored() shows the change without a
    // new drawPoints.
    pcd.setPointColor(true);
    points = colored();
    // The IR value 10280 is looked up in the grey table as it is.
    EXPECT_EQ(points[0].attr, greys->lookup(257 * 40));
    EXPECT_EQ(points[1].attr, greys->lookup(257 * 3)) << "IR taken as 16 bits";
    // The grey table is shared, so the new gain reaches pcd's points only through recolor; the
    // expectation looks the value up after the gain change.
    greys->setGain(2.0f);
    pcd.recolor();
    EXPECT_EQ(colored()[0].attr, greys->lookup(257 * 40));
}

TEST_F(PcdTest, SnapshotShowsTheFirstFrameWhenTheLastArrives) {
    pcd.setImageFormat(planeFormat(2, 1));
    PcdData first, second;
    first.data = {Point3d{0, 0, 0, 1000}, Point3d{0, 1, 0, 1000}};
    second.data = {Point3d{0, 0, 0, 3000}};
    // With 2 frames, the snapshot waits for the second add before it shows anything.
    pcd.beginSnapshot(2);
    EXPECT_FALSE(pcd.addSnapshotPoints(first));
    EXPECT_TRUE(colored().empty()) << "nothing shown while collecting";
    EXPECT_TRUE(pcd.addSnapshotPoints(second));
    auto points = colored();
    ASSERT_EQ(points.size(), 2u);
    // The points shown are the first frame's, at z 1000, not the second frame's single point at
    // 3000.
    EXPECT_EQ(points[0].z, 1000.0f);
    // Once the snapshot is complete, further adds return false and leave the shown points alone.
    EXPECT_FALSE(pcd.addSnapshotPoints(second));
    EXPECT_EQ(colored().size(), 2u);
}

TEST_F(PcdTest, ProjectionIsSortedFarToNearAndRedoneOnlyOnChange) {
    pcd.setImageFormat(planeFormat(3, 1));
    pcd.setInterleave({false, 0.0f, 2});
    PcdData cloud;
    // Three points at z 2000 and y = 100, -100 and 0, all at x 0.
    cloud.data = {Point3d{0, 0, 100, 2000}, Point3d{0, 0, -100, 2000}, Point3d{0, 0, 0, 2000}};
    pcd.drawPoints(cloud);
    std::vector<Point3d> points;
    std::vector<ProjectedPoint> out;
    pcd.copyColoredPoints(points);
    pcd.projectPoints(points, false, out);
    ASSERT_EQ(out.size(), 3u);
    // From the top the eye is above: lower points are farther.
    EXPECT_GT(out[0].depth, out[1].depth);
    EXPECT_GT(out[1].depth, out[2].depth);
    // The first and farthest point is the one at y = -100.
    EXPECT_NEAR(out[0].y, cam.project(0, -100, 2000).y, kTol);

    // Nothing changed: the kept list, whatever is passed in.
    pcd.copyColoredPoints(points);
    // Nothing changed since the last projection, so the empty input is ignored and the 3 kept
    // points come back.
    pcd.projectPoints({}, false, out);
    EXPECT_EQ(out.size(), 3u);
    // Forcing projects the empty input afresh.
    pcd.projectPoints({}, true, out);
    EXPECT_TRUE(out.empty()) << "forced";

    // New points from the drawing stage.
    cloud.data.pop_back();
    // This drops the point at y = 0; drawing the 2 remaining points makes the kept projection
    // stale.
    pcd.drawPoints(cloud);
    pcd.copyColoredPoints(points);
    pcd.projectPoints(points, false, out);
    EXPECT_EQ(out.size(), 2u);

    // A camera change.
    const float before = out[0].x;
    pcd.copyColoredPoints(points);
    // A pan changes only the camera, and that alone makes the next unforced projection redo the
    // points.
    cam.pan(10.0f, 0.0f);
    pcd.projectPoints(points, false, out);
    EXPECT_NE(out[0].x, before);
}

// The rows fit these rules. A left drag with movement starts an orbit and wins over the right
// button. A release, or leaving the view, stops. A wheel of magnitude 1 or more inside the view
// zooms, and negative means closer, while 0.9 does nothing. A middle release resets even outside
// the view.
TEST(PcdMouseRules, Table) {
    const struct {
        const char* what;
        bool rotating, panning;
        PcdMouse mouse;
        PcdMouseResult expect;
    } cases[] = {
        // what, was rotating, was panning, {inside, L, R, Mrel, dx, dy, wheel},
        //   {rotating, panning, wheelInView, orbit, pan, zoom, closer, reset}
        {"left drag starts an orbit", false, false, {true, true, false, false, 3, 0, 0},
         {true, false, false, true, false, false, false, false}},
        {"left press without movement", false, false, {true, true, false, false, 0, 0, 0},
         {false, false, false, false, false, false, false, false}},
        {"rotating goes on, right ignored", true, false, {true, true, true, false, 1, 1, 0},
         {true, false, false, true, false, false, false, false}},
        {"left release stops rotating", true, false, {true, false, false, false, 4, 0, 0},
         {false, false, false, false, false, false, false, false}},
        {"right drag pans", false, false, {true, false, true, false, 0, 2, 0},
         {false, true, false, false, true, false, false, false}},
        {"both buttons: left wins", false, false, {true, true, true, false, 2, 2, 0},
         {true, false, false, true, false, false, false, false}},
        {"right release stops panning", false, true, {true, false, false, false, 1, 0, 0},
         {false, false, false, false, false, false, false, false}},
        {"leaving stops everything", true, false, {false, true, false, false, 5, 5, 0},
         {false, false, false, false, false, false, false, false}},
        {"wheel towards the user zooms in", false, false, {true, false, false, false, 0, 0, -1},
         {false, false, true, false, false, true, true, false}},
        {"wheel away zooms out", false, false, {true, false, false, false, 0, 0, 2.5f},
         {false, false, true, false, false, true, false, false}},
        {"fine scroll does not zoom", false, false, {true, false, false, false, 0, 0, -0.9f},
         {false, false, false, false, false, false, true, false}},
        {"wheel outside does not zoom", false, false, {false, false, false, false, 0, 0, -1},
         {false, false, false, false, false, false, true, false}},
        {"middle release resets anywhere", false, false, {false, false, false, true, 0, 0, 0},
         {false, false, false, false, false, false, false, true}},
    };
    for (const auto& c : cases) {
        // pcdMouseRules takes the previous rotating and panning flags and one frame's mouse, and
        // returns the new flags with the actions to apply.
        const PcdMouseResult r = pcdMouseRules(c.rotating, c.panning, c.mouse);
        EXPECT_EQ(r.rotating, c.expect.rotating) << c.what;
        EXPECT_EQ(r.panning, c.expect.panning) << c.what;
        EXPECT_EQ(r.wheelInView, c.expect.wheelInView) << c.what;
        EXPECT_EQ(r.orbit, c.expect.orbit) << c.what;
        EXPECT_EQ(r.pan, c.expect.pan) << c.what;
        EXPECT_EQ(r.zoom, c.expect.zoom) << c.what;
        // closer is compared only together with zoom, so the closer flags in rows without a zoom
        // are not checked.
        EXPECT_EQ(r.zoom && r.closer, c.expect.zoom && c.expect.closer) << c.what;
        EXPECT_EQ(r.reset, c.expect.reset) << c.what;
    }
}

TEST_F(PcdTest, PreparedViewFollowsTheMouse) {
    pcd.setImageFormat(planeFormat(1, 1));
    pcd.setInterleave({false, 0.0f, 2});
    PcdData cloud;
    cloud.data = {Point3d{0, 500, 0, 2000}};
    pcd.drawPoints(cloud);
    PcdViewState state;
    PcdMouse still;
    // The default line style draws the rays, two lines, and the single point is projected.
    preparePcdView(pcd, state, still, false);
    ASSERT_EQ(state.projected.size(), 1u);
    EXPECT_EQ(state.lines.size(), 2u) << "rays";
    const float x = state.projected[0].x;

    PcdMouse drag{true, true, false, false, 60.0f, 0.0f, 0.0f};
    // A 60 pixel left drag is a tenth of the 600 pixel width, and it starts rotating.
    preparePcdView(pcd, state, drag, false);
    EXPECT_TRUE(state.rotating);
    EXPECT_NE(state.projected[0].x, x) << "the orbit is applied in the frame that starts it";

    PcdMouse reset{false, false, false, true, 0, 0, 0};
    // The middle release resets the view and stops rotating, even though the left button was not
    // released.
    preparePcdView(pcd, state, reset, false);
    EXPECT_FALSE(state.rotating);
    EXPECT_NEAR(state.projected[0].x, x, kTol) << "the preset again";

    state.lineStyle = kLinesGrid;
    preparePcdView(pcd, state, still, false);
    // The grid style gives the same 14 lines as in GridAndRaysReachTheRoundedRange.
    EXPECT_EQ(state.lines.size(), 14u);
    state.linesEnabled = false;
    preparePcdView(pcd, state, still, false);
    // Disabling lines empties the list rather than keeping the last build.
    EXPECT_TRUE(state.lines.empty());
}

TEST_F(PcdTest, OnlyAnUnobstructedHoverSteersTheView) {
    // The view in its image window at (100, 50), 600 x 400; a modal dialog
    // (the directory browser, a notice) over part of it at (200, 100).
    struct Gesture {
        const char* name;
        int button;  // -1: a wheel notch towards the user
    };
    for (const Gesture g : {Gesture{"left drag", ImGuiMouseButton_Left}, Gesture{"right drag", ImGuiMouseButton_Right},
                            Gesture{"wheel", -1}}) {
        for (const bool dialog : {true, false}) {
            SCOPED_TRACE(std::string(g.name) + (dialog ? " under a dialog" : " on the view"));
            // Each case gets its own context, destroyed at its end, so hover and popup state never
            // carry over between cases.
            ImGuiContext* context = ImGui::CreateContext();
            ImGuiIO& io = ImGui::GetIO();
            io.DisplaySize = ImVec2(1612.0f, 600.0f);
            io.DeltaTime = 1.0f / 60.0f;
            io.IniFilename = nullptr;
            unsigned char* pixels = nullptr;
            int w = 0;
            int h = 0;
            // The font atlas must be built before ImGui::NewFrame can run without a rendering
            // backend.
            io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
            PcdViewState state;
            const auto frame = [&] {
                ImGui::NewFrame();
                ImGui::SetNextWindowPos(ImVec2(100.0f, 50.0f));
                ImGui::SetNextWindowSize(ImVec2(600.0f, 400.0f));
                ImGui::Begin("Point Cloud", nullptr,
                             ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse);
                // showPcdView gets the same rectangle as its window, so both mouse positions fall
                // inside the view.
                showPcdView(pcd, state, 100.0f, 50.0f, 600.0f, 400.0f, false);
                ImGui::End();
                if (dialog) {
                    ImGui::OpenPopup("Directory browser##Default");
                    ImGui::SetNextWindowPos(ImVec2(200.0f, 100.0f));
                    ImGui::SetNextWindowSize(ImVec2(300.0f, 200.0f));
                    // The modal at (200, 100), 300 x 200, covers both mouse positions, (300, 200)
                    // and (340, 220).
                    if (ImGui::BeginPopupModal("Directory browser##Default")) {
                        ImGui::EndPopup();
                    }
                }
                ImGui::Render();
            };
            // pcd is shared by all six cases, so the preset is restored and the baseline taken
            // again each time.
            cam.setViewType(kViewTop);
            const Vec3 eye = cam.eye();
            const Vec3 target = cam.target();
            const float zoom = cam.zoom();
            io.MousePos = ImVec2(300.0f, 200.0f);  // over the view, and over the dialog when open
            frame();
            // Two frames let ImGui settle which window the mouse hovers before the gesture starts.
            frame();
            if (g.button < 0) {
                io.MouseWheel = -1.0f;
                frame();
                io.MouseWheel = 0.0f;
            } else {
                // The button is pressed in one frame, then the mouse moves by (40, 20) for two
                // frames, so the view sees a drag with movement.
                io.MouseDown[g.button] = true;
                frame();
                io.MousePos = ImVec2(340.0f, 220.0f);
                frame();
                frame();
                io.MouseDown[g.button] = false;
            }
            // One more frame after the release or the notch completes the gesture before the
            // comparison.
            frame();
            const bool moved = cam.eye() != eye || cam.target() != target || cam.zoom() != zoom;
            // The dialog must block every gesture, and without the dialog every gesture must move
            // the view.
            EXPECT_EQ(moved, !dialog);
            ImGui::DestroyContext(context);
        }
    }
}

// The overlays of the view on a draw list: dots of the chosen point size
// (the radius the GPU path gets too), the axes at the origin in their
// colours with the auxiliary lines, the grid's spacing over the grid.
TEST_F(PcdTest, PointSizeAxesAndGridSpacingOnTheDrawList) {
    pcd.setImageFormat(planeFormat(1, 1));
    pcd.setInterleave({false, 0.0f, 2});
    PcdData cloud;
    cloud.data = {Point3d{0, 1500, 0, 2500}};
    pcd.drawPoints(cloud);
    // The expected dot colour is the table colour with its top byte forced to 0xFF.
    const std::uint32_t dotColor = colors->lookup(2500) | 0xFF000000u;

    PcdViewState state;
    state.pointRadius = 2.0f;  // Double size
    // The pairs fit a radius of pointRadius x size, with size held to 1..5: 0 gives 1 x 2 and 9
    // gives 5 x 2 = 10.
    for (const auto& [size, radius] : {std::pair{1, 2.0f}, std::pair{3, 6.0f}, std::pair{0, 2.0f}, std::pair{9, 10.0f}}) {
        state.pointSize = size;
        EXPECT_FLOAT_EQ(pcdDotRadius(state), radius) << size;
    }
    EXPECT_EQ(gridSpacingText(1000), "Grid 1000 mm");

    viewer::test::ImGuiHeadless gui;
    const auto paint = [&](const std::function<void(ImDrawList*)>& probe) {
        gui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(100.0f, 50.0f));
            ImGui::SetNextWindowSize(ImVec2(600.0f, 400.0f));
            ImGui::Begin("Point Cloud");
            ImDrawList* list = ImGui::GetWindowDrawList();
            preparePcdView(pcd, state, PcdMouse{}, true);
            drawPcdView(list, state);
            drawPcdLabels(list, state, cam, 100.0f, 50.0f);
            probe(list);
            ImGui::End();
        });
    };
    // No paint has run yet, so nothing is projected.
    ASSERT_EQ(state.projected.size(), 0u);
    state.pointRadius = 1.0f;
    state.pointSize = 4;
    paint([&](ImDrawList* list) {
        ASSERT_EQ(state.projected.size(), 1u);
        const ProjectedPoint& p = state.projected[0];
        // pointRadius 1 x size 4 gives radius 4, so 3.5 pixels right of the centre is inside the
        // dot and 5 pixels is outside it.
        EXPECT_EQ(viewer::test::colourAt(*list, p.x + 3.5f, p.y), dotColor) << "a dot of radius 4";
        EXPECT_NE(viewer::test::colourAt(*list, p.x + 5.0f, p.y), dotColor);
    });
    state.pointSize = 1;
    paint([&](ImDrawList* list) {
        const ProjectedPoint& p = state.projected[0];
        EXPECT_NE(viewer::test::colourAt(*list, p.x + 3.5f, p.y), dotColor) << "radius 1";
    });

    // Axes: half a grid interval (500 mm) from the origin, in the view's projection.
    ASSERT_EQ(state.axes.size(), 3u);
    // The three axes come from the last paint's preparation, each half a grid interval long.
    const ScreenPoint o = cam.project(0, 0, 0);
    const ScreenPoint x = cam.project(500, 0, 0);
    const ScreenPoint z = cam.project(0, 0, 500);
    EXPECT_NEAR(state.axes[0].x0, o.x, kTol);
    EXPECT_NEAR(state.axes[0].x1, x.x, kTol);
    // The z axis end is checked in y, because from the top view that axis runs up the screen.
    EXPECT_NEAR(state.axes[2].y1, z.y, kTol);
    paint([&](ImDrawList* list) {
        // The x axis runs across the top view, the z axis up it (away from
        // the camera); the y axis points at the eye.
        EXPECT_EQ(viewer::test::colourAt(*list, 0.5f * (o.x + x.x), o.y), kPcdAxisColors[0]);
        EXPECT_EQ(viewer::test::colourAt(*list, o.x, 0.5f * (o.y + z.y)), kPcdAxisColors[2]);
        // Just inside the view's top-left corner there is no dark backing while the rays style is
        // in use.
        EXPECT_NE(viewer::test::colourAt(*list, 104.0f + 1.0f, 54.0f + 3.0f), IM_COL32(0, 0, 0, 160)) << "rays: no spacing";
    });
    state.lineStyle = kLinesGrid;
    // Switching to the grid style puts the spacing text, with its backing, over that corner.
    paint([&](ImDrawList* list) {
        EXPECT_EQ(viewer::test::colourAt(*list, 104.0f - 1.0f, 54.0f + 3.0f), IM_COL32(0, 0, 0, 160))
            << "the spacing's backing at the top left";
    });
    state.linesEnabled = false;
    paint([&](ImDrawList* list) {
        // Disabling lines removes the axes and the spacing backing too.
        EXPECT_TRUE(state.axes.empty());
        EXPECT_NE(viewer::test::colourAt(*list, 0.5f * (o.x + x.x), o.y), kPcdAxisColors[0]);
        EXPECT_NE(viewer::test::colourAt(*list, 104.0f - 1.0f, 54.0f + 3.0f), IM_COL32(0, 0, 0, 160));
    });
}

}  // namespace
}  // namespace qor
