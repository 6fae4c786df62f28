// The full VGA point cloud of the sample scene (floor, wall, box, sphere;
// about 300,000 points, over a million vertices of small dots) in the real
// viewer's point-cloud view under Mesa's software OpenGL: every pixel the
// dots cover shows the colour of the nearest dot there, and nothing else in
// the view is coloured. A draw list beyond 65,536 vertices that the
// renderer could not split would draw the later dots out of place.
#include "pcd_screen.h"
#include "view_recordings.h"

#include "../persist/temp_dir.h"

#include "persist/viewer_config.h"
#include "render/color_table.h"
#include "sample_scene.h"

#include <gtest/gtest.h>

namespace qor::viewer::test {
namespace {

using namespace std::chrono_literals;

TEST(PcdCloudGui, TheWholeSampleCloudDraws) {
    XSession x(1700, 700);
    ASSERT_TRUE(x.ok());
    TempDir temp;
    // The scene held still (every frame is frame 0) for 90 s at 1 fps: it
    // plays for the whole test, also when a sanitizer slows the start.
    SceneRecording scene;
    scene.frames = 90;
    scene.fps = 100;
    scene.kind = DepthOnly;
    scene.swing = false;
    std::filesystem::path recording;
    ASSERT_EQ(writeSceneRecording(scene, temp.path(), recording), Success);
    const Record::RecInfoParam info = sceneDescription(scene, temp.path());

    sample::SceneParam param;
    Frame frame;
    sample::SampleScene(param).render(0, frame);
    const PcdData cloud = cameraPoints(info, frame.img[Depth].data);
    ColorTable table;
    table.setRange(info.mode.range);
    std::vector<KnownPoint> points;
    for (const Point3d& p : cloud.data) {
        if (p.attr != kInvalidPoint) {
            points.push_back({p.x, p.y, p.z, table.lookup(static_cast<std::uint16_t>(p.z))});
        }
    }
    ASSERT_GT(points.size(), 250000u);

    ViewerConfig config;
    config.distortion = false;  // the points as cameraPoints makes them
    config.fly_enable = false;
    ASSERT_EQ(saveViewerConfig(config, temp / "ViewerConfig.json"), kConfigOk);
    auto viewer = startViewer(x, temp.path(), {recording.string()});

    const PcdCamera top = viewCamera(info, kViewTop);
    CloudMatch m;
    Screenshot shot;
    const bool drawn = waitFor(
        [&] {
            shot = x.screenshot();
            m = compareCloud(shot, top, points);
            return m.expected > 0 && m.matched >= m.expected * 17 / 20;
        },
        90s);
    EXPECT_TRUE(drawn) << m.matched << " of " << m.expected << " pixels";
    if (!drawn) {
        shot.savePpm("PcdCloudGui.ppm");
    }
    EXPECT_LT(m.stray, m.expected / 50) << "coloured pixels where no dot is";

    ASSERT_TRUE(x.closeWindow(x.findWindow("HALDEN ToF Viewer")));
    EXPECT_EQ(viewer->wait(60s), 0);
    EXPECT_EQ(unexpectedLines(readAll(temp / "stderr.txt")), std::vector<std::string>{});
}

}  // namespace
}  // namespace qor::viewer::test
