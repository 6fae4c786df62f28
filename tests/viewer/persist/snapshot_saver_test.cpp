// SnapshotSaver over real renderers holding a finished snapshot: which files
// a save writes, their bytes (read back by parsers of this test), the
// description, and the checks that refuse a save.
#include "persist/snapshot_saver.h"

#include "log_capture.h"
#include "ply_reader.h"
#include "snapshot_scene.h"
#include "temp_dir.h"

#include <boost/property_tree/json_parser.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qor::viewer {
namespace {

namespace fs = std::filesystem;
using test::FakeSource;
using test::readText;
using test::sample;
using test::SnapshotScene;
using test::TempDir;

constexpr std::time_t kNoon = 1718452800;  // one fixed second
constexpr std::uint64_t kPlenty = 1ull << 40;

// The same stubbing as in the picture tests: a space query that always succeeds with `available`
// and a clock fixed at `now`.
SnapshotSaver saverWith(std::uint64_t available, std::time_t now = kNoon) {
    return SnapshotSaver(
        [available](const fs::path&, std::uint64_t& out) {
            out = available;
            return Success;
        },
        [now] { return now; });
}

// The directory name a snapshot taken at t is expected to get, "Snapshot_" followed by the local
// date and time to the second.
std::string snapshotName(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char name[64];
    std::strftime(name, sizeof name, "Snapshot_%Y%m%d_%H%M%S", &local);
    return name;
}

// Names of the direct entries of dir, sorted and not recursive, so a comparison proves that no
// extra file was written.
std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.insert(e.path().filename().string());
    }
    return names;
}

// Cuts at every sep and keeps the piece after the last one, which is empty when the text ends with
// sep: "a,b," gives "a", "b", "".
std::vector<std::string> split(const std::string& text, const std::string& sep) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find(sep, at)) != std::string::npos; at = next + sep.size()) {
        parts.push_back(text.substr(at, next - at));
    }
    parts.push_back(text.substr(at));
    return parts;
}

// CSV image: every line ends with ",\n"; returns the values row by row.
std::vector<std::vector<unsigned>> parseCsv(const std::string& text) {
    std::vector<std::vector<unsigned>> rows;
    std::vector<std::string> lines = split(text, "\n");
    // The empty last piece proves that the text ends with "\n"; it is dropped before the lines are
    // parsed.
    EXPECT_EQ(lines.back(), "") << "the file ends with a line end";
    lines.pop_back();
    for (const std::string& line : lines) {
        // CSV lines end in LF alone, unlike the PLY, which uses CRLF.
        EXPECT_EQ(line.find('\r'), std::string::npos);
        EXPECT_EQ(line.back(), ',');
        std::vector<std::string> fields = split(line, ",");
        fields.pop_back();  // after the last comma
        std::vector<unsigned> row;
        for (const std::string& f : fields) {
            // std::stoul throws on a field that is not a number, and that fails the test.
            row.push_back(static_cast<unsigned>(std::stoul(f)));
        }
        rows.push_back(row);
    }
    return rows;
}

// Reads little-endian 16-bit words, low byte first: bytes 0x39, 0x05 give 0x0539. An odd last byte
// is ignored.
std::vector<std::uint16_t> parseRaw(const std::string& bytes) {
    std::vector<std::uint16_t> v(bytes.size() / 2);
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return v;
}

class Snapshot : public ::testing::Test {
protected:
    // The directory that a save at kNoon is expected to create under the temporary target.
    fs::path saved() const { return dir / snapshotName(kNoon); }
    TempDir dir;
    FakeSource source;
};

