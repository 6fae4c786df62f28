// sorrel export as a user runs it, on a synthetic recording: the files it
// writes are read back and compared with the frame played independently and
// with the lens facade's own point cloud.
#include "ply_reader.h"
#include "rec_test_util.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace qor {
namespace {

namespace fs = std::filesystem;

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Splits on `eol`; every line must end with it.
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

using test::PlyVertex;

// The points of a PLY file in the export format, ASCII or binary as `binary`.
std::vector<PlyVertex> readPly(const fs::path& file, bool binary = false) {
    // On a parse failure an empty vector is returned after the failure is recorded, so callers
    // then fail on the size check instead of reading a missing cloud.
    std::string error;
    const std::optional<test::PlyCloud> cloud = test::readPly(file, error);
    EXPECT_TRUE(cloud) << error;
    if (!cloud) {
        return {};
    }
    // Also checks that the file is in the format asked for: binary only when the caller says so.
    EXPECT_EQ(cloud->binary, binary);
    return cloud->vertices;
}

class SorrelExport : public ::testing::Test {
protected:
    // Same runner as the other CLI tests: stdout captured through popen, stderr through a file in
    // the fixture's temporary directory, status -1 unless the tool exited normally.
    CliRun run(const std::string& args) {
        const std::string errFile = (tmp.path() / "stderr.txt").string();
        const std::string line = std::string(SORREL_CLI) + " " + args + " 2>" + errFile;
        CliRun r;
        FILE* p = popen(line.c_str(), "r");
        EXPECT_NE(p, nullptr);
        char buf[4096];
        std::size_t n = 0;
        while ((n = fread(buf, 1, sizeof(buf), p)) > 0) {
            r.out.append(buf, n);
        }
        const int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        r.err = test::readFile(errFile);
        return r;
    }

    // A short synthetic recording (VGA, six planes, a real lens record).
    std::string sampleRecording() {
        // Three frames at packing 2; the path is the first stdout line, and on failure whatever
        // precedes the first newline, possibly empty.
        const CliRun r = run("sample " + tmp.path().string() + " --frames 3 --packing 2");
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out.substr(0, r.out.find('\n'));
    }

    // Frame `index` of the recording as playback delivers it.
    static Frame playedFrame(const std::string& rec, std::uint32_t index) {
        // Plays the whole recording and keeps the delivery whose play_time.current is index + 1,
        // as that counter counts from 1; if none matches, a default Frame comes back.
        Frame found;
        test::playAll(rec, [&](const FrameData& f) {
            if (f.play_time.current == index + 1) {
                // Only the Frame part of the delivered FrameData is kept.
                found = static_cast<const Frame&>(f);
            }
        });
        return found;
    }

    // The recording's lens through a playback pipeline.
    static void lensOf(const std::string& rec, LensInfo& lens, CamFov& fov) {
        const PlayBack::ConfigParam cfg{rec};
        Result r = Failed;
        // The pipeline is created, woken, queried for the lens record and field of view, then shut
        // down; a failed ASSERT returns early and leaves lens and fov unfilled.
        PlFw pl(CameraType::Playback, &cfg, r);
        ASSERT_EQ(r, Success);
        ASSERT_EQ(pl.wakeupPl(0, false, nullptr), Success);
        ASSERT_EQ(pl.getCamProperty(CMD_LENS_INFO, &lens), Success);
        ASSERT_EQ(pl.getCamProperty(CMD_FOV, &fov), Success);
        pl.shutdownPl();
    }

