// SnapshotSaver while the drawing stage still runs: the stage keeps handing
// frames to the renderers of a finished snapshot (which re-colours the
// point cloud) while the main thread saves. Every file must hold the
// snapshot, and ThreadSanitizer must find no unguarded access.
#include "persist/snapshot_saver.h"

#include "snapshot_scene.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qor::viewer {
namespace {

namespace fs = std::filesystem;

TEST(SnapshotWhileDrawing, FilesHoldTheSnapshotWhileFramesKeepArriving) {
    test::SnapshotScene scene({Depth, Ir}, 32, 24, 2);
    test::FakeSource source;
    test::TempDir dir;

    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread stage([&] {
        ImageData plane;
        plane.data.assign(32 * 24, 4321);
        PcdData pcd;
        pcd.data = test::scenePoints();
        while (!stop.load()) {
            for (std::size_t k = 0; k < kImageKinds; ++k) {
                scene.renderers[k]->addSnapshotFrame(plane);
            }
            scene.pcd_renderer()->addSnapshotPoints(pcd);
            frames.fetch_add(1);
        }
    });
    // The stage is running before the first save.
    while (frames.load() == 0) {
        std::this_thread::yield();
    }

    SnapshotSettings settings;
    settings.frame_count = 2;
    std::time_t now = 1718452800;
    for (int i = 0; i < 3; ++i) {
        SnapshotSaver saver([](const fs::path&, std::uint64_t& a) { a = 1ull << 40; return Success; },
                            [&now] { return now++; });
        ASSERT_EQ(saver.save(dir.path(), settings, scene.formats, scene.renderers, &source), 0);
        const std::string mean = test::readText(saver.directory() / "DepthImg.raw");
        ASSERT_EQ(mean.size(), 32u * 24u * 2u);
        for (std::size_t p = 0; p < 32u * 24u; ++p) {
            const unsigned v = static_cast<unsigned char>(mean[2 * p]) | static_cast<unsigned char>(mean[2 * p + 1]) << 8;
            ASSERT_EQ(v, test::sample(Depth, p, 0) + 1u);
        }
        EXPECT_TRUE(fs::exists(saver.directory() / "PointCloud.ply"));
    }
    stop.store(true);
    stage.join();
}

}  // namespace
}  // namespace qor::viewer