TEST_F(Snapshot, DepthAndIrAsCsvOverTwoFrames) {
    SnapshotScene scene({Depth, Ir}, 640, 480, 2);
    SnapshotSettings settings;
    // Format 1 selects CSV files; with the default format the images are written as .raw.
    settings.format = 1;
    settings.frame_count = 2;
    SnapshotSaver saver = saverWith(kPlenty);
    ASSERT_EQ(saver.save(dir.path(), settings, scene.formats, scene.renderers, &source), 0);
    EXPECT_EQ(saver.directory(), saved());
    // The target holds only the one snapshot directory afterwards.
    EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{snapshotName(kNoon)});
    EXPECT_EQ(filesIn(saved()), (std::set<std::string>{"DepthImg.csv", "DepthStd.csv", "IrImg.csv", "IrStd.csv",
                                                        "PointCloud.ply", "SnapshotInfo.json"}));

    for (std::size_t slot : {Depth, Ir}) {
        const std::string base = slot == Depth ? "Depth" : "Ir";
        const auto mean = parseCsv(readText(saved() / (base + "Img.csv")));
        const auto deviation = parseCsv(readText(saved() / (base + "Std.csv")));
        ASSERT_EQ(mean.size(), 480u);
        ASSERT_EQ(deviation.size(), 480u);
        for (std::size_t y = 0; y < 480; ++y) {
            ASSERT_EQ(mean[y].size(), 640u);
            ASSERT_EQ(deviation[y].size(), 640u);
            for (std::size_t x = 0; x < 640; ++x) {
                // The expected values are those the scene prepares for two frames: the mean is the
                // frame-0 sample plus one, and the deviation is 10 at every pixel.
                ASSERT_EQ(mean[y][x], sample(slot, y * 640 + x, 0) + 1u) << base << " " << x << "," << y;
                ASSERT_EQ(deviation[y][x], 10u);
            }
        }
    }
}

TEST_F(Snapshot, CsvWritesTheInvalidSampleAs65535) {
    SnapshotScene scene({Ir}, 3, 2, 1);
    {
        // The renderer's mean image is replaced while its mutex is held; const_cast is needed
        // because samples() hands out a const reference.
        std::lock_guard lock(scene.renderers[Ir]->mutex());
        const_cast<std::vector<std::uint16_t>&>(scene.renderers[Ir]->samples()) = {0, 65535, 7, 10, 20, 30};
    }
    SnapshotSettings settings;
    settings.format = 1;
    ASSERT_EQ(saverWith(kPlenty).save(dir.path(), settings, scene.formats, scene.renderers, &source), 0);
    // The values are written row by row, three to a row, each followed by a comma, with 65535
    // written as it is.
    EXPECT_EQ(readText(saved() / "IrImg.csv"), "0,65535,7,\n10,20,30,\n");
}

TEST_F(Snapshot, OneFrameWritesNoDeviation) {
    SnapshotScene scene({Depth, Ir}, 8, 4, 1);
    SnapshotSettings settings;
    settings.frame_count = 1;
    // One frame writes no Std file, and the raw plane holds the frame-0 samples unchanged, 8 x 4 =
    // 32 words.
    ASSERT_EQ(saverWith(kPlenty).save(dir.path(), settings, scene.formats, scene.renderers, &source), 0);
    EXPECT_EQ(filesIn(saved()), (std::set<std::string>{"DepthImg.raw", "IrImg.raw", "PointCloud.ply",
                                                        "SnapshotInfo.json"}));
    const std::vector<std::uint16_t> depth = parseRaw(readText(saved() / "DepthImg.raw"));
    ASSERT_EQ(depth.size(), 32u);
    for (std::size_t i = 0; i < depth.size(); ++i) {
        EXPECT_EQ(depth[i], sample(Depth, i, 0));
    }
}

TEST_F(Snapshot, IrOnlyWritesNoPointCloud) {
    SnapshotScene scene({Ir}, 8, 4, 2);
    SnapshotSettings settings;
    settings.frame_count = 2;
    ASSERT_EQ(saverWith(kPlenty).save(dir.path(), settings, scene.formats, scene.renderers, &source), 0);
    // Without a depth image no PointCloud.ply is written.
    EXPECT_EQ(filesIn(saved()), (std::set<std::string>{"IrImg.raw", "IrStd.raw", "SnapshotInfo.json"}));
}

TEST_F(Snapshot, RawOnlyWithThreePlanesAsBinary) {
    SnapshotScene scene({RawG1, RawG2, RawG3}, 6, 5, 2);
    SnapshotSettings settings;
    settings.frame_count = 2;
    ASSERT_EQ(saverWith(kPlenty).save(dir.path(), settings, scene.formats, scene.renderers, &source), 0);
    EXPECT_EQ(filesIn(saved()), (std::set<std::string>{"RawImg1.raw", "RawStd1.raw", "RawImg2.raw", "RawStd2.raw",
                                                        "RawImg3.raw", "RawStd3.raw", "SnapshotInfo.json"}));
    for (std::size_t slot : {RawG1, RawG2, RawG3}) {
        // slot - 1 maps RawG1, RawG2 and RawG3 to the suffixes 1, 2 and 3, since the raw slots
        // follow Depth and IR.
        const std::string n = std::to_string(slot - 1);
        const std::vector<std::uint16_t> mean = parseRaw(readText(saved() / ("RawImg" + n + ".raw")));
        const std::vector<std::uint16_t> deviation = parseRaw(readText(saved() / ("RawStd" + n + ".raw")));
        ASSERT_EQ(mean.size(), 30u);
        // 6 x 5 = 30 deviation words, each 10.
        EXPECT_EQ(deviation, std::vector<std::uint16_t>(30, 10));
        for (std::size_t i = 0; i < mean.size(); ++i) {
            EXPECT_EQ(mean[i], sample(slot, i, 0) + 1u);
        }
    }
}

