// Point-cloud conversion: ray factors, camera and world coordinates with
// their roundings, invalid samples, the crop offset and the checks.
#include "lens/pcd_conv.h"
#include "lens/pcd_rows.h"
#include "lens_fixture.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace qor {
namespace {

using test::makeLens;
using test::PinholeCoefs;
using test::planeFormat;

PcdConv configured(const LensInfo& lens, const ImageFormat& f) {
    PcdConv p;
    p.setLensPrm(lens);
    p.setFormat(f);
    return p;
}

ImageData depthPlane(const ImageFormat& f, std::uint16_t fill) {
    ImageData d;
    d.resize(f);
    std::fill(d.data.begin(), d.data.end(), fill);
    return d;
}

PcdData points(std::size_t n) {
    PcdData p;
    p.data.assign(n, Point3d{});
    return p;
}

TEST(PcdConv, CameraCoordinatesOfTheExamples) {
    const ImageFormat f = planeFormat(640, 480);
    PcdConv p = configured(makeLens(640, 480, PinholeCoefs{}, 500), f);
    EXPECT_EQ(p.focalLength(), 500.0f);
    ImageData depth = depthPlane(f, 1000);
    struct Case {
        int row, col;
        std::uint16_t d;
        std::uint32_t attr;
        float x, y, z;
    };
    const Case cases[] = {
        {240, 420, 1000, 0, 200, 0, 1000},
        {140, 320, 1000, 0, 0, 200, 1000},
        {0, 0, 1, 0, -0.64f, 0.48f, 1},
        {479, 639, 0xFFFE, 0, (639 - 320) / 500.0f * 65534.0f, (240 - 479) / 500.0f * 65534.0f, 65534},
        {10, 10, 0, kInvalidPoint, 7, 8, 9},
        {10, 11, 0xFFFF, kInvalidPoint, 7, 8, 9},
    };
    PcdData out = points(f.pixels);
    for (const auto& c : cases) {
        depth.data[c.row * 640 + c.col] = c.d;
        out.data[c.row * 640 + c.col] = Point3d{123, 7, 8, 9};  // invalid points keep x, y, z
    }
    depth.info.number = 42;
    out.attr_kind = kAttrIr;
    ASSERT_EQ(p.exeCamCord(depth, out), Success);
    EXPECT_EQ(out.info.number, 42u);
    EXPECT_EQ(out.attr_kind, kAttrNone);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col);
        const Point3d& pt = out.data[c.row * 640 + c.col];
        EXPECT_EQ(pt.attr, c.attr);
        EXPECT_FLOAT_EQ(pt.x, c.x);
        EXPECT_FLOAT_EQ(pt.y, c.y);
        EXPECT_FLOAT_EQ(pt.z, c.z);
    }
    // The raw form gives the same points.
    std::vector<Point3d> raw(f.pixels);
    ASSERT_EQ(p.exeCamCord(depth.data.data(), raw.data()), Success);
    for (std::size_t n = 0; n < raw.size(); n += 997) {
        EXPECT_EQ(raw[n].attr, out.data[n].attr);
        EXPECT_EQ(raw[n].x, out.data[n].x);
    }
}

