// The point-cloud dots rasterised on the CPU: which pixels a dot covers, the
// nearest dot winning wherever it comes in the cloud, dots clipped by their
// centre, and the picture's layout (rows bottom to top, opaque dots on a
// transparent ground); and the choice of who draws the dots.
#include "render/pcd_render_thread.h"
#include "render/pcd_splat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qor {
namespace {

constexpr int kW = 20;
constexpr int kH = 10;

// x and y in normalized device coordinates straight through; depth = z.
constexpr Mat4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// The point whose dot is centred on window position (px, py), pixels from
// the bottom left corner of the kW x kH picture.
Point3d at(float px, float py, float depth, std::uint32_t rgba) {
    return {rgba, px / kW * 2.0f - 1.0f, py / kH * 2.0f - 1.0f, depth};
}

int covered(const PcdSplat& s) {
    int n = 0;
    for (std::uint32_t p : s.picture()) {
        n += p != 0 ? 1 : 0;
    }
    return n;
}

TEST(PcdSplat, ADotCoversThePixelCentresWithinItsRadius) {
    struct Case {
        float x, y, radius;
        int pixels;
    };
    // Centred on a pixel: radius 1 takes the four neighbours (at 1), 1.5
    // the diagonals too (at 1.41), 2.5 all of the 5 x 5 box but its corners
    // (at 2.83). Centred on a pixel corner: radius 1 the four pixels
    // around it (at 0.71), not the next ring (at 1.58).
    for (const Case c : {Case{10.5f, 5.5f, 1.0f, 5}, Case{10.5f, 5.5f, 1.5f, 9}, Case{10.5f, 5.5f, 2.5f, 21},
                         Case{10.0f, 5.0f, 1.0f, 4}, Case{10.0f, 5.0f, 0.5f, 0}}) {
        PcdSplat s;
        s.draw({at(c.x, c.y, 0.0f, 0x00112233)}, kIdentity, kW, kH, c.radius);
        EXPECT_EQ(covered(s), c.pixels) << "centre (" << c.x << ", " << c.y << "), radius " << c.radius;
    }
}

TEST(PcdSplat, PictureRowsRunBottomToTopWithOpaqueDotsOnATransparentGround) {
    PcdSplat s;
    s.draw({at(3.5f, 0.5f, 0.0f, 0x00102030)}, kIdentity, kW, kH, 0.5f);
    ASSERT_EQ(s.picture().size(), std::size_t{kW} * kH);
    EXPECT_EQ(s.picture()[3], 0xFF102030u);  // row 0 is the bottom one; alpha forced
    EXPECT_EQ(covered(s), 1);
}

TEST(PcdSplat, TheNearestDotWinsWhereverItComesInTheCloud) {
    const Point3d nearDot = at(10.5f, 5.5f, -0.5f, 0xFF0000FF);
    const Point3d farDot = at(10.5f, 5.5f, 0.5f, 0xFF00FF00);
    const std::size_t centre = 5 * kW + 10;
    for (const auto& cloud : {std::vector<Point3d>{nearDot, farDot}, std::vector<Point3d>{farDot, nearDot}}) {
        PcdSplat s;
        s.draw(cloud, kIdentity, kW, kH, 1.0f);
        EXPECT_EQ(s.picture()[centre], 0xFF0000FFu);
    }
    // At equal depth the first drawn stays.
    PcdSplat s;
    s.draw({at(10.5f, 5.5f, 0.0f, 0xFF0000AA), at(10.5f, 5.5f, 0.0f, 0xFF0000BB)}, kIdentity, kW, kH, 1.0f);
    EXPECT_EQ(s.picture()[centre], 0xFF0000AAu);
}

TEST(PcdSplat, ADotWhoseCentreLeavesTheViewIsNotDrawnAtAll) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PcdSplat s;
    // Just beyond the right and the bottom edges with radius 3 (their
    // dots would reach into the picture), and a point without coordinates.
    s.draw({at(kW + 0.2f, 5.0f, 0.0f, 0xFF0000FF), at(5.0f, -0.2f, 0.0f, 0xFF0000FF),
            Point3d{0xFF0000FF, nan, 0.0f, 0.0f}},
           kIdentity, kW, kH, 3.0f);
    EXPECT_EQ(covered(s), 0);
    // On the edge it is drawn, cut by the picture's border.
    s.draw({at(kW, 5.0f, 0.0f, 0xFF0000FF)}, kIdentity, kW, kH, 1.0f);
    EXPECT_EQ(covered(s), 2);
}

TEST(PcdSplat, EachDrawStartsFromAnEmptyPicture) {
    PcdSplat s;
    s.draw({at(10.5f, 5.5f, 0.0f, 0xFF0000FF)}, kIdentity, kW, kH, 2.0f);
    s.draw({}, kIdentity, kW, kH, 2.0f);
    EXPECT_EQ(covered(s), 0);
    s.draw({at(1.5f, 1.5f, 0.0f, 0xFF0000FF)}, kIdentity, 0, 0, 2.0f);
    EXPECT_TRUE(s.picture().empty());
}

TEST(PcdDotsChoice, SoftwareGlsGetTheCpuUnlessTheChoiceIsMade) {
    struct Case {
        PcdDots wanted;
        const char* renderer;
        PcdDots expected;
    };
    for (const Case c : {Case{PcdDots::Auto, "llvmpipe (LLVM 15.0.6, 256 bits)", PcdDots::Cpu},
                         Case{PcdDots::Auto, "softpipe", PcdDots::Cpu},
                         Case{PcdDots::Auto, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", PcdDots::Gpu},
                         Case{PcdDots::Auto, nullptr, PcdDots::Gpu},
                         Case{PcdDots::Gpu, "llvmpipe (LLVM 15.0.6, 256 bits)", PcdDots::Gpu},
                         Case{PcdDots::Cpu, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", PcdDots::Cpu}}) {
        EXPECT_EQ(choosePcdDots(c.wanted, c.renderer), c.expected) << (c.renderer ? c.renderer : "(none)");
    }
}

}  // namespace
}  // namespace qor