    // The valid points of the corrected depth with their expected grey.
    static std::vector<PlyVertex> expectedPoints(const std::string& rec, const Frame& frame,
                                                 const PosOrgRotation* world) {
        // Rebuilds the expected cloud without the export tool: distortion correction of depth
        // (flag true) and IR (flag false), then depth to camera or world points.
        LensInfo lens;
        CamFov fov;
        lensOf(rec, lens, fov);
        LensConv conv;
        ImageFormat f;
        // The format is fixed at 640 x 480 because the sample recording is VGA.
        f.width = 640;
        f.height = 480;
        f.pixels = 640 * 480;
        EXPECT_EQ(conv.setLensPrm(lens, fov), Success);
        EXPECT_EQ(conv.setFormat(f), Success);
        ImageData depth, ir;
        depth.resize(f);
        ir.resize(f);
        EXPECT_EQ(conv.correctDist(frame.img[Depth], true, depth), Success);
        EXPECT_EQ(conv.correctDist(frame.img[Ir], false, ir), Success);
        PcdData pcd;
        pcd.data.resize(f.pixels);
        if (world) {
            // The pose must be set before convPcdWorld, which is the conversion that uses it.
            conv.setPosOrgRotation(*world);
            EXPECT_EQ(conv.convPcdWorld(depth, pcd), Success);
        } else {
            EXPECT_EQ(conv.convPcdCamera(depth, pcd), Success);
        }
        // Only valid points set the brightest IR value, so an invalid pixel's IR cannot darken the
        // grey of every valid point.
        std::uint32_t brightest = 0;
        for (std::size_t n = 0; n < pcd.data.size(); ++n) {
            if (pcd.data[n].attr != kInvalidPoint) {
                brightest = std::max<std::uint32_t>(brightest, ir.data[n]);
            }
        }
        std::vector<PlyVertex> v;
        for (std::size_t n = 0; n < pcd.data.size(); ++n) {
            const Point3d& p = pcd.data[n];
            if (p.attr != kInvalidPoint) {
                // Integer scaling to the brightest valid IR: IR 100 with brightest 400 gives 100 *
                // 255 / 400 = 63; the brightest itself gives 255.
                const int grey = static_cast<int>(std::uint64_t{ir.data[n]} * 255 / brightest);
                // z is negated because the PLY writer writes -z, as the writer tests show with
                // -1234.5 written as 1234.50000.
                v.push_back({p.x, p.y, -p.z, grey, grey, grey});
            }
        }
        return v;
    }

    static void expectSameVertices(const std::vector<PlyVertex>& got, const std::vector<PlyVertex>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            // Allows half a unit of the fifth decimal the ASCII file keeps, plus 1e-7 relative for
            // large values: for 1234.5 the tolerance is 5e-6 + 1.2345e-4, about 1.29e-4.
            const auto near = [](double a, double b) { return std::fabs(a - b) <= 5e-6 + std::fabs(b) * 1e-7; };
            ASSERT_TRUE(near(got[k].x, want[k].x) && near(got[k].y, want[k].y) && near(got[k].z, want[k].z))
                << "point " << k << ": " << got[k].x << " " << got[k].y << " " << got[k].z << " vs " << want[k].x
                << " " << want[k].y << " " << want[k].z;
            // Green is not compared here; grey sets all three channels alike, and the binary test
            // compares all of them.
            ASSERT_EQ(got[k].red, want[k].red) << k;
            ASSERT_EQ(got[k].blue, want[k].blue) << k;
        }
    }

    test::TempDir tmp;
};