// World coordinates against the rotation written out in double with the
// same single-precision roundings of each step.
TEST(PcdConv, WorldCoordinates) {
    const ImageFormat f = planeFormat(64, 48);
    PcdConv p = configured(makeLens(64, 48, PinholeCoefs{40, 40, 32, 24}, 40), f);
    ImageData depth = depthPlane(f, 0);
    depth.data[0] = 0xFFFF;
    for (std::size_t n = 1; n < depth.data.size(); ++n) {
        depth.data[n] = static_cast<std::uint16_t>(300 + n * 13);
    }
    PcdData cam = points(f.pixels);
    ASSERT_EQ(p.exeCamCord(depth, cam), Success);

    // Before any placement every sine and cosine is 0: valid points
    // collapse onto the origin (zero).
    PcdData world = points(f.pixels);
    ASSERT_EQ(p.exeWldCord(depth, world), Success);
    EXPECT_EQ(world.data[5].x, 0.0f);
    EXPECT_EQ(world.data[5].z, 0.0f);

    const PosOrgRotation placements[] = {
        {{10, -20, 30}, {0, 0, 0}},
        {{0, 0, 0}, {0, 0, 90}},
        {{-5, 7, 1000}, {12.5f, -33.0f, 71.25f}},
    };
    for (const auto& pos : placements) {
        SCOPED_TRACE(testing::Message() << pos.rotation.x << " " << pos.rotation.y << " " << pos.rotation.z);
        p.setPosOrgRotation(pos);
        ASSERT_EQ(p.exeWldCord(depth, world), Success);
        const double k = 0.017453292519943295;
        const double sx = std::sin(pos.rotation.x * k), cx = std::cos(pos.rotation.x * k);
        const double sy = std::sin(pos.rotation.y * k), cy = std::cos(pos.rotation.y * k);
        const double sz = std::sin(pos.rotation.z * k), cz = std::cos(pos.rotation.z * k);
        EXPECT_EQ(world.data[0].attr, kInvalidPoint);
        for (std::size_t n = 1; n < depth.data.size(); ++n) {
            const Point3d& c = cam.data[n];
            const float y1 = static_cast<float>(c.y * cx - c.z * sx);
            const float z1 = static_cast<float>(c.y * sx + c.z * cx);
            const float x1 = static_cast<float>(c.x * cy + z1 * sy);
            const float z2 = static_cast<float>(z1 * cy - c.x * sy);
            const float x2 = static_cast<float>(x1 * cz - y1 * sz);
            const float y2 = static_cast<float>(x1 * sz + y1 * cz);
            ASSERT_EQ(world.data[n].attr, 0u);
            ASSERT_EQ(world.data[n].x, static_cast<float>(pos.origin.x) + x2) << n;
            ASSERT_EQ(world.data[n].y, static_cast<float>(pos.origin.y) + y2) << n;
            ASSERT_EQ(world.data[n].z, static_cast<float>(pos.origin.z) + z2) << n;
        }
    }

    // The examples: a pure shift, and 90 degrees about z.
    p.setPosOrgRotation({{10, -20, 30}, {0, 0, 0}});
    ASSERT_EQ(p.exeWldCord(depth, world), Success);
    EXPECT_FLOAT_EQ(world.data[9].x, cam.data[9].x + 10);
    EXPECT_FLOAT_EQ(world.data[9].y, cam.data[9].y - 20);
    EXPECT_FLOAT_EQ(world.data[9].z, cam.data[9].z + 30);
    // Camera (1, 0, 5): the pixel one focal length / depth right of centre.
    PcdConv unit = configured(makeLens(64, 48, PinholeCoefs{40, 40, 32, 24}, 40), f);
    unit.setPosOrgRotation({{0, 0, 0}, {0, 0, 90}});
    ImageData one = depthPlane(f, 0);
    one.data[24 * 64 + 40] = 5;  // (40 - 32) / 40 x 5 = 1
    PcdData rotated = points(f.pixels);
    ASSERT_EQ(unit.exeWldCord(one, rotated), Success);
    const Point3d& q = rotated.data[24 * 64 + 40];
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(q.z, 5.0f);
}

TEST(PcdConv, CroppedPlaneUsesSensorRaysAtItsOffset) {
    LensInfo lens = makeLens(64, 48, PinholeCoefs{40, 40, 30.5, 20.25}, 40);
    lens.crop_x = 8;
    lens.crop_y = 4;
    const ImageFormat crop = planeFormat(20, 10);
    PcdConv p = configured(lens, crop);
    ASSERT_EQ(p.rayX().size(), 64u * 48u);
    ImageData depth = depthPlane(crop, 800);
    PcdData out = points(crop.pixels);
    ASSERT_EQ(p.exeCamCord(depth, out), Success);
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 20; ++j) {
            const float rx = (static_cast<float>(j + 8) - 30.5f) / 40.0f;
            const float ry = (20.25f - static_cast<float>(i + 4)) / 40.0f;
            ASSERT_EQ(out.data[i * 20 + j].x, 800.0f * rx) << i << "," << j;
            ASSERT_EQ(out.data[i * 20 + j].y, 800.0f * ry) << i << "," << j;
        }
    }
}

