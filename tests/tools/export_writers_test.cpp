// The export writers, read back with a parser of their own: raw images byte
// by byte, CSV images line by line, PLY files header and points.
#include "frame_writer.h"
#include "image_writers.h"
#include "ply_reader.h"
#include "ply_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace qor {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    // Binary mode keeps CR and LF as written; a missing file reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits on `eol`, requiring the text to end with it.
std::vector<std::string> splitLines(const std::string& text, const std::string& eol) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t next = text.find(eol, pos);
        if (next == std::string::npos) {
            ADD_FAILURE() << "unterminated last line";
            break;
        }
        lines.push_back(text.substr(pos, next - pos));
        pos = next + eol.size();
    }
    return lines;
}

class ExportWriters : public testing::Test {
protected:
    void SetUp() override {
        // The directory name carries the process id and the test name so concurrent runs and tests
        // do not share it; it is emptied first in case an earlier run left it, and removed in
        // TearDown.
        dir = fs::temp_directory_path() /
              ("sorrel_export_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(ExportWriters, RawImageIsLittleEndianRowByRow) {
    // Read as a 3 x 2 image, so the file must hold 12 bytes; the values have distinct high and low
    // bytes and include both extremes.
    const std::vector<std::uint16_t> samples{0x0102, 0xFFFF, 0, 0xA0B0, 7, 0x8000};
    ASSERT_EQ(exporter::saveRawImage(dir / "img.raw", samples.data(), 3, 2), Success);
    const std::string bytes = readAll(dir / "img.raw");
    ASSERT_EQ(bytes.size(), 12u);
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const unsigned lo = static_cast<unsigned char>(bytes[2 * n]);
        const unsigned hi = static_cast<unsigned char>(bytes[2 * n + 1]);
        EXPECT_EQ(lo | hi << 8, samples[n]) << n;
    }
}

TEST_F(ExportWriters, CsvImageReadsBack) {
    const std::uint16_t w = 640, h = 480;
    std::vector<std::uint16_t> samples(w * h);
    for (std::size_t n = 0; n < samples.size(); ++n) {
        // The product wraps at 16 bits: n = 2000 gives 74000, stored as 74000 - 65536 = 8464.
        samples[n] = static_cast<std::uint16_t>(n * 37);
    }
    samples[0] = 0xFFFF;
    samples[1] = 0;
    ASSERT_EQ(exporter::saveCsvImage(dir / "img.csv", samples.data(), w, h), Success);
    const std::string text = readAll(dir / "img.csv");
    // CSV lines end in LF only.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const auto lines = splitLines(text, "\n");
    ASSERT_EQ(lines.size(), h);
    for (std::size_t i = 0; i < h; ++i) {
        const std::string& line = lines[i];
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), ',') << "row " << i;
        std::size_t pos = 0, j = 0;
        // Since each row ends with a comma, the loop ends when pos steps past that last comma, so
        // j counts exactly the fields written.
        while (pos < line.size()) {
            const std::size_t comma = line.find(',', pos);
            const std::string field = line.substr(pos, comma - pos);
            ASSERT_FALSE(field.empty());
            ASSERT_EQ(field.find_first_not_of("0123456789"), std::string::npos) << field;
            ASSERT_LT(j, w);
            ASSERT_EQ(std::stoul(field), samples[i * w + j]) << "row " << i << " col " << j;
            ++j;
            pos = comma + 1;
        }
        ASSERT_EQ(j, w);
    }
    EXPECT_EQ(lines[0].substr(0, 8), "65535,0,");
}