TEST_F(Snapshot, PointCloudIsAsciiPlyWithCrLfAndZNegated) {
    SnapshotScene scene({Depth}, 4, 2, 2);
    SnapshotSettings settings;
    settings.frame_count = 2;
    ASSERT_EQ(saverWith(kPlenty).save(dir.path(), settings, scene.formats, scene.renderers, &source), 0);
    // Splitting on CRLF leaves an empty last piece only if every line, including the last, ends
    // with CRLF.
    std::vector<std::string> lines = split(readText(saved() / "PointCloud.ply"), "\r\n");
    ASSERT_EQ(lines.back(), "");
    lines.pop_back();
    const std::vector<std::string> header{"ply",
                                          "format ascii 1.0",
                                          "element vertex 3",
                                          "property float x",
                                          "property float y",
                                          "property float z",
                                          "property uchar red",
                                          "property uchar green",
                                          "property uchar blue",
                                          "end_header"};
    // Ten header lines, then one line for each of the three points.
    ASSERT_EQ(lines.size(), header.size() + 3);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 10), header);

    std::vector<Point3d> colored;
    {
        // The point renderer is read under its own mutex, the same lock that the drawing stage's
        // renderers are read under elsewhere.
        std::lock_guard lock(scene.pcd_renderer()->mutex());
        colored = scene.pcd_renderer()->coloredPoints();
    }
    ASSERT_EQ(colored.size(), 3u);
    // Coordinates with five decimals; z appears with the sign the file gives it, the negation of
    // the renderer's z.
    const char* xyz[3][3] = {{"1.50000", "-2.25000", "-1500.00000"},
                             {"-10.00000", "20.00000", "1234.50000"},
                             {"0.00000", "0.00000", "-3000.00000"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::vector<std::string> fields = split(lines[10 + i], " ");
        ASSERT_EQ(fields.size(), 6u) << lines[10 + i];
        EXPECT_EQ(fields[0], xyz[i][0]);
        EXPECT_EQ(fields[1], xyz[i][1]);
        EXPECT_EQ(fields[2], xyz[i][2]);
        // The colour is the renderer's RGBA word, bytes R, G, B in memory.
        unsigned char rgba[4];
        // The attribute word is taken in memory order; its first three bytes are red, green and
        // blue, and the fourth is not written.
        std::memcpy(rgba, &colored[i].attr, 4);
        EXPECT_EQ(fields[3], std::to_string(rgba[0]));
        EXPECT_EQ(fields[4], std::to_string(rgba[1]));
        EXPECT_EQ(fields[5], std::to_string(rgba[2]));
    }
    // The colour follows the depth, so the near and far points differ.
    EXPECT_NE(colored[0].attr, colored[2].attr) << "points of different depths get different colours";
}