// A thinned-out plane (320 x 240 from a 640 x 480 sensor, every second
// pixel of every second row) takes the rays of the sensor pixels it was
// read from: plane (j, i) is sensor (crop_x + 2j, crop_y + 2i).
TEST(PcdConv, ThinnedPlaneUsesTheRaysOfItsSensorPixels) {
    LensInfo lens = makeLens(640, 480, PinholeCoefs{}, 500);  // centre (320, 240)
    lens.thin_w = 2;
    lens.thin_h = 2;
    const ImageFormat f = planeFormat(320, 240);
    PcdConv p = configured(lens, f);
    ImageData depth = depthPlane(f, 1000);
    PcdData out = points(f.pixels);
    ASSERT_EQ(p.exeCamCord(depth, out), Success);
    const auto point = [&](int j, int i) { return out.data[i * 320 + j]; };
    // Sensor (420, 240): (420 - 320) / 500 x 1000 = 200.
    EXPECT_FLOAT_EQ(point(210, 120).x, 200.0f);
    EXPECT_FLOAT_EQ(point(210, 120).y, 0.0f);
    // Sensor (320, 140): (240 - 140) / 500 x 1000 = 200.
    EXPECT_FLOAT_EQ(point(160, 70).x, 0.0f);
    EXPECT_FLOAT_EQ(point(160, 70).y, 200.0f);
    // Sensor (0, 478), the last row read.
    EXPECT_FLOAT_EQ(point(0, 239).x, -640.0f);
    EXPECT_FLOAT_EQ(point(0, 239).y, -476.0f);

    // With a crop start and world coordinates (no rotation, no offset).
    lens.crop_x = 100;
    lens.crop_y = 40;
    const ImageFormat part = planeFormat(100, 80);
    PcdConv q = configured(lens, part);
    q.setPosOrgRotation({{0, 0, 0}, {0, 0, 0}});
    ImageData partDepth = depthPlane(part, 500);
    PcdData world = points(part.pixels);
    ASSERT_EQ(q.exeWldCord(partDepth, world), Success);
    // Plane (60, 50) is sensor (220, 140): x = -100 / 500 x 500, y = 100 / 500 x 500.
    EXPECT_FLOAT_EQ(world.data[50 * 100 + 60].x, -100.0f);
    EXPECT_FLOAT_EQ(world.data[50 * 100 + 60].y, 100.0f);
    EXPECT_FLOAT_EQ(world.data[50 * 100 + 60].z, 500.0f);

    // A thinned plane reaching past the sensor is refused.
    lens.crop_x = 1;
    lens.crop_y = 0;
    PcdConv past = configured(lens, f);  // last column on sensor pixel 1 + 2 x 319 = 639: fits
    EXPECT_EQ(past.exeCamCord(depth, out), Success);
    lens.crop_x = 2;
    PcdConv beyond = configured(lens, f);  // 2 + 638 = 640: past the sensor
    test::LogCapture log;
    EXPECT_EQ(beyond.exeCamCord(depth, out), InvalidArgument);
}