TEST_F(ExportWriters, PlyReadsBack) {
    const std::vector<exporter::PlyPoint> points{
        {1.5f, -2.25f, -1234.5f, 255, 0, 17},
        {0.0f, 0.0f, 0.0f, 0, 0, 0},
        {123.456789f, -0.000004f, 987.654321f, 1, 2, 3},
        {-32768.0f, 65535.0f, 4000.0f, 128, 64, 32},
    };
    ASSERT_EQ(exporter::savePly(dir / "PointCloud.ply", points), Success);
    // The ASCII PLY uses CRLF line ends; the header is 10 lines and each point one more.
    const auto lines = splitLines(readAll(dir / "PointCloud.ply"), "\r\n");
    const std::vector<std::string> header{"ply",
                                          "format ascii 1.0",
                                          "element vertex 4",
                                          "property float x",
                                          "property float y",
                                          "property float z",
                                          "property uchar red",
                                          "property uchar green",
                                          "property uchar blue",
                                          "end_header"};
    ASSERT_EQ(lines.size(), header.size() + points.size());
    for (std::size_t k = 0; k < header.size(); ++k) {
        EXPECT_EQ(lines[k], header[k]);
    }
    for (std::size_t n = 0; n < points.size(); ++n) {
        const std::string& line = lines[header.size() + n];
        EXPECT_EQ(line.find("  "), std::string::npos);
        std::istringstream fields(line);
        std::string x, y, z;
        int r = -1, g = -1, b = -1;
        fields >> x >> y >> z >> r >> g >> b;
        ASSERT_TRUE(fields) << line;
        std::string rest;
        EXPECT_FALSE(fields >> rest);
        for (const std::string* f : {&x, &y, &z}) {
            const std::size_t dot = f->find('.');
            ASSERT_NE(dot, std::string::npos) << *f;
            // Exactly five digits after the point, whatever the magnitude.
            EXPECT_EQ(f->size() - dot - 1, 5u) << *f;  // five decimals
        }
        const exporter::PlyPoint& p = points[n];
        EXPECT_NEAR(std::strtod(x.c_str(), nullptr), p.x, 5e-6 + std::fabs(p.x) * 1e-7);
        EXPECT_NEAR(std::strtod(y.c_str(), nullptr), p.y, 5e-6 + std::fabs(p.y) * 1e-7);
        // The file holds -z, so a point's z of -1234.5 reads back as 1234.5.
        EXPECT_NEAR(std::strtod(z.c_str(), nullptr), -p.z, 5e-6 + std::fabs(p.z) * 1e-7);
        EXPECT_EQ(r, p.red);
        EXPECT_EQ(g, p.green);
        EXPECT_EQ(b, p.blue);
    }
    EXPECT_EQ(lines[10], "1.50000 -2.25000 1234.50000 255 0 17");
}

// Coordinates as printf("%.5f") writes the float widened to double: every
// exponent (random bit patterns), ties at the 6th decimal (odd multiples of
// 1/64), the floats around rounding boundaries, negative zero and negatives
// that round to zero, magnitudes beyond a 64-bit fixed-point value,
// infinities and NaNs.
TEST_F(ExportWriters, PlyCoordinatesAreWrittenAsPrintfWritesThem) {
    // A fixed seed makes the generated values the same on every run.
    std::mt19937 rng(5);
    std::vector<float> values = {0.0f, -0.0f, 1e-6f, -1e-6f, 4e-6f, -4e-6f, 5e-6f, -5e-6f, 6e-6f,
                                 std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                 1.8e14f, 1.9e14f, 9.2e13f, 1e30f, 123.456789f, 0.015625f, 0.046875f};
    for (int k = 0; k < 128; ++k) {
        // 2^0 to 2^127 covers the large exponents; -1.5 x 2^-k reaches down to 1.5 x 2^-127, below
        // the smallest normal float 2^-126.
        values.push_back(std::ldexp(1.0f, k));
        values.push_back(-std::ldexp(1.5f, -k));
    }
    for (int n = 0; n < 100000; ++n) {
        // Odd multiples of 1/64 are exact ties at the 6th decimal (x 10^5
        // ends in .5); with their neighbours.
        const float tie = static_cast<float>(2 * (rng() % 8000000) + 1) / 64.0f * (n % 2 ? -1.0f : 1.0f);
        values.push_back(tie);
        values.push_back(std::nextafter(tie, 0.0f));
        values.push_back(std::nextafter(tie, 2.0f * tie));
        // The float nearest a rounding boundary (k + 0.5) x 10^-5.
        const double boundary = (static_cast<double>(rng() % 2000000000) + 0.5) * 1e-5;
        values.push_back(static_cast<float>(boundary));
        // Any float at all, and millimetre coordinates.
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(rng())));
        // Integers within a million divided by 97, so up to about 10309 with long fractions.
        values.push_back(static_cast<float>(static_cast<int>(rng() % 2000001) - 1000000) / 97.0f);
    }
    std::vector<exporter::PlyPoint> points;
    // Values are taken three at a time; a leftover one or two are dropped. Colours come from the
    // index so they vary across points.
    for (std::size_t i = 0; i + 3 <= values.size(); i += 3) {
        points.push_back({values[i], values[i + 1], values[i + 2], static_cast<std::uint8_t>(i % 256),
                          static_cast<std::uint8_t>(i / 7 % 256), static_cast<std::uint8_t>(i % 10)});
    }
    std::ostringstream out;
    ASSERT_EQ(exporter::writePly(out, points), Success);
    const auto lines = splitLines(out.str(), "\r\n");
    ASSERT_EQ(lines.size(), 10 + points.size());
    std::size_t mismatches = 0;
    // Stops after 10 mismatches to keep the failure output short.
    for (std::size_t n = 0; n < points.size() && mismatches < 10; ++n) {
        const exporter::PlyPoint& p = points[n];
        char expected[512];
        // The expected z is negated after widening to double, so printf decides the sign of a
        // negated zero and of negatives that round to zero.
        std::snprintf(expected, sizeof expected, "%.5f %.5f %.5f %u %u %u", static_cast<double>(p.x),
                      static_cast<double>(p.y), -static_cast<double>(p.z), unsigned{p.red}, unsigned{p.green},
                      unsigned{p.blue});
        if (lines[10 + n] != expected) {
            ++mismatches;
            ADD_FAILURE() << "point " << n << ": " << lines[10 + n] << " instead of " << expected;
        }
    }
}