// With the binary choice the same points go out as binary little-endian PLY:
// each float as the point list holds it (z negated), the colour bytes.
TEST_F(Snapshot, PointCloudAsBinaryPlyHoldsTheSamePoints) {
    SnapshotScene scene({Depth}, 4, 2, 2);
    SnapshotSettings settings;
    settings.frame_count = 2;
    // ply_binary selects binary little-endian PLY in place of ASCII.
    settings.ply_binary = true;
    ASSERT_EQ(saverWith(kPlenty).save(dir.path(), settings, scene.formats, scene.renderers, &source), 0);
    std::string error;
    // readPly returns an empty result and fills `error` when it cannot parse the file.
    const auto cloud = qor::test::readPly(saved() / "PointCloud.ply", error);
    ASSERT_TRUE(cloud) << error;
    EXPECT_TRUE(cloud->binary);
    std::vector<Point3d> colored;
    {
        std::lock_guard lock(scene.pcd_renderer()->mutex());
        colored = scene.pcd_renderer()->coloredPoints();
    }
    ASSERT_EQ(cloud->vertices.size(), colored.size());
    ASSERT_EQ(colored.size(), 3u);
    for (std::size_t i = 0; i < colored.size(); ++i) {
        const qor::test::PlyVertex& v = cloud->vertices[i];
        // The binary file keeps the float's bits, so exact equality holds; z is compared with its
        // sign turned over.
        EXPECT_EQ(v.x, colored[i].x);
        EXPECT_EQ(v.y, colored[i].y);
        EXPECT_EQ(v.z, -colored[i].z);
        unsigned char rgba[4];
        std::memcpy(rgba, &colored[i].attr, 4);
        EXPECT_EQ(v.red, rgba[0]);
        EXPECT_EQ(v.green, rgba[1]);
        EXPECT_EQ(v.blue, rgba[2]);
    }
}

// Keys of `tree` in order.
std::vector<std::string> keys(const boost::property_tree::ptree& tree) {
    std::vector<std::string> out;
    for (const auto& [k, v] : tree) {
        out.push_back(k);
    }
    return out;
}

// JSON arrays read by property_tree become children with empty keys, so the values are taken from
// data().
std::vector<std::string> elements(const boost::property_tree::ptree& array) {
    std::vector<std::string> out;
    for (const auto& [k, v] : array) {
        out.push_back(v.data());
    }
    return out;
}

TEST_F(Snapshot, DescriptionHoldsItsKeysInOrder) {
    SnapshotScene scene({Depth, Ir}, 4, 2, 2);
    SnapshotSettings settings;
    settings.frame_count = 2;
    settings.med_filt = true;
    settings.fly_p_filt = true;
    settings.distortion = true;
    settings.origin = 1;
    settings.offset = {-100, 0, 32767};
    settings.rotation = {0.7854f, 0.0f, -1.5f};
    ASSERT_EQ(saverWith(kPlenty).save(dir.path(), settings, scene.formats, scene.renderers, &source), 0);
    const std::string text = readText(saved() / "SnapshotInfo.json");
    std::istringstream in(text);
    boost::property_tree::ptree t;
    boost::property_tree::read_json(in, t);

    // Top-level sections in their written order; the values below come from FakeSource.
    EXPECT_EQ(keys(t), (std::vector<std::string>{"Snapshot", "Device", "Lens", "Fov", "Mode", "Smooth", "PostProcess"}));
    EXPECT_EQ(t.get<std::string>("Snapshot.frame_count"), "2");
    EXPECT_EQ(keys(t.get_child("Device")), (std::vector<std::string>{"hw_kind", "serial_no", "adjust_no", "firm_ver",
                                                                      "ld_wave", "ld_enable", "correct_calib"}));
    EXPECT_EQ(keys(t.get_child("Device.firm_ver")), (std::vector<std::string>{"major", "minor", "revision"}));
    EXPECT_EQ(t.get<std::string>("Device.hw_kind"), "8784");
    EXPECT_EQ(t.get<std::string>("Device.firm_ver.revision"), "12");
    EXPECT_EQ(t.get<std::string>("Device.ld_wave"), "940");
    EXPECT_EQ(keys(t.get_child("Lens")), (std::vector<std::string>{"cam_dist", "lens_calib"}));
    EXPECT_EQ(t.get<std::string>("Lens.cam_dist"), "1");
    EXPECT_EQ(t.get<std::string>("Fov.horz"), "9000");
    EXPECT_EQ(t.get<std::string>("Fov.vert"), "6750");
    EXPECT_EQ(keys(t.get_child("Mode")),
              (std::vector<std::string>{"id", "description", "Images", "range", "fps", "range_calib"}));
    EXPECT_EQ(t.get<std::string>("Mode.id"), "3");
    EXPECT_EQ(t.get<std::string>("Mode.description"), "VGA \"near\" 30fps");
    EXPECT_EQ(t.get<std::string>("Mode.range.min"), "150");
    EXPECT_EQ(t.get<std::string>("Mode.range.max"), "5000");
    EXPECT_EQ(t.get<std::string>("Mode.fps"), "3000");
    EXPECT_EQ(t.get<std::string>("Mode.range_calib"), "2");

    const auto& images = t.get_child("Mode.Images");
    // The Images array has an entry for each of the six image kinds, whether or not the scene
    // holds that kind.
    ASSERT_EQ(images.size(), 6u);
    const char* kinds[] = {"Depth", "IR", "Raw G1", "Raw G2", "Raw G3", "Raw G4"};
    std::size_t slot = 0;
    for (const auto& [k, image] : images) {
        EXPECT_EQ(k, "");
        EXPECT_EQ(keys(image), (std::vector<std::string>{"kind", "width", "height", "active_start", "active_w",
                                                          "active_h", "bpp"}));
        EXPECT_EQ(image.get<std::string>("kind"), kinds[slot]);
        // Only Depth and IR are in this scene; absent kinds report zeros for size, start and bpp.
        const bool present = slot <= Ir;
        EXPECT_EQ(image.get<std::string>("width"), present ? "4" : "0");
        EXPECT_EQ(elements(image.get_child("active_start")),
                  (present ? std::vector<std::string>{"1", "2"} : std::vector<std::string>{"0", "0"}));
        EXPECT_EQ(image.get<std::string>("bpp"), present ? "2" : "0");
        ++slot;
    }

    EXPECT_EQ(keys(t.get_child("Smooth")), (std::vector<std::string>{"med_filt", "bil_filt", "fly_p_filt"}));
    EXPECT_EQ(t.get<std::string>("Smooth.med_filt"), "true");
    EXPECT_EQ(t.get<std::string>("Smooth.bil_filt"), "false");
    EXPECT_EQ(keys(t.get_child("PostProcess")), (std::vector<std::string>{"Distortion", "PointCloud"}));
    EXPECT_EQ(t.get<std::string>("PostProcess.Distortion"), "true");
    EXPECT_EQ(keys(t.get_child("PostProcess.PointCloud")),
              (std::vector<std::string>{"origin", "offset", "rotation"}));
    EXPECT_EQ(t.get<std::string>("PostProcess.PointCloud.origin"), "1");
    EXPECT_EQ(elements(t.get_child("PostProcess.PointCloud.offset")),
              (std::vector<std::string>{"-100", "0", "32767"}));
    EXPECT_EQ(elements(t.get_child("PostProcess.PointCloud.rotation")),
              (std::vector<std::string>{"0.7854", "0", "-1.5"}));
    // Every leaf is a string.
    EXPECT_NE(text.find("\"frame_count\": \"2\""), std::string::npos) << text;
    // No unquoted number follows a key anywhere in the text.
    EXPECT_EQ(text.find(": 2"), std::string::npos) << text;
}