// Every point of a plane against the rule, computed here point by point
// from the sensor ray tables: valid samples in camera and world coordinates
// with their exact roundings, invalid ones (0, 0xFFFF, among valid ones in
// every position of the eight-point blocks) keeping x, y and z. The row
// kernels run 64, 16 or 8 points at a time with a tail of single points, so
// the plane widths are no multiple of eight and the widest plane has every
// block size; the AVX-512, AVX2 and portable forms are checked (as far as
// the processor has them).
TEST(PcdConv, EveryPointFollowsTheRuleInBothKernelForms) {
    struct Plane {
        std::uint16_t cropX, cropY;
        std::uint8_t thinW, thinH;
        std::uint16_t w, h;
    };
    const Plane planes[] = {
        {0, 0, 1, 1, 61, 37}, {5, 3, 1, 1, 29, 11}, {1, 2, 2, 3, 30, 11}, {0, 0, 1, 1, 107, 37}};
    const PosOrgRotation pos{{-5, 7, 1000}, {12.5f, -33.0f, 71.25f}};
    const double k = 0.017453292519943295;
    const double sx = std::sin(pos.rotation.x * k), cx = std::cos(pos.rotation.x * k);
    const double sy = std::sin(pos.rotation.y * k), cy = std::cos(pos.rotation.y * k);
    const double sz = std::sin(pos.rotation.z * k), cz = std::cos(pos.rotation.z * k);
    std::mt19937 gen(11);
    for (const pcd::Simd simd : {pcd::Simd::Avx512, pcd::Simd::Avx2, pcd::Simd::Portable}) {
        pcd::limitSimd(simd);
        for (const auto& pl : planes) {
            SCOPED_TRACE(testing::Message() << "simd " << static_cast<int>(pcd::simdLevel()) << " plane " << pl.w << "x" << pl.h);
            LensInfo lens = makeLens(107, 37, PinholeCoefs{40, 40, 30.5, 17.25}, 41.5);
            lens.crop_x = pl.cropX;
            lens.crop_y = pl.cropY;
            lens.thin_w = pl.thinW;
            lens.thin_h = pl.thinH;
            const ImageFormat f = planeFormat(pl.w, pl.h);
            PcdConv p = configured(lens, f);
            p.setPosOrgRotation(pos);
            ImageData depth = depthPlane(f, 0);
            for (auto& d : depth.data) {
                const unsigned pick = gen() % 8;
                d = pick == 0 ? 0 : pick == 1 ? 0xFFFF : pick == 2 ? 0xFFFE : static_cast<std::uint16_t>(1 + gen() % 9000);
            }
            PcdData before = points(f.pixels);
            for (std::size_t n = 0; n < before.data.size(); ++n) {
                const float v = static_cast<float>(n);
                before.data[n] = Point3d{static_cast<std::uint32_t>(n), v + 0.25f, v + 0.5f, v + 0.75f};
            }
            PcdData cam = before;
            PcdData world = before;
            ASSERT_EQ(p.exeCamCord(depth, cam), Success);
            ASSERT_EQ(p.exeWldCord(depth, world), Success);
            for (int i = 0; i < pl.h; ++i) {
                for (int j = 0; j < pl.w; ++j) {
                    const std::size_t n = static_cast<std::size_t>(i) * pl.w + j;
                    const std::size_t m = static_cast<std::size_t>(107) * (pl.cropY + pl.thinH * i) + pl.cropX + pl.thinW * j;
                    const std::uint16_t d = depth.data[n];
                    Point3d wantCam = before.data[n];
                    Point3d wantWorld = before.data[n];
                    wantCam.attr = wantWorld.attr = kInvalidPoint;
                    if (d != 0 && d != 0xFFFF) {
                        const float z = d;
                        wantCam = Point3d{0, z * p.rayX()[m], z * p.rayY()[m], z};
                        const double x0 = wantCam.x, y0 = wantCam.y, z0 = z;
                        const double y1 = static_cast<float>(y0 * cx - z0 * sx);
                        const double z1 = static_cast<float>(y0 * sx + z0 * cx);
                        const double x1 = static_cast<float>(x0 * cy + z1 * sy);
                        const float z2 = static_cast<float>(z1 * cy - x0 * sy);
                        const float x2 = static_cast<float>(x1 * cz - y1 * sz);
                        const float y2 = static_cast<float>(x1 * sz + y1 * cz);
                        wantWorld = Point3d{0, -5.0f + x2, 7.0f + y2, 1000.0f + z2};
                    }
                    ASSERT_EQ(std::memcmp(&cam.data[n], &wantCam, sizeof(Point3d)), 0) << i << "," << j;
                    ASSERT_EQ(std::memcmp(&world.data[n], &wantWorld, sizeof(Point3d)), 0) << i << "," << j;
                }
            }
        }
    }
    pcd::limitSimd(pcd::Simd::Avx512);
}

TEST(PcdConv, SizeAndPointerChecks) {
    const ImageFormat f = planeFormat(64, 48);
    PcdConv p = configured(makeLens(64, 48, PinholeCoefs{40, 40, 32, 24}, 40), f);
    ImageData depth = depthPlane(f, 500);
    for (std::size_t n : {std::size_t{64 * 48 - 1}, std::size_t{64 * 48 + 1}}) {
        PcdData out = points(n);
        test::LogCapture log;
        EXPECT_EQ(p.exeCamCord(depth, out), InvalidArgument);
        EXPECT_EQ(p.exeWldCord(depth, out), InvalidArgument);
        const std::string text = log.text();
        EXPECT_NE(text.find("exeCamCord:"), std::string::npos);
        EXPECT_NE(text.find("exeWldCord:"), std::string::npos);
        EXPECT_NE(text.find("Data buffer is not enough\n"), std::string::npos);
    }
    // Depth plane and point array agree but differ from the format.
    {
        ImageData small = depthPlane(planeFormat(8, 8), 500);
        PcdData out = points(64);
        test::LogCapture log;
        EXPECT_EQ(p.exeCamCord(small, out), InvalidArgument);
    }
    {
        test::LogCapture log;
        std::vector<Point3d> pts(f.pixels);
        EXPECT_EQ(p.exeCamCord(nullptr, pts.data()), InvalidArgument);
        EXPECT_EQ(p.exeWldCord(depth.data.data(), nullptr), InvalidArgument);
        EXPECT_EQ(log.text(), "");
    }
    // No format: nothing to do.
    PcdConv empty;
    empty.setLensPrm(makeLens(64, 48, PinholeCoefs{40, 40, 32, 24}, 40));
    ImageData none;
    PcdData nothing;
    EXPECT_EQ(empty.exeCamCord(none, nothing), Success);
    EXPECT_EQ(empty.exeWldCord(nullptr, nullptr), InvalidArgument);
}

}  // namespace
}  // namespace qor
