// The latest-picture hand-off of the image renderers (what the image
// windows' textures take): a new picture once per change, whole pictures
// only while the drawing stage draws on, and the newest after it stops.
#include "render/color_table.h"
#include "render/draw_depth.h"
#include "render_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace qor {
namespace {

using testing_render::plane;
using testing_render::planeFormat;

constexpr std::uint16_t kW = 64;
constexpr std::uint16_t kH = 48;

struct Depth {
    std::shared_ptr<ColorTable> colors = std::make_shared<ColorTable>();
    DrawDepth renderer{colors};
    Depth() {
        colors->setRange({1000, 3000});
        renderer.setImageFormat(planeFormat(kW, kH));
    }
    // A frame whose every sample is `mm`.
    void draw(std::uint16_t mm) { renderer.draw(plane(std::vector<std::uint16_t>(std::size_t{kW} * kH, mm))); }
};

TEST(PictureHandoff, ANewPictureOncePerChange) {
    Depth d;
    std::vector<std::uint32_t> picture;
    std::uint64_t version = ~std::uint64_t{0};
    ASSERT_TRUE(d.renderer.takePicture(picture, version)) << "the black picture of the format";
    EXPECT_EQ(picture, std::vector<std::uint32_t>(std::size_t{kW} * kH, 0xFF000000));
    EXPECT_FALSE(d.renderer.takePicture(picture, version)) << "nothing new";

    d.draw(2000);
    ASSERT_TRUE(d.renderer.takePicture(picture, version));
    EXPECT_EQ(picture, d.renderer.rgba());
    EXPECT_FALSE(d.renderer.takePicture(picture, version));

    // Two frames between takes: the newer one.
    d.draw(1000);
    d.draw(3000);
    ASSERT_TRUE(d.renderer.takePicture(picture, version));
    EXPECT_EQ(picture[0], d.colors->lookup(3000));
    EXPECT_EQ(d.renderer.rgba()[0], d.colors->lookup(3000)) << "the renderer keeps its picture";

    // A table change coloured again, and a clear, are new pictures too.
    d.colors->setRange({1000, 5000});
    d.renderer.recolor();
    ASSERT_TRUE(d.renderer.takePicture(picture, version));
    EXPECT_EQ(picture[0], d.colors->lookup(3000));
    d.renderer.clear();
    ASSERT_TRUE(d.renderer.takePicture(picture, version));
    EXPECT_EQ(picture[0], 0xFF000000u);
}

TEST(PictureHandoff, WholePicturesWhileTheStageDraws) {
    Depth d;
    constexpr std::uint16_t kDepths[] = {1100, 1900, 2700};
    constexpr int kFrames = 300;
    std::atomic<bool> done{false};
    std::thread stage([&] {
        for (int i = 0; i < kFrames; ++i) {
            d.draw(kDepths[i % 3]);
        }
        done.store(true);
    });
    std::vector<std::uint32_t> picture;
    std::uint64_t version = ~std::uint64_t{0};
    std::uint64_t last = 0;
    int taken = 0;
    bool whole = true;
    while (!done.load() || taken == 0) {
        if (!d.renderer.takePicture(picture, version)) {
            continue;
        }
        ++taken;
        EXPECT_TRUE(taken == 1 || version > last) << "versions only grow";
        last = version;
        // Every pixel of one frame's colour (or the black before the first).
        const std::uint32_t first = picture.front();
        whole = whole && picture.size() == std::size_t{kW} * kH &&
                std::all_of(picture.begin(), picture.end(), [&](std::uint32_t c) { return c == first; });
    }
    stage.join();
    EXPECT_TRUE(whole) << "a picture taken half drawn";
    // The last frame, once the stage stopped.
    d.renderer.takePicture(picture, version);
    EXPECT_EQ(picture, d.renderer.rgba());
    EXPECT_EQ(picture[0], d.colors->lookup(kDepths[(kFrames - 1) % 3]));
}

}  // namespace
}  // namespace qor
