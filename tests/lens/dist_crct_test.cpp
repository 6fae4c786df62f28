// Distortion correction: model choice, canvas geometry, fill values, both
// lens models against independent computations, the crop path and the
// checks of execute.
#include "lens/dist_crct.h"
#include "lens_fixture.h"
#include "log_capture.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <optional>

namespace qor {
namespace {

using test::makeLens;
using test::patternPlane;
using test::PinholeCoefs;
using test::planeFormat;

constexpr std::uint16_t kInvalid = 0xFFFF;

DistCrct configured(const LensInfo& lens, const CamFov& fov, const ImageFormat& f) {
    DistCrct d;
    EXPECT_EQ(d.setLensPrm(lens, fov), Success);
    EXPECT_EQ(d.setFormat(f), Success);
    return d;
}

// A float position rounded to the nearest pixel, or nothing when it lies so
// close to a rounding boundary that float noise could decide it.
std::optional<int> clearRound(double v) {
    const double frac = v - std::floor(v);
    if (std::fabs(frac - 0.5) < 1e-3) {
        return std::nullopt;
    }
    return static_cast<int>(std::lround(v));
}

// Real height for ideal height F by a plain scan of the table, in double.
double referenceReal(double f) {
    for (std::size_t k = 1; k + 1 < kHeightRows; ++k) {
        const HeightRow& lo = kLensHeights[k];
        const HeightRow& hi = kLensHeights[k + 1];
        if (hi.ideal >= f) {
            const double slope = (double(hi.real) - lo.real) / (double(hi.ideal) - lo.ideal);
            return slope * f + (lo.real - slope * lo.ideal);
        }
    }
    return NAN;
}

TEST(DistCrct, ModelAndCanvasGeometry) {
    const LensInfo lens = makeLens(640, 480, PinholeCoefs{});
    struct Case {
        CamFov fov;
        bool table;
        int w, h, offX, offY;
    };
    const Case cases[] = {
        {{9000, 6800}, true, 820, 615, 90, 67},
        {{9000, 6700}, false, 0, 0, 0, 0},
        {{8999, 6800}, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fov.horz << " x " << c.fov.vert);
        DistCrct d = configured(lens, c.fov, planeFormat(640, 480));
        EXPECT_EQ(d.usesTable(), c.table);
        if (c.table) {
            EXPECT_EQ(d.canvasWidth(), c.w);
            EXPECT_EQ(d.canvasHeight(), c.h);
            EXPECT_EQ(d.canvasOffsetX(), c.offX);
            EXPECT_EQ(d.canvasOffsetY(), c.offY);
            EXPECT_EQ(d.mapXf().cols, c.w);
            EXPECT_EQ(d.mapXf().rows, c.h);
        } else {
            EXPECT_EQ(d.mapXf().cols, 640);
            EXPECT_EQ(d.mapXf().rows, 480);
        }
    }
}

TEST(DistCrct, HeightLookupInterpolatesBetweenRows) {
    DistCrct d;
    // Every F up to ideal[2] uses rows 1 and 2, also F below ideal[1].
    for (double f : {0.001, 0.0234116241, 0.04, 0.5, 1.0, 2.5, 3.0, 3.5, 3.6, 3.642583}) {
        SCOPED_TRACE(f);
        EXPECT_NEAR(d.realHeight(static_cast<float>(f)), referenceReal(f), 2e-6);
    }
    EXPECT_FLOAT_EQ(d.maxIdeal(), 3.64258313f);
}

// The table model computed independently for every output pixel of a grid:
// nearest-neighbour shrink to the canvas, radial correction by the table,
// then the canvas sample (plane, fill, or 0 outside the canvas).
TEST(DistCrct, TableModelMatchesIndependentComputation) {
    PinholeCoefs c;
    c.cx = 317.25;
    c.cy = 243.5;
    const LensInfo lens = makeLens(640, 480, c);
    const ImageFormat f = planeFormat(640, 480);
    DistCrct d = configured(lens, test::kTableFov, f);
    const ImageData in = patternPlane(f);
    for (bool isDepth : {true, false}) {
        SCOPED_TRACE(isDepth ? "depth" : "IR");
        ImageData out;
        out.resize(f);
        ASSERT_EQ(d.execute(in, isDepth, out), Success);
        const double cX = 90 + c.cx, cY = 67.5 + c.cy;
        int checked = 0, filled = 0;
        for (int y = 0; y < 480; y += 3) {
            for (int x = 0; x < 640; x += 3) {
                const int ci = static_cast<int>(std::floor(y * 1.28125));
                const int cj = static_cast<int>(std::floor(x * 1.28125));
                const double dx = cj - cX, dy = ci - cY;
                const double r = std::sqrt(dx * dx + dy * dy);
                const double fmm = r * 0.0056;
                const double s = fmm > 0 ? referenceReal(fmm) / fmm - 1 : 0;
                const auto sx = clearRound(dx * s + cj);
                const auto sy = clearRound(dy * s + ci);
                if (!sx || !sy) {
                    continue;
                }
                std::uint16_t expected = 0;
                if (*sx >= 90 && *sx < 730 && *sy >= 67 && *sy < 547) {
                    expected = in.data[(*sy - 67) * 640 + (*sx - 90)];
                } else if (*sx >= 0 && *sx < 820 && *sy >= 0 && *sy < 615) {
                    expected = isDepth ? kInvalid : 0;
                    ++filled;
                }
                ASSERT_EQ(out.data[y * 640 + x], expected) << "row " << y << " col " << x;
                ++checked;
            }
        }
        EXPECT_GT(checked, 30000);
        EXPECT_GT(filled, 100);  // the stretched edges show the fill value
    }
}

// Positions farther out than the table reaches have no source (output 0 for
// depth and IR); the optical centre maps onto itself; no map holds NaN.
TEST(DistCrct, TableModelBeyondTableAndAtCentre) {
    PinholeCoefs c;
    c.cx = 0;  // centre on the sensor's left edge: the far right exceeds the table
    c.cy = 240;
    const LensInfo lens = makeLens(640, 480, c);
    const ImageFormat f = planeFormat(640, 480);
    DistCrct d = configured(lens, test::kTableFov, f);
    cv::Mat nanX = d.mapXf() != d.mapXf();
    cv::Mat nanY = d.mapYf() != d.mapYf();
    EXPECT_EQ(cv::countNonZero(nanX) + cv::countNonZero(nanY), 0);
    // Canvas centre (90, 307.5) is not a pixel; row 307 at column 90 is 0.5
    // px off and maps to itself within the ratio of the first rows.
    EXPECT_NEAR(d.mapXf().at<float>(307, 90), 90.0f, 1e-3f);
    // Far right of the canvas: 729 px = 4.08 mm from the centre.
    EXPECT_EQ(d.mapXf().at<float>(307, 819), -1.0f);
    EXPECT_EQ(d.mapYf().at<float>(307, 819), -1.0f);

    ImageData in;
    in.resize(f);
    std::fill(in.data.begin(), in.data.end(), 1000);
    for (bool isDepth : {true, false}) {
        ImageData out;
        out.resize(f);
        ASSERT_EQ(d.execute(in, isDepth, out), Success);
        EXPECT_EQ(out.data[240 * 640 + 639], 0);  // from canvas column 818: beyond the table
        EXPECT_EQ(out.data[240 * 640 + 100], 1000);
    }

    // An optical centre on a whole canvas pixel: F = 0 there.
    c.cx = 320;
    c.cy = 240.5;  // cY = 67.5 + 240.5 = 308
    DistCrct centred = configured(makeLens(640, 480, c), test::kTableFov, f);
    EXPECT_EQ(centred.mapXf().at<float>(308, 410), 410.0f);
    EXPECT_EQ(centred.mapYf().at<float>(308, 410), 308.0f);
    cv::Mat nan = centred.mapXf() != centred.mapXf();
    EXPECT_EQ(cv::countNonZero(nan), 0);
}

// The pinhole model against the distortion formula evaluated per pixel.
TEST(DistCrct, PinholeModelMatchesDistortionFormula) {
    PinholeCoefs c;
    c.fx = 520.5;
    c.fy = 518.25;
    c.cx = 322.75;
    c.cy = 236.5;
    c.k1 = 0.21;
    c.k2 = 0.043;
    c.p1 = 0.0012;
    c.p2 = -0.0007;
    c.k3 = -0.004;
    const ImageFormat f = planeFormat(640, 480);
    DistCrct d = configured(makeLens(640, 480, c), test::kPinholeFov, f);
    const ImageData in = patternPlane(f);
    ImageData out;
    out.resize(f);
    ASSERT_EQ(d.execute(in, true, out), Success);
    int checked = 0, outside = 0;
    for (int v = 0; v < 480; v += 2) {
        for (int u = 0; u < 640; u += 2) {
            const double x = (u - c.cx) / c.fx, y = (v - c.cy) / c.fy;
            const double r2 = x * x + y * y;
            const double radial = 1 + c.k1 * r2 + c.k2 * r2 * r2 + c.k3 * r2 * r2 * r2;
            const double xd = x * radial + 2 * c.p1 * x * y + c.p2 * (r2 + 2 * x * x);
            const double yd = y * radial + c.p1 * (r2 + 2 * y * y) + 2 * c.p2 * x * y;
            const auto sx = clearRound(c.fx * xd + c.cx);
            const auto sy = clearRound(c.fy * yd + c.cy);
            if (!sx || !sy) {
                continue;
            }
            const bool inside = *sx >= 0 && *sx < 640 && *sy >= 0 && *sy < 480;
            outside += inside ? 0 : 1;
            ASSERT_EQ(out.data[v * 640 + u], inside ? in.data[*sy * 640 + *sx] : 0) << "row " << v << " col " << u;
            ++checked;
        }
    }
    EXPECT_GT(checked, 70000);
    EXPECT_GT(outside, 0);  // pincushion: the corners come from beyond the sensor
}

// The correction uses rounded fixed-point maps; its output must equal a
// remap through the float maps (and, in the table model, the canvas path
// written out with them).
TEST(DistCrct, FixedPointMapsGiveTheFloatMapOutput) {
    PinholeCoefs c;
    c.k1 = 0.25;
    c.k2 = 0.06;
    c.p1 = 0.002;
    const ImageFormat f = planeFormat(640, 480);
    const ImageData in = patternPlane(f);
    const cv::Mat src(480, 640, CV_16UC1, const_cast<std::uint16_t*>(in.data.data()));
    for (const CamFov& fov : {test::kPinholeFov, test::kTableFov}) {
        const bool table = fov.vert == 6800;
        SCOPED_TRACE(table ? "table" : "pinhole");
        DistCrct d = configured(makeLens(640, 480, c), fov, f);
        for (bool isDepth : {true, false}) {
            ImageData out;
            out.resize(f);
            ASSERT_EQ(d.execute(in, isDepth, out), Success);
            cv::Mat expected;
            if (table) {
                cv::Mat canvas(615, 820, CV_16UC1, cv::Scalar(isDepth ? kInvalid : 0));
                src.copyTo(canvas(cv::Rect(90, 67, 640, 480)));
                cv::Mat remapped;
                cv::remap(canvas, remapped, d.mapXf(), d.mapYf(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
                cv::resize(remapped, expected, cv::Size(640, 480), 0, 0, cv::INTER_NEAREST);
            } else {
                cv::remap(src, expected, d.mapXf(), d.mapYf(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
            }
            const cv::Mat got(480, 640, CV_16UC1, out.data.data());
            EXPECT_EQ(cv::countNonZero(got != expected), 0);
        }
    }
}

// A crop or a thinned-out plane is corrected in sensor coordinates, in both
// lens models: the same as correcting the full sensor on which every pixel
// the plane was read from carries its nearest plane sample (the rest the
// fill value), read back at the plane's sensor pixels.
TEST(DistCrct, PartialPlanesAreCorrectedInSensorCoordinates) {
    PinholeCoefs c{40, 40, 32, 24};
    c.k1 = -0.2;
    struct Case {
        std::uint16_t cropX, cropY;
        std::uint8_t thinW, thinH;
        std::uint16_t w, h;
    };
    const Case cases[] = {
        {8, 4, 1, 1, 40, 30},  // a crop
        {4, 2, 2, 3, 28, 15},  // thinned: sensor columns 4, 6, ..., 58, rows 2, 5, ..., 44
    };
    for (const CamFov& fov : {test::kPinholeFov, test::kTableFov}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "fov " << fov.vert << " thin " << int(k.thinW));
            LensInfo lens = makeLens(64, 48, c);
            const ImageFormat full = planeFormat(64, 48);
            DistCrct whole = configured(lens, fov, full);
            lens.crop_x = k.cropX;
            lens.crop_y = k.cropY;
            lens.thin_w = k.thinW;
            lens.thin_h = k.thinH;
            const ImageFormat part = planeFormat(k.w, k.h);
            DistCrct partial = configured(lens, fov, part);
            EXPECT_TRUE(partial.isRoi());
            EXPECT_FALSE(whole.isRoi());
            const ImageData in = patternPlane(part);
            for (const bool isDepth : {true, false}) {
                ImageData sensor;
                sensor.resize(full);
                std::fill(sensor.data.begin(), sensor.data.end(), isDepth ? kInvalid : 0);
                for (int y = k.cropY; y < std::min(k.cropY + k.thinH * k.h, 48); ++y) {
                    for (int x = k.cropX; x < std::min(k.cropX + k.thinW * k.w, 64); ++x) {
                        const int u = std::min((x - k.cropX + k.thinW / 2) / k.thinW, k.w - 1);
                        const int v = std::min((y - k.cropY + k.thinH / 2) / k.thinH, k.h - 1);
                        sensor.data[y * 64 + x] = in.data[v * k.w + u];
                    }
                }
                ImageData sensorOut, out;
                sensorOut.resize(full);
                out.resize(part);
                ASSERT_EQ(whole.execute(sensor, isDepth, sensorOut), Success);
                ASSERT_EQ(partial.execute(in, isDepth, out), Success);
                for (int v = 0; v < k.h; ++v) {
                    for (int u = 0; u < k.w; ++u) {
                        const int at = (k.cropY + k.thinH * v) * 64 + k.cropX + k.thinW * u;
                        ASSERT_EQ(out.data[v * k.w + u], sensorOut.data[at]) << u << "," << v;
                    }
                }
            }
        }
    }
}

// A thinned-out plane (every second pixel of every second row) lies on the
// sensor pixels it was read from: plane sample (u, v) on sensor pixel
// (crop_x + 2u, crop_y + 2v). Points worked out by hand with k1 alone: a
// sensor pixel at (cx + a, cy + b) takes the sample found at
// (cx + a s, cy + b s), s = 1 + k1 ((a / fx)^2 + (b / fy)^2), rounded to
// the nearest sensor pixel and then to the nearest plane sample.
TEST(DistCrct, ThinnedPlaneIsCorrectedAtItsSensorPixels) {
    PinholeCoefs c{40, 40, 32, 24};
    c.k1 = 0.5;
    LensInfo lens = makeLens(64, 48, c);
    lens.thin_w = 2;
    lens.thin_h = 2;
    const ImageFormat f = planeFormat(32, 24);
    DistCrct d = configured(lens, test::kPinholeFov, f);
    EXPECT_TRUE(d.isRoi());
    const ImageData in = patternPlane(f);
    const auto at = [&](const ImageData& p, int u, int v) { return p.data[v * 32 + u]; };
    ImageData out;
    out.resize(f);
    ASSERT_EQ(d.execute(in, true, out), Success);
    // (16, 12) is sensor (32, 24), the optical centre: it keeps its sample.
    EXPECT_EQ(at(out, 16, 12), at(in, 16, 12));
    // (28, 12) is sensor (56, 24): a = 24, s = 1.18, 24 s = 28.32: sensor
    // (60, 24), plane (30, 12).
    EXPECT_EQ(at(out, 28, 12), at(in, 30, 12));
    // (16, 21) is sensor (32, 42): b = 18, s = 1.10125, 18 s = 19.8: sensor
    // (32, 44), plane (16, 22).
    EXPECT_EQ(at(out, 16, 21), at(in, 16, 22));
    // (16, 0) is sensor (32, 0): b = -24, -28.32: above the sensor.
    EXPECT_EQ(at(out, 16, 0), 0);

    // With a crop start, sensor pixels the plane was not read from are
    // filled: depth invalid, IR 0.
    lens.crop_x = 8;
    const ImageFormat part = planeFormat(24, 24);
    DistCrct cropped = configured(lens, test::kPinholeFov, part);
    const ImageData partIn = patternPlane(part);
    const auto atPart = [&](const ImageData& p, int u, int v) { return p.data[v * 24 + u]; };
    for (const bool isDepth : {true, false}) {
        ImageData partOut;
        partOut.resize(part);
        ASSERT_EQ(cropped.execute(partIn, isDepth, partOut), Success);
        // (12, 12) is sensor (32, 24), the centre.
        EXPECT_EQ(atPart(partOut, 12, 12), atPart(partIn, 12, 12));
        // (0, 12) is sensor (8, 24): a = -24, sensor (4, 24), left of the crop.
        EXPECT_EQ(atPart(partOut, 0, 12), isDepth ? kInvalid : 0);
        // (23, 12) is sensor (54, 24): a = 22, 25.33: sensor (57, 24), right
        // of the last column read (sensor 54, 55).
        EXPECT_EQ(atPart(partOut, 23, 12), isDepth ? kInvalid : 0);
    }
}

TEST(DistCrct, ExecuteChecksAndFlags) {
    const ImageFormat f = planeFormat(64, 48);
    PinholeCoefs c{32, 32, 32, 24};
    c.k1 = 0.3;
    DistCrct d = configured(makeLens(64, 48, c), test::kPinholeFov, f);
    ImageData in = patternPlane(f);
    in.info.number = 77;
    in.info.conv_stat = 0x02;

    ImageData wrong;
    wrong.data.assign(64 * 47, 5);
    {
        test::LogCapture log;
        EXPECT_EQ(d.execute(in, true, wrong), InvalidArgument);
        EXPECT_NE(log.text().find("execute:"), std::string::npos);
    }
    {
        test::LogCapture log;
        EXPECT_EQ(d.execute(wrong, true, in), InvalidArgument);
        EXPECT_NE(log.text().find("Data is empty\n"), std::string::npos);
    }
    EXPECT_TRUE(std::all_of(wrong.data.begin(), wrong.data.end(), [](auto v) { return v == 5; }));
    {
        test::LogCapture log;
        EXPECT_EQ(d.execute(nullptr, true, wrong.data.data()), InvalidArgument);
        EXPECT_EQ(d.execute(in.data.data(), true, nullptr), InvalidArgument);
        EXPECT_NE(log.text().find("Data is empty\n"), std::string::npos);
    }

    ImageData out;
    out.resize(f);
    out.info.number = 5;
    out.info.conv_stat = 0x02;
    ASSERT_EQ(d.execute(in, true, out), Success);
    EXPECT_EQ(out.info.conv_stat, 0x03);
    EXPECT_EQ(out.info.number, 5u);  // the rest of the header is left alone

    std::vector<std::uint16_t> raw(f.pixels, 0);
    ASSERT_EQ(d.execute(in.data.data(), true, raw.data()), Success);
    EXPECT_EQ(raw, out.data);
    // Correcting a buffer in place reads the input as it was.
    std::vector<std::uint16_t> inPlace = in.data;
    ASSERT_EQ(d.execute(inPlace.data(), true, inPlace.data()), Success);
    EXPECT_EQ(inPlace, out.data);

    // A format without pixels: nothing to do.
    DistCrct empty;
    ASSERT_EQ(empty.setLensPrm(makeLens(64, 48, PinholeCoefs{}), test::kPinholeFov), Success);
    ImageData none;
    EXPECT_EQ(empty.execute(none, true, none), Success);
    EXPECT_EQ(empty.execute(raw.data(), true, raw.data()), Success);
}

// A plane that does not lie within the sensor is refused instead of being
// copied past the sensor canvas: a crop beyond the edge, or a lens record
// for a smaller sensor arriving while the format of the old one is in use.
TEST(DistCrct, PlaneOutsideTheSensorIsRefused) {
    LensInfo lens = makeLens(64, 48, PinholeCoefs{40, 40, 32, 24});
    lens.crop_x = 30;
    const ImageFormat crop = planeFormat(40, 30);
    DistCrct d = configured(lens, test::kTableFov, crop);
    ImageData in = patternPlane(crop), out;
    out.resize(crop);
    test::LogCapture log;
    EXPECT_EQ(d.execute(in, true, out), InvalidArgument);

    const ImageFormat full = planeFormat(64, 48);
    DistCrct shrunk = configured(makeLens(64, 48, PinholeCoefs{}), test::kPinholeFov, full);
    ASSERT_EQ(shrunk.setLensPrm(makeLens(32, 24, PinholeCoefs{}), test::kPinholeFov), Success);
    ImageData big = patternPlane(full), bigOut;
    bigOut.resize(full);
    EXPECT_EQ(shrunk.execute(big, false, bigOut), InvalidArgument);
    EXPECT_NE(log.text().find("Image does not fit the sensor"), std::string::npos);
}

// Switching from the pinhole to the table model under an unchanged format
// places the plane at the new canvas offset.
TEST(DistCrct, ModelChangeKeepsCanvasOffsets) {
    const ImageFormat f = planeFormat(64, 48);
    const LensInfo lens = makeLens(64, 48, PinholeCoefs{40, 40, 32, 24});
    DistCrct changed = configured(lens, test::kPinholeFov, f);
    ASSERT_EQ(changed.setLensPrm(lens, test::kTableFov), Success);
    DistCrct fresh = configured(lens, test::kTableFov, f);
    EXPECT_EQ(changed.canvasOffsetX(), fresh.canvasOffsetX());
    EXPECT_EQ(changed.canvasOffsetY(), fresh.canvasOffsetY());
    const ImageData in = patternPlane(f);
    ImageData a, b;
    a.resize(f);
    b.resize(f);
    ASSERT_EQ(changed.execute(in, true, a), Success);
    ASSERT_EQ(fresh.execute(in, true, b), Success);
    EXPECT_EQ(a.data, b.data);
}

}  // namespace
}  // namespace qor