TEST_F(Snapshot, MissingTargetGives7AndCreatesNothing) {
    SnapshotScene scene({Depth}, 4, 2, 1);
    // A path below a regular file and an empty path both count as not existing; a regular file as
    // the target is "not directory".
    const std::pair<fs::path, const char*> cases[] = {
        {dir / "missing", "is not exists"},
        {dir / "a file" / "below", "is not exists"},
        {dir / "a file", "is not directory"},
        {fs::path(), "is not exists"},
    };
    // The regular file is created before the loop, so the "a file" cases see it.
    test::writeText(dir / "a file", "x");
    for (const auto& [target, message] : cases) {
        qor::test::LogCapture log;
        EXPECT_EQ(saverWith(kPlenty).save(target, {}, scene.formats, scene.renderers, &source), 7) << target;
        const std::string text = log.text();
        EXPECT_NE(text.find(message), std::string::npos) << text;
        // A failure is logged at every level it passes through, checkFilePath, then init, then
        // save, along with the result code.
        EXPECT_NE(text.find("[ERR][checkFilePath:"), std::string::npos) << text;
        EXPECT_NE(text.find("[ERR][init:"), std::string::npos) << text;
        EXPECT_NE(text.find("[ERR][save:"), std::string::npos) << text;
        EXPECT_NE(text.find("Invalid argument : 7"), std::string::npos) << text;
    }
    // Only the test's own file is in the directory, so no snapshot directory was made.
    EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"a file"});
}

TEST_F(Snapshot, TargetThatCannotBeExaminedGives12) {
    SnapshotScene scene({Depth}, 4, 2, 1);
    fs::create_symlink("loop", dir / "loop");  // resolving it fails with ELOOP
    qor::test::LogCapture log;
    // A target that cannot be examined gives 12, not the 7 of a missing target.
    EXPECT_EQ(saverWith(kPlenty).save(dir / "loop", {}, scene.formats, scene.renderers, &source), 12);
    EXPECT_NE(log.text().find("checkFilePath error : ret=12"), std::string::npos);
}

