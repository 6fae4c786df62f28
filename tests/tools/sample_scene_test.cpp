// The synthetic scene: reproducible, physically plausible, with a lens
// record in the camera's forms, and written as a playable recording.
#include "rec_test_util.h"
#include "sample_scene.h"
#include "sample_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qor {
namespace {

using sample::SampleScene;
using sample::SceneParam;

TEST(SampleScene, SameParametersGiveTheSameFrames) {
    SceneParam p;
    p.width = 64;
    p.height = 48;
    const SampleScene scene(p);
    Frame a, b, c;
    scene.render(7, a);
    scene.render(7, b);
    p.seed = 2;
    SampleScene(p).render(7, c);
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        EXPECT_EQ(a.img[k].data, b.img[k].data);
        EXPECT_EQ(a.img[k].info, b.img[k].info);
        EXPECT_EQ(a.img[k].data.size(), 64u * 48u);
    }
    EXPECT_NE(a.img[Depth].data, c.img[Depth].data) << "the seed changes the noise";
    Frame later;
    scene.render(8, later);
    EXPECT_EQ(later.img[Depth].info.number, 8u);
    EXPECT_EQ(later.img[Depth].info.time.tv_sec * 1000000000ll + later.img[Depth].info.time.tv_nsec -
                  (a.img[Depth].info.time.tv_sec * 1000000000ll + a.img[Depth].info.time.tv_nsec),
              33333333) << "stamped on the recorded schedule";
}

TEST(SampleScene, FixedPointForms) {
    EXPECT_EQ(sample::toFixed32(520.0), 520u << 20);
    EXPECT_EQ(sample::toFixed32(0.5), 1u << 19);
    EXPECT_EQ(sample::toFixed64(1.0), 1ull << 47);
    EXPECT_EQ(sample::toFixed64(-0.5), (1ull << 63) | (1ull << 46));
    EXPECT_EQ(sample::toFixed64(319.5), (319ull << 47) | (1ull << 46));

    const auto info = SampleScene(SceneParam{}).describe();
    EXPECT_EQ(info.lens_info.focal_len, 520u << 20);
    EXPECT_EQ(info.lens_info.dist[2], sample::toFixed64(319.5)) << "cx";
    EXPECT_EQ(info.lens_info.dist[4] >> 63, 1u) << "k1 is negative (barrel)";
    EXPECT_EQ(info.lens_info.sens_w, 640);
    EXPECT_FALSE(info.lens_info.cam_dist) << "frames are delivered distorted";
    // Wider than the pinhole angle 2 atan(320 / 520) because of the barrel
    // distortion, and not the 90 x 68 degree lens of the table model.
    EXPECT_GT(info.fov.horz, 6300);
    EXPECT_LT(info.fov.horz, 7500);
    EXPECT_GT(info.fov.vert, 4800);
    EXPECT_LT(info.fov.vert, info.fov.horz);
    for (const auto& f : info.formats) {
        EXPECT_EQ(f.size, 2u * 640 * 480);
    }
}

TEST(SampleScene, LooksLikeAToFCameraWould) {
    const SampleScene scene(SceneParam{});
    Frame f;
    scene.render(0, f);
    const auto at = [&](ImageKind k, int u, int v) { return f.img[k].data[static_cast<std::size_t>(v) * 640 + u]; };
    // Top centre sees the back wall at 4.5 m.
    EXPECT_NEAR(at(Depth, 320, 20), 4500, 60);
    // Bottom centre sees the floor about 1.9-2.1 m ahead.
    EXPECT_NEAR(at(Depth, 320, 479), 2000, 150);
    // The box (left) is nearer than the wall and brighter in IR.
    EXPECT_NEAR(at(Depth, 130, 330), 1800, 40);
    EXPECT_GT(at(Ir, 130, 330), 4 * at(Ir, 320, 20));
    std::size_t invalid = 0;
    for (std::uint16_t d : f.img[Depth].data) {
        invalid += d == 0xFFFF ? 1 : 0;
    }
    EXPECT_GT(invalid, 0u) << "weak returns are invalid";
    EXPECT_LT(invalid, f.img[Depth].data.size() / 10);
    // Phase samples of the box (about 1.9 m, a quarter of the 7.5 m range):
    // cos(phase) is near 0, -sin(phase) near -1; opposite phases mirror.
    EXPECT_NEAR(at(RawG1, 130, 330), 2048, 200);
    EXPECT_LT(at(RawG2, 130, 330), 2048 - 800);
    EXPECT_NEAR(at(RawG2, 130, 330) + at(RawG4, 130, 330), 2 * 2048, 30);
    for (int k = RawG1; k <= RawG4; ++k) {
        EXPECT_LE(*std::max_element(f.img[k].data.begin(), f.img[k].data.end()), 4095);
    }
}

TEST(SampleScene, WritesAPlayableRecording) {
    test::TempDir tmp;
    test::FakeFreeSpace space;
    SceneParam p;
    p.width = 64;
    p.height = 48;
    p.frames = 7;
    p.packing = 3;
    p.fps = 3000;
    std::filesystem::path dir;
    ASSERT_EQ(sample::writeSample(p, tmp.path(), dir), Success);
    const SampleScene scene(p);
    std::uint32_t next = 0;
    const std::uint32_t played = test::playAll(dir, [&](const FrameData& f) {
        Frame expected;
        scene.render(next, expected);
        for (std::size_t k = 0; k < kImageKinds; ++k) {
            EXPECT_EQ(f.img[k].data, expected.img[k].data);
            EXPECT_EQ(f.img[k].info, expected.img[k].info);
        }
        ++next;
    });
    EXPECT_EQ(played, 7u);
}

}  // namespace
}  // namespace qor