// Binary little-endian PLY: the header with LF line ends, then 15 bytes a
// point holding the floats bit for bit (z negated) and the colour, over more
// points than one write chunk holds; saveFrame writes it when asked.
TEST_F(ExportWriters, BinaryPlyHoldsTheFloatsBitForBit) {
    std::vector<exporter::PlyPoint> points{
        {1.5f, -2.25f, -1234.5f, 255, 0, 17},
        {-0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1, 2, 3},
    };
    std::mt19937 rng(7);
    for (int n = 0; n < 10000; ++n) {
        points.push_back({std::bit_cast<float>(static_cast<std::uint32_t>(rng())),
                          static_cast<float>(static_cast<int>(rng() % 2000001) - 1000000) / 97.0f,
                          static_cast<float>(rng() % 65535), static_cast<std::uint8_t>(n % 256),
                          static_cast<std::uint8_t>(n / 7 % 256), static_cast<std::uint8_t>(n % 10)});
    }
    const auto format = exporter::PlyFormat::BinaryLittleEndian;
    ASSERT_EQ(exporter::savePly(dir / "PointCloud.ply", points, format), Success);
    const std::string text = readAll(dir / "PointCloud.ply");
    const std::string header =
        "ply\nformat binary_little_endian 1.0\nelement vertex 10002\nproperty float x\nproperty float y\n"
        "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n";
    ASSERT_EQ(text.substr(0, header.size()), header);
    // 15 bytes a point: three 4-byte floats and three colour bytes.
    ASSERT_EQ(text.size(), header.size() + 15 * points.size());
    EXPECT_EQ(text.substr(header.size(), 4), std::string("\x00\x00\xC0\x3F", 4)) << "1.5f, little-endian";

    std::string error;
    const auto cloud = test::readPly(dir / "PointCloud.ply", error);
    ASSERT_TRUE(cloud) << error;
    EXPECT_TRUE(cloud->binary);
    ASSERT_EQ(cloud->vertices.size(), points.size());
    // The value read is narrowed back to float and compared bit for bit, so negative zero and
    // infinities must match exactly; any NaN matches a NaN.
    const auto same = [](double read, float written) {
        const float f = static_cast<float>(read);
        return std::isnan(written) ? std::isnan(f) : std::bit_cast<std::uint32_t>(f) == std::bit_cast<std::uint32_t>(written);
    };
    std::size_t differ = 0;
    for (std::size_t n = 0; n < points.size(); ++n) {
        const exporter::PlyPoint& p = points[n];
        const test::PlyVertex& v = cloud->vertices[n];
        differ += same(v.x, p.x) && same(v.y, p.y) && same(v.z, -p.z) && v.red == p.red && v.green == p.green &&
                          v.blue == p.blue
                      ? 0
                      : 1;
    }
    EXPECT_EQ(differ, 0u);

    Frame frame;
    ImageFormats formats{};
    // Of these 12 identical points one is marked invalid, so the saved cloud must hold 11.
    frame.pcd.data.assign(12, Point3d{0, 1, 2, 3});
    frame.pcd.data[4].attr = kInvalidPoint;
    std::vector<std::string> written;
    exporter::FrameFiles files;
    // With binary off and no image formats, the point cloud is the only file saveFrame writes, and
    // plyBinary makes it binary.
    files.binary = false;
    files.ply = true;
    files.plyBinary = true;
    ASSERT_EQ(exporter::saveFrame(dir, frame, formats, files, written), Success);
    EXPECT_EQ(written, std::vector<std::string>{"PointCloud.ply"});
    const auto saved = test::readPly(dir / "PointCloud.ply", error);
    ASSERT_TRUE(saved) << error;
    EXPECT_TRUE(saved->binary);
    EXPECT_EQ(saved->vertices.size(), 11u);
}