TEST_F(Snapshot, SecondSaveInTheSameSecondGives5) {
    SnapshotScene scene({Depth, Ir}, 4, 2, 1);
    ASSERT_EQ(saverWith(kPlenty).save(dir.path(), {}, scene.formats, scene.renderers, &source), 0);
    const std::set<std::string> first = filesIn(saved());
    qor::test::LogCapture log;
    // The directory name is taken, so the save fails with 5 and the first snapshot's files are
    // left as they were.
    EXPECT_EQ(saverWith(kPlenty).save(dir.path(), {}, scene.formats, scene.renderers, &source), 5);
    const std::string text = log.text();
    EXPECT_NE(text.find("is already exists"), std::string::npos) << text;
    EXPECT_NE(text.find("createDirectory error : ret=5"), std::string::npos) << text;
    EXPECT_EQ(filesIn(saved()), first);
    // A second later the name is free again.
    EXPECT_EQ(saverWith(kPlenty, kNoon + 1).save(dir.path(), {}, scene.formats, scene.renderers, &source), 0);
    // Two snapshot directories, one for each second.
    EXPECT_EQ(filesIn(dir.path()).size(), 2u);
}

struct DiskCase {
    std::initializer_list<std::size_t> slots;
    std::int32_t format;
    // The estimate the saver is expected to report for that case.
    std::uint64_t sum;  // worked by hand for 640 x 480 planes
};

TEST_F(Snapshot, DiskRuleKeepsABillionBytesFree) {
    // p = 307200, h = 480: binary images p x 2 bytes; CSV mean 6p + 2h, CSV
    // deviation 9p + 2h; PLY 154p + 179. Depth counts mean, deviation and
    // PLY, IR its mean, RAW four times the mean.
    const DiskCase cases[] = {
        {{Depth, Ir}, 0, 614400 + 614400 + 47308979 + 614400},
        {{Depth, Ir}, 1, 1844160 + 2765760 + 47308979 + 1844160},
        {{RawG1, RawG2, RawG3}, 0, 4 * 614400},
        {{Ir}, 1, 1844160},
    };
    // Worked by the formula: CSV mean 6 × 307200 + 2 × 480 = 1844160, deviation 9 × 307200 + 960 =
    // 2765760, PLY 154 × 307200 + 179 = 47308979.
    for (const DiskCase& c : cases) {
        SnapshotScene scene(c.slots, 640, 480, 1);
        SnapshotSettings settings;
        settings.format = c.format;
        {
            qor::test::LogCapture log;
            // One byte short of the billion spare: refused with 10, and the log gives both the
            // available size and the sum.
            EXPECT_EQ(saverWith(c.sum + 999999999).save(dir.path(), settings, scene.formats, scene.renderers, &source),
                      10);
            EXPECT_NE(log.text().find("disk space is under limit size : available = " +
                                      std::to_string(c.sum + 999999999) + " sum = " + std::to_string(c.sum)),
                      std::string::npos);
        }
        {
            qor::test::LogCapture log;
            EXPECT_EQ(saverWith(c.sum - 1).save(dir.path(), settings, scene.formats, scene.renderers, &source), 10);
            EXPECT_NE(log.text().find("insufficient disk space"), std::string::npos);
        }
        // Neither refusal created the snapshot directory.
        EXPECT_TRUE(filesIn(dir.path()).empty());
        SnapshotSaver enough = saverWith(c.sum + 1000000000);
        EXPECT_EQ(enough.save(dir.path(), settings, scene.formats, scene.renderers, &source), 0);
        // estimates().total is the sum the space rule compared against.
        EXPECT_EQ(enough.estimates().total, c.sum);
        // Removed so that the next case, which saves in the same second, can use the name.
        fs::remove_all(saved());
    }
}