// Every case uses the recording made here, so only the named argument is wrong; for a nonzero
// status the text is searched anywhere in stderr.
TEST_F(SorrelExport, UsageErrors) {
    const std::string rec = sampleRecording();
    const std::string out = (tmp.path() / "out").string();
    struct Case {
        std::string args;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {"export --help", 0, "usage: sorrel export REC --frame N --out DIR"},
        {"export", 2, "sorrel export: missing REC"},
        {"export " + rec + " --out " + out, 2, "missing --frame N"},
        {"export " + rec + " --frame 1", 2, "missing --out DIR"},
        {"export " + rec + " --frame x --out " + out, 2, "--frame must be a frame number"},
        {"export " + rec + " --frame 3 --out " + out, 2, "--frame must be below the frame count (3)"},
        {"export " + rec + " --frame 0 --out " + out + " --world 1,2,3", 2, "--world must be X,Y,Z,RX,RY,RZ"},
        {"export " + rec + " --frame 0 --out " + out + " --world 1,2,3,4,5,x", 2, "--world must be"},
        {"export /nonexistent --frame 0 --out " + out, 1, "sorrel export: /nonexistent is not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.text), std::string::npos) << r.out << r.err;
    }
    // Neither a rejected command line nor one naming a missing recording may create the output
    // directory.
    EXPECT_FALSE(fs::exists(out)) << "nothing written on a refused command line";
}

TEST_F(SorrelExport, WritesPlanesAndCameraPointCloud) {
    const std::string rec = sampleRecording();
    // This test creates neither out nor frame1, so the run succeeds only if export creates both
    // directories.
    const fs::path out = tmp.path() / "out" / "frame1";
    const CliRun r = run("export " + rec + " --frame 1 --out " + out.string() + " --csv --ply");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string listed;
    for (const char* name : {"DepthImg.raw", "DepthImg.csv", "IrImg.raw", "IrImg.csv", "RawImg1.raw", "RawImg1.csv",
                             "RawImg2.raw", "RawImg2.csv", "RawImg3.raw", "RawImg3.csv", "RawImg4.raw", "RawImg4.csv",
                             "PointCloud.ply"}) {
        // Expected stdout: each written file's full path on its own line, each plane's raw file
        // before its CSV, the point cloud last.
        listed += (out / name).string() + "\n";
    }
    EXPECT_EQ(r.out, listed);

    const Frame frame = playedFrame(rec, 1);
    ASSERT_EQ(frame.img[Depth].data.size(), 640u * 480u);
    for (int k = 0; k < 6; ++k) {
        // Plane index to file name: 0 is depth, 1 IR, and 2 to 5 become RawImg1 to RawImg4 through
        // k - 1, so k = 2 gives RawImg1.
        const std::string base = k == 0 ? "DepthImg" : k == 1 ? "IrImg" : "RawImg" + std::to_string(k - 1);
        SCOPED_TRACE(base);
        const auto& samples = frame.img[k].data;
        const std::string raw = test::readFile(out / (base + ".raw"));
        ASSERT_EQ(raw.size(), samples.size() * 2);
        for (std::size_t n = 0; n < samples.size(); ++n) {
            // Two bytes a sample, low byte first.
            const unsigned v = static_cast<unsigned char>(raw[2 * n]) | static_cast<unsigned char>(raw[2 * n + 1]) << 8;
            ASSERT_EQ(v, samples[n]) << n;
        }
        const auto lines = splitLines(test::readFile(out / (base + ".csv")), "\n");
        ASSERT_EQ(lines.size(), 480u);
        // Every 97th row is checked: 0, 97, 194, 291 and 388, the next step, 485, being past the
        // last row 479.
        for (std::size_t i = 0; i < lines.size(); i += 97) {
            std::istringstream in(lines[i]);
            for (std::size_t j = 0; j < 640; ++j) {
                unsigned v = 0;
                char comma = 0;
                in >> v >> comma;
                ASSERT_EQ(comma, ',');
                ASSERT_EQ(v, samples[i * 640 + j]) << i << "," << j;
            }
            EXPECT_EQ(in.peek(), EOF);
        }
    }
    // --ply without --ply-binary writes ASCII PLY, which readPly's default false checks.
    expectSameVertices(readPly(out / "PointCloud.ply"), expectedPoints(rec, frame, nullptr));
}

TEST_F(SorrelExport, WorldPointCloudOfTheFirstFrame) {
    const std::string rec = sampleRecording();
    const fs::path out = tmp.path() / "world";
    // --ply without --csv: raw files are written but no CSV, as the next two checks show.
    const CliRun r = run("export " + rec + " --frame 0 --out " + out.string() + " --ply --world 10,-20,30,5,-10,90");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(out / "DepthImg.raw"));
    EXPECT_FALSE(fs::exists(out / "DepthImg.csv"));
    // The same six numbers as --world, the first three as position and the last three as rotation.
    const PosOrgRotation pos{{10, -20, 30}, {5.0f, -10.0f, 90.0f}};
    expectSameVertices(readPly(out / "PointCloud.ply"), expectedPoints(rec, playedFrame(rec, 0), &pos));
}

// --ply-binary writes the same points, in binary little-endian PLY: the
// floats exactly as the lens stage computed them.
TEST_F(SorrelExport, BinaryPointCloudHoldsTheSamePoints) {
    const std::string rec = sampleRecording();
    const fs::path out = tmp.path() / "binary";
    const CliRun r = run("export " + rec + " --frame 1 --out " + out.string() + " --ply-binary");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find((out / "PointCloud.ply").string()), std::string::npos);
    const std::vector<PlyVertex> got = readPly(out / "PointCloud.ply", true);
    const std::vector<PlyVertex> want = expectedPoints(rec, playedFrame(rec, 1), nullptr);
    // The binary file keeps each float's bits, so coordinates and all three colours are compared
    // exactly, counting every differing point instead of stopping at the first.
    ASSERT_EQ(got.size(), want.size());
    std::size_t differ = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
        const PlyVertex& g = got[k];
        const PlyVertex& w = want[k];
        differ += g.x != w.x || g.y != w.y || g.z != w.z || g.red != w.red || g.green != w.green || g.blue != w.blue;
    }
    EXPECT_EQ(differ, 0u);
}

}  // namespace
}  // namespace qor