TEST_F(ExportWriters, PlyPointsFromAFramePointCloud) {
    PcdData pcd;
    // The first field is attr: the point marked kInvalidPoint is dropped, and the third point's x
    // and z are 4 and 6.
    pcd.data = {Point3d{0, 1, 2, 3}, Point3d{kInvalidPoint, 9, 9, 9}, Point3d{0, 4, 5, 6}};
    auto pts = exporter::plyPointsFrom(pcd);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[1].x, 4.0f);
    EXPECT_EQ(pts[1].z, 6.0f);
    // With the default attr_kind a point comes out white.
    EXPECT_EQ(pts[0].red, 255);

    pcd.attr_kind = kAttrIr;
    pcd.data[0].attr = 100;
    pcd.data[2].attr = 400;
    pts = exporter::plyPointsFrom(pcd);
    ASSERT_EQ(pts.size(), 2u);
    // With kAttrIr the attr is scaled to the brightest: 100 * 255 / 400 = 63.75, truncated to 63,
    // and 400 gives 255.
    EXPECT_EQ(pts[0].green, 63);
    EXPECT_EQ(pts[1].blue, 255);
}

TEST_F(ExportWriters, UnwritableTargetFails) {
    const std::uint16_t s = 1;
    // Each writer must return Failed when the parent directory is missing, the PLY writer even
    // with no points.
    const fs::path missing = dir / "no" / "such" / "dir";
    EXPECT_EQ(exporter::saveRawImage(missing / "a.raw", &s, 1, 1), Failed);
    EXPECT_EQ(exporter::saveCsvImage(missing / "a.csv", &s, 1, 1), Failed);
    EXPECT_EQ(exporter::savePly(missing / "a.ply", {}), Failed);
}

TEST_F(ExportWriters, FrameFilesNamedAsInASnapshot) {
    ImageFormats formats{};
    Frame frame;
    // Only these four planes get a format; RawG2 and RawG4 are left zero and no files are expected
    // for them.
    for (int k : {Depth, Ir, RawG1, RawG3}) {
        formats[k].width = 4;
        formats[k].height = 3;
        formats[k].pixels = 12;
        formats[k].bpp = 2;
        frame.img[k].data.assign(12, static_cast<std::uint16_t>(1000 + k));
    }
    frame.pcd.data.assign(12, Point3d{0, 1, 2, 3});
    frame.pcd.data[4].attr = kInvalidPoint;
    std::vector<std::string> written;
    // All three flags on: raw and CSV per plane in plane order, then the PLY; RawG1 and RawG3 are
    // named RawImg1 and RawImg3.
    ASSERT_EQ(exporter::saveFrame(dir, frame, formats, {true, true, true}, written), Success);
    const std::vector<std::string> expected{"DepthImg.raw", "DepthImg.csv", "IrImg.raw", "IrImg.csv",
                                            "RawImg1.raw",  "RawImg1.csv",  "RawImg3.raw", "RawImg3.csv",
                                            "PointCloud.ply"};
    EXPECT_EQ(written, expected);
    for (const auto& name : expected) {
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
    // 4 x 3 samples at 2 bytes each.
    EXPECT_EQ(fs::file_size(dir / "RawImg3.raw"), 24u);
    // The third CSV row, four samples of 1001 each with the trailing comma.
    EXPECT_EQ(splitLines(readAll(dir / "IrImg.csv"), "\n")[2], "1001,1001,1001,1001,");
    // 12 points less the one invalid.
    EXPECT_EQ(splitLines(readAll(dir / "PointCloud.ply"), "\r\n")[2], "element vertex 11");

    // Binary only, and no point cloud: no PLY file.
    fs::remove_all(dir);
    fs::create_directories(dir);
    frame.pcd.data.clear();
    // The second flag off drops the CSV files, and with the point cloud emptied no PLY is written
    // even with the third flag on.
    ASSERT_EQ(exporter::saveFrame(dir, frame, formats, {true, false, true}, written), Success);
    EXPECT_EQ(written, (std::vector<std::string>{"DepthImg.raw", "IrImg.raw", "RawImg1.raw", "RawImg3.raw"}));

    // IR now has 11 samples where its format says 12, and saveFrame returns InvalidArgument
    // instead of writing.
    frame.img[Ir].data.pop_back();
    EXPECT_EQ(exporter::saveFrame(dir, frame, formats, {}, written), InvalidArgument);
}

}  // namespace
}  // namespace qor