TEST_F(Snapshot, FailedSpaceQueryGives12) {
    SnapshotScene scene({Depth}, 4, 2, 1);
    // A failing space query gives 12 before anything is created.
    SnapshotSaver saver([](const fs::path&, std::uint64_t&) { return Failed; }, [] { return kNoon; });
    EXPECT_EQ(saver.save(dir.path(), {}, scene.formats, scene.renderers, &source), 12);
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST_F(Snapshot, SystemSpaceQueryAnswersForARealVolume) {
    std::uint64_t available = 0;
    EXPECT_EQ(statvfsSpace(dir.path(), available), Success);
    EXPECT_GT(available, 0u);
    qor::test::LogCapture log;
    // A path that does not exist makes the system query fail and log the statvfs call.
    EXPECT_EQ(statvfsSpace(dir / "missing", available), Failed);
    EXPECT_NE(log.text().find("statvfs("), std::string::npos);
}

// Each device command that fails maps to its own result code and stops the description; a mode id
// that the log calls invalid gives 12.
TEST_F(Snapshot, DescriptionFailures) {
    SnapshotScene scene({Depth}, 4, 2, 1);
    struct Case {
        unsigned short failing;
        Result failure;
        std::uint8_t modeId;
        int result;
        const char* message;
    };
    const Case cases[] = {
        {CMD_DEV_INFO, Timeout, 3, 8, "CMD_DEV_INFO error : 8"},
        {CMD_LENS_INFO, Unsupported, 3, 11, "CMD_LENS_INFO error : 11"},
        {CMD_FOV, Failed, 3, 12, "CMD_FOV error : 12"},
        {CMD_MODE, InvalidState, 3, 6, "CMD_MODE error : 6"},
        {CMD_MODE_LIST, NotAvailable, 3, 7, "CMD_MODE_LIST error : 7"},
        {0xFFFF, Success, 9, 12, "Invalid mode id : 9"},
    };
    std::time_t now = kNoon;
    for (const Case& c : cases) {
        FakeSource failing;
        // 0xFFFF names no command here, so the last case fails only on its mode id.
        failing.failing = c.failing;
        failing.failure = c.failure;
        failing.modeId = c.modeId;
        qor::test::LogCapture log;
        // now++ gives each case its own second, since a failed description still leaves its
        // directory behind and a reused name would give 5.
        EXPECT_EQ(saverWith(kPlenty, now++).save(dir.path(), {}, scene.formats, scene.renderers, &failing), c.result);
        const std::string text = log.text();
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_NE(text.find("Failed to save json : " + std::to_string(c.result)), std::string::npos) << text;
    }
    qor::test::LogCapture log;
    // Without a device source the save fails with 5 and logs the null object.
    EXPECT_EQ(saverWith(kPlenty, now).save(dir.path(), {}, scene.formats, scene.renderers, nullptr), 5);
    EXPECT_NE(log.text().find("PlFw object is null"), std::string::npos);
}

TEST_F(Snapshot, EndedSnapshotIsNotReadPastItsImages) {
    SnapshotScene scene({Depth, Ir}, 4, 2, 2);
    // After endSnapshot the IR deviation is gone, so saving IR fails with 12.
    scene.renderers[Ir]->endSnapshot();  // frees the deviation image
    SnapshotSettings settings;
    settings.frame_count = 2;
    qor::test::LogCapture log;
    EXPECT_EQ(saverWith(kPlenty).save(dir.path(), settings, scene.formats, scene.renderers, &source), 12);
    EXPECT_NE(log.text().find("Failed to save IR : ret=12"), std::string::npos);
    // What was written before the failure stays; nothing is left half made.
    EXPECT_EQ(filesIn(saved()), (std::set<std::string>{"DepthImg.raw", "DepthStd.raw", "PointCloud.ply",
                                                        "IrImg.raw", "SnapshotInfo.json"}));
}

TEST_F(Snapshot, UnwritableFileGives12) {
    SnapshotScene scene({Depth}, 4, 2, 1);
    SnapshotSaver saver = saverWith(kPlenty);
    // createDirectory can be called alone to make the snapshot directory before saveBin writes
    // into it.
    ASSERT_EQ(saver.createDirectory(dir.path()), 0);
    fs::create_directory(saver.directory() / "DepthImg.raw");  // a directory cannot be opened as a file
    qor::test::LogCapture log;
    // Opening the mean file fails because the name is a directory; the failure is logged by
    // openFile and reported as 12.
    EXPECT_EQ(saver.saveBin(scene.formats[Depth], scene.renderers[Depth].get(), Depth, false), 12);
    const std::string text = log.text();
    EXPECT_NE(text.find("[ERR][openFile:"), std::string::npos) << text;
    EXPECT_NE(text.find("Failed to open(Ave)"), std::string::npos) << text;
}

}  // namespace
}  // namespace qor::viewer
