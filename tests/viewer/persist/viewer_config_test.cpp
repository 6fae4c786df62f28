// ViewerConfig: loading files of every shape (and why one is refused),
// saving (through links, into a read-only folder, and why it failed), the
// round trip, and setting a refused file aside.
#include "persist/viewer_config.h"

#include "persist/file_io.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <csignal>
#include <functional>
#include <string>

namespace qor::viewer {
namespace {

using test::readText;
using test::TempDir;
using test::writeText;

// A configuration file holding `body` after the version object.
std::string file(const std::string& version, const std::string& body) {
    // An empty body leaves out the comma, so file(kV110, "") yields a file holding only the
    // Version object.
    return "{\n\"Version\": " + version + (body.empty() ? "" : ",\n" + body) + "\n}\n";
}
// Version 1.1.0, the one the save tests show is always written.
const std::string kV110 = R"({"major": "1", "minor": "1", "revision": "0"})";

struct LoadCase {
    const char* name;
    std::string text;
    // 0 for a file that was taken and 7 for one that was refused.
    int result;
    // A null expect means the result must equal a default ViewerConfig.
    std::function<void(ViewerConfig&)> expect;  // changes from the defaults
};

class LoadTable : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTable, LoadsWithDefaultsForWhatIsMissingOrInvalid) {
    const LoadCase& c = GetParam();
    TempDir dir;
    writeText(dir / "ViewerConfig.json", c.text);
    ViewerConfig out;
    // A value other than the default, so a load that forgot to write out would fail the
    // comparison, including on refusal.
    out.camera_mode = 99;  // must be overwritten
    // The defaults are passed apart from out, so invalid or missing values are taken from the
    // caller's defaults rather than left as they were in out.
    EXPECT_EQ(loadViewerConfig(ViewerConfig{}, out, dir / "ViewerConfig.json"), c.result);
    ViewerConfig expected;
    if (c.expect) {
        c.expect(expected);
    }
    EXPECT_EQ(out, expected);
}

// Builds 100000 levels of arrays around one number; the RefusedTable case shows that the loader
// refuses it as nested too deeply.
std::string deeplyNested() {
    std::string text = "{\"Camera\": ";
    for (int i = 0; i < 100000; ++i) {
        text += "[";
    }
    text += "1";
    for (int i = 0; i < 100000; ++i) {
        text += "]";
    }
    return text + "}";
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadTable,
    ::testing::Values(
        LoadCase{"NotJson", "{\"Version\": {\"major\": \"1\"", 7, nullptr},
        LoadCase{"Empty", "", 7, nullptr},
        LoadCase{"NestedTooDeep", deeplyNested(), 7, nullptr},
        LoadCase{"OtherMajorVersion",
                 file(R"({"major": "2", "minor": "0", "revision": "3"})", R"("Camera": {"mode": "4"})"), 7, nullptr},
        LoadCase{"SameMajorVersion",
                 file(R"({"major": "1", "minor": "5", "revision": "3"})", R"("Camera": {"mode": "4"})"), 0,
                 [](ViewerConfig& c) {
                     c.version_major = 1;
                     c.version_minor = 5;
                     c.version_revision = 3;
                     c.camera_mode = 4;
                 }},
        LoadCase{"NoVersion", R"({"PlayBack": {"jump_time": "30"}})", 0, [](ViewerConfig& c) { c.jump_time = 30; }},
        LoadCase{"UnquotedNumbersAndBoolsAsDigits",
                 file(kV110, R"("Camera": {"mode": 7, "Record": {"packing": 120}},
                     "Smoothing": {"Median": {"enable": 1}, "FlyingPixel": {"enable": "0", "log_eval": false}},
                     "PostProcess": {"distortion": "false"})"),
                 0,
                 [](ViewerConfig& c) {
                     c.version_major = c.version_minor = 1;
                     c.camera_mode = 7;
                     c.record_packing = 120;
                     c.median_enable = true;
                     c.fly_enable = false;
                     c.fly_log_eval = false;
                     c.distortion = false;
                 }},
        LoadCase{"OutOfRangeScalars",
                 file(kV110, R"("Camera": {"mode": "256", "Record": {"packing": "0"}},
                     "PlayBack": {"jump_time": "-1"},
                     "PostProcess": {"PointCloud": {"pcd_coord": "2"}},
                     "Smoothing": {"Median": {"ksize": "300"}, "FlyingPixel": {"threshold": "70000"},
                                   "Bilateral": {"sigma_depth": "inf", "sigma_ir": "nan", "sigma_space": "1e999"}},
                     "ViewSettings": {"Gain": "0.05", "Gamma": "5.5"})"),
                 0, [](ViewerConfig& c) { c.version_major = c.version_minor = 1; }},
        LoadCase{"PackingTooLarge", file(kV110, R"("Camera": {"Record": {"packing": "300"}})"), 0,
                 [](ViewerConfig& c) { c.version_major = c.version_minor = 1; }},
        LoadCase{"Boundaries",
                 file(kV110, R"("Camera": {"mode": "255", "Record": {"packing": "1"}},
                     "Smoothing": {"FlyingPixel": {"threshold": "65535"},
                                   "Bilateral": {"sigma_space": "0.01", "sigma_depth": "1e6"}},
                     "ViewSettings": {"Gain": "50", "Gamma": "0.1"})"),
                 0,
                 [](ViewerConfig& c) {
                     c.version_major = c.version_minor = 1;
                     c.camera_mode = 255;
                     c.record_packing = 1;
                     c.fly_threshold = 65535;
                     c.bil_sigma_space = 0.01;
                     c.bil_sigma_depth = 1e6;
                     c.gain = 50.0f;
                     c.gamma = 0.1f;
                 }},
        // What the post-filter stage refuses (and with it every parameter sent
        // together) is not taken: kernel sizes other than 3 and 5, spreads
        // outside 0.01-1e6.
        LoadCase{"KernelsAndSpreadsThePostFilterStageRefuses",
                 file(kV110, R"("Smoothing": {"Median": {"ksize": "4"}, "FlyingPixel": {"ksize": "0"},
                     "Bilateral": {"ksize": "5", "sigma_depth": "0", "sigma_ir": "1e7", "sigma_space": "-2.5"}})"),
                 0,
                 [](ViewerConfig& c) {
                     c.version_major = c.version_minor = 1;
                     // The bilateral kernel size of 5 is taken even though all three of its
                     // spreads are refused.
                     c.bil_ksize = 5;
                 }},
        LoadCase{"NotNumbers",
                 file(kV110, R"("Camera": {"mode": "4x", "Record": {"packing": ""}},
                     "PlayBack": {"jump_time": {"inner": "3"}},
                     "Smoothing": {"Median": {"enable": "yes"}})"),
                 0, [](ViewerConfig& c) { c.version_major = c.version_minor = 1; }},
        LoadCase{"Arrays",
                 file(kV110, R"("PostProcess": {"PointCloud": {
                     "offset": ["-32768", "32767", "12", "99"],
                     "rotation": ["10", "200", "30"]}})"),
                 0,
                 [](ViewerConfig& c) {
                     c.version_major = c.version_minor = 1;
                     // -32768 and 32767 are the int16 limits and both are taken; the fourth
                     // element is ignored.
                     c.offset = {-32768, 32767, 12};
                     // 200 is refused as a rotation, and that element is expected to be 0.
                     c.rotation = {10.0f, 0.0f, 30.0f};
                 }},
        LoadCase{"ArraysShortOrUnparsable",
                 file(kV110, R"("PostProcess": {"PointCloud": {
                     "offset": ["1", "x", "40000"], "rotation": ["10", "20"]}})"),
                 0,
                 [](ViewerConfig& c) {
                     c.version_major = c.version_minor = 1;
                     // "x" and 40000, which lies outside int16, both become 0, while the
                     // two-element rotation leaves the default in place.
                     c.offset = {1, 0, 0};
                 }},
        // A file of the specified members only, as older viewers wrote it:
        // the viewer's own section takes its defaults.
        LoadCase{"WithoutTheSessionSection",
                 file(kV110, R"("Camera": {"mode": "2", "Record": {"target_path": "\/r", "packing": "60"}},
                     "PlayBack": {"target_path": "", "jump_time": "10"},
                     "ViewSettings": {"Gain": "20", "Gamma": "2"})"),
                 0,
                 [](ViewerConfig& c) {
                     c.version_major = c.version_minor = 1;
                     c.camera_mode = 2;
                     // The other values equal the defaults (packing 60, jump 10, gain 20, gamma
                     // 2), so only mode and path show a change; \/ in JSON reads as /.
                     c.record_target = "/r";
                 }},
        LoadCase{"SessionValuesInRange",
                 file(kV110, R"("Session": {"Snapshot": {"target_path": "\/s", "frame_count": "64", "format": "1",
                                                         "ply_binary": "1"},
                                            "Record": {"length": "3600"},
                                            "DepthColor": {"min": "500", "max": "508"},
                                            "View": {"image": "2", "point_size": "3"}})"),
                 0,
                 [](ViewerConfig& c) {
                     c.version_major = c.version_minor = 1;
                     c.snapshot_target = "/s";
                     // Against SessionValuesOutOfRange, 64 frames are taken and 17 are not.
                     c.snapshot_frames = 64;
                     c.snapshot_format = 1;
                     c.snapshot_ply_binary = true;
                     c.record_length = 3600;
                     c.depth_min = 500;
                     // With the refused 500 to 507, this shows that a gap of 8 is taken and a gap
                     // of 7 is not.
                     c.depth_max = 508;
                     c.view_kind = 2;
                     c.point_size = 3;
                 }},
        LoadCase{"SessionValuesOutOfRange",
                 file(kV110, R"("Session": {"Snapshot": {"frame_count": "17", "format": "2", "ply_binary": "maybe"},
                                            "Record": {"length": "0"},
                                            "DepthColor": {"min": "500", "max": "507"},
                                            "View": {"image": "4", "point_size": "6"}})"),
                 0, [](ViewerConfig& c) { c.version_major = c.version_minor = 1; }},
        LoadCase{"SessionDepthRangeOnlyAsAPair",
                 file(kV110, R"("Session": {"Record": {"length": "4294967296"},
                                            "DepthColor": {"min": "100", "max": "65535"},
                                            "View": {"image": "-2", "point_size": "0"}})"),
                 0, [](ViewerConfig& c) { c.version_major = c.version_minor = 1; }},
        LoadCase{"PathsAsTheyAre",
                 file(kV110, R"("Camera": {"Record": {"target_path": "\/data\/rec\\2024 \u00e9t\u00e9"}},
                     "PlayBack": {"target_path": "C:\\data\\rec"})"),
                 0,
                 [](ViewerConfig& c) {
                     c.version_major = c.version_minor = 1;
                     c.record_target = "/data/rec\\2024 \xC3\xA9t\xC3\xA9";
                     c.play_target = "C:\\data\\rec";
                 }}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// A file that is there but refused says why; a missing one says nothing.
struct RefusedCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    // An empty reason means the reason string must come back cleared.
    const char* reason;  // part of the reason
};

class RefusedTable : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTable, SaysWhy) {
    TempDir dir;
    const std::filesystem::path config = dir / "ViewerConfig.json";
    GetParam().make(config);
    ViewerConfig out;
    // Starts with text, so the check shows that load overwrites it, even with "" for a missing
    // file.
    std::string why = "stale";
    EXPECT_EQ(loadViewerConfig(ViewerConfig{}, out, config, &why), 7);
    // A refused file leaves out equal to the defaults.
    EXPECT_EQ(out, ViewerConfig{});
    if (*GetParam().reason == '\0') {
        EXPECT_EQ(why, "");
    } else {
        EXPECT_NE(why.find(GetParam().reason), std::string::npos) << why;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedTable,
    ::testing::Values(
        RefusedCase{"StrayComma",
                    [](const auto& f) { writeText(f, "{\n\"Version\": {\"major\": \"1\",}\n}\n"); },
                    "not valid JSON: line 2: "},
        RefusedCase{"NewerVersion",
                    [](const auto& f) { writeText(f, file(R"({"major": "2", "minor": "2", "revision": "1"})", "")); },
                    "version 2.2.1 is not one this viewer reads (1.1.0)"},
        RefusedCase{"NestedTooDeep", [](const auto& f) { writeText(f, deeplyNested()); }, "nested too deeply"},
        RefusedCase{"Directory", [](const auto& f) { std::filesystem::create_directory(f); }, "not a regular file"},
        RefusedCase{"SelfLink", [](const auto& f) { std::filesystem::create_symlink(f.filename(), f); },
                    "Too many levels of symbolic links (errno 40)"},
        RefusedCase{"Missing", [](const auto&) {}, ""}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// moveAside renames the file the link points to, adds .bad, and leaves the link in place; a second
// file moved aside gets .bad.1 so the first is kept.
TEST(MoveAside, FollowsLinksAndNeverReplacesAnEarlierFile) {
    namespace fs = std::filesystem;
    TempDir dir;
    writeText(dir / "target.json", "first");
    fs::create_symlink("target.json", dir / "ViewerConfig.json");
    MovedAside moved = moveAside(dir / "ViewerConfig.json");
    EXPECT_EQ(moved.error, "");
    EXPECT_EQ(moved.to, dir / "target.json.bad");
    EXPECT_TRUE(fs::is_symlink(dir / "ViewerConfig.json"));
    writeText(dir / "target.json", "second");
    moved = moveAside(dir / "ViewerConfig.json");
    EXPECT_EQ(moved.to, dir / "target.json.bad.1");
    EXPECT_EQ(readText(dir / "target.json.bad"), "first");
    EXPECT_EQ(readText(dir / "target.json.bad.1"), "second");
    // target.json has been moved away by now, so the link dangles, and the move fails with ENOENT
    // and an empty destination.
    moved = moveAside(dir / "ViewerConfig.json");
    EXPECT_TRUE(moved.to.empty());
    EXPECT_NE(moved.error.find("No such file or directory (errno 2)"), std::string::npos) << moved.error;
}

TEST(ViewerConfigLoad, MissingFileGivesTheDefaults) {
    TempDir dir;
    ViewerConfig out;
    out.gain = 3.0f;
    // A missing file returns 7 even though out gets every default.
    ASSERT_EQ(loadViewerConfig(ViewerConfig{}, out, dir / "ViewerConfig.json"), 7);
    EXPECT_EQ(out, ViewerConfig{});
    EXPECT_EQ(out.record_packing, 60);
    EXPECT_EQ(out.jump_time, 10);
    EXPECT_EQ(out.gain, 20.0f);
    EXPECT_EQ(out.gamma, 2.0f);
    EXPECT_TRUE(out.fly_enable);
    EXPECT_FALSE(out.median_enable);
    EXPECT_FALSE(out.bil_enable);
    EXPECT_TRUE(out.distortion);
}

// Invalid values take the values in the caller's defaults, not those of ViewerConfig{}.
TEST(ViewerConfigLoad, InvalidValuesTakeTheCallersDefaults) {
    TempDir dir;
    writeText(dir / "c.json", file(kV110, R"("Camera": {"Record": {"packing": "0"}},
        "PostProcess": {"PointCloud": {"rotation": ["1", "2"], "offset": ["5", "bad", "7"]}})"));
    ViewerConfig defaults;
    defaults.record_packing = 33;
    defaults.rotation = {4.0f, 5.0f, 6.0f};
    defaults.offset = {-8, 9, 10};
    ViewerConfig out;
    ASSERT_EQ(loadViewerConfig(defaults, out, dir / "c.json"), 0);
    EXPECT_EQ(out.record_packing, 33);
    // A short array takes the first default element three times, as does a
    // single element that does not parse.
    EXPECT_EQ(out.rotation, (std::array<float, 3>{4.0f, 4.0f, 4.0f}));
    // "bad" becomes -8, the first default element, and not the 9 at its own position.
    EXPECT_EQ(out.offset, (std::array<std::int16_t, 3>{5, -8, 7}));
}

// Every field differs from its default, at edge values where possible: the int16 and uint32
// limits, non-ASCII UTF-8, backslashes and spreads with many digits. The version fields are left
// alone because save writes its own.
ViewerConfig everyFieldChanged() {
    ViewerConfig c;
    c.camera_mode = 3;
    c.record_target = "/home/u/rec dir/\xE6\x97\xA5\xE6\x9C\xAC";
    c.record_packing = 255;
    c.play_target = "/mnt/back\\slash/Rec_20240101_120000";
    c.jump_time = 1;
    c.median_enable = true;
    c.median_ksize = 5;
    c.fly_enable = false;
    c.fly_ksize = 5;
    c.fly_log_eval = false;
    c.fly_threshold = 8000;
    c.fly_fast_proc = false;
    c.bil_enable = true;
    c.bil_ksize = 5;
    c.bil_sigma_depth = 123.456789012345;
    c.bil_sigma_ir = 0.1;
    c.bil_sigma_space = 0.0123456789;
    c.distortion = false;
    c.pcd_coord = 1;
    c.offset = {-32768, 100, 32767};
    c.rotation = {-180.0f, 45.3f, 0.1f};
    c.gain = 0.1f;
    c.gamma = 4.9f;
    c.snapshot_target = "/data/snap \xC3\xA9";
    c.snapshot_frames = 128;
    c.snapshot_format = 1;
    c.snapshot_ply_binary = true;
    c.record_length = 4294967295u;
    c.depth_min = 65526;
    c.depth_max = 65534;
    c.view_kind = 3;
    c.point_size = 5;
    return c;
}

TEST(ViewerConfigSave, RoundTripsEveryField) {
    TempDir dir;
    const ViewerConfig in = everyFieldChanged();
    ASSERT_EQ(saveViewerConfig(in, dir / "ViewerConfig.json"), 0);
    ViewerConfig out;
    ASSERT_EQ(loadViewerConfig(ViewerConfig{}, out, dir / "ViewerConfig.json"), 0);
    ViewerConfig expected = in;
    // Save always writes version 1.1.0, so the loaded copy carries it whatever the input held.
    expected.version_major = 1;
    expected.version_minor = 1;
    expected.version_revision = 0;
    EXPECT_EQ(out, expected);
    // Rotations are written in the shortest text that reads back the same.
    EXPECT_NE(readText(dir / "ViewerConfig.json").find("\"45.3\""), std::string::npos);
}

TEST(ViewerConfigSave, WritesTheMembersInTheirOrderAsStrings) {
    TempDir dir;
    ViewerConfig in;
    in.version_major = 9;  // never written: the file is always 1.1.0
    in.record_target = "/r";
    ASSERT_EQ(saveViewerConfig(in, dir / "ViewerConfig.json"), 0);
    const std::string text = readText(dir / "ViewerConfig.json");
    // Keys that occur more than once, such as target_path, Record and enable, are matched to
    // successive occurrences because each search starts past the last match; "\\/r" shows that
    // slashes are written escaped.
    const char* order[] = {"\"Version\"", "\"major\": \"1\"", "\"minor\": \"1\"", "\"revision\": \"0\"",
                           "\"Camera\"", "\"mode\": \"0\"", "\"Record\"", "\"target_path\": \"\\/r\"",
                           "\"packing\": \"60\"", "\"PlayBack\"", "\"target_path\": \"\"", "\"jump_time\": \"10\"",
                           "\"PostProcess\"", "\"distortion\": \"true\"", "\"PointCloud\"", "\"pcd_coord\": \"0\"",
                           "\"offset\"", "\"0\"", "\"rotation\"", "\"Smoothing\"", "\"Median\"",
                           "\"enable\": \"false\"", "\"ksize\": \"3\"", "\"Bilateral\"", "\"sigma_depth\": \"500\"",
                           "\"sigma_ir\": \"100\"", "\"sigma_space\": \"1\"", "\"FlyingPixel\"",
                           "\"enable\": \"true\"", "\"log_eval\": \"true\"", "\"threshold\": \"130\"",
                           "\"fast_proc\": \"true\"", "\"ViewSettings\"", "\"Gain\": \"20\"", "\"Gamma\": \"2\"",
                           // The viewer's own section after all of them.
                           "\"Session\"", "\"Snapshot\"", "\"target_path\": \"\"", "\"frame_count\": \"1\"",
                           "\"format\": \"0\"", "\"ply_binary\": \"false\"", "\"Record\"", "\"length\": \"1\"",
                           "\"DepthColor\"", "\"min\": \"0\"", "\"max\": \"0\"", "\"View\"", "\"image\": \"-1\"",
                           "\"point_size\": \"1\""};
    std::size_t at = 0;
    for (const char* key : order) {
        const std::size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " after offset " << at << " in\n" << text;
        // The next search starts one past this match, so every key must appear after the one
        // before it.
        at = found + 1;
    }
}

TEST(ViewerConfigSave, FailureGives12AndLeavesTheOldFile) {
    TempDir dir;
    // A missing parent folder cannot be written into, and save returns 12.
    EXPECT_EQ(saveViewerConfig(ViewerConfig{}, dir / "missing" / "ViewerConfig.json"), 12);

    const std::filesystem::path target = dir / "ViewerConfig.json";
    const std::string old = "{\"old\": \"content\"}";
    writeText(target, old);
    // The file system refuses to take the new content past 16 bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = saveViewerConfig(everyFieldChanged(), target);
    // The limit is restored before any assertion can end the test, so later tests are not limited.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(result, 12);
    EXPECT_EQ(readText(target), old);
    // Nothing but the old file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Runs `body` in a child process for which `dir` (a TempDir) takes no new
// files: the folder gets mode 0555 and, as root, whom permissions do not
// bind, the child takes the identity of "nobody". The child's exit status:
// body's result, or 90-93 when the folder cannot be made read-only for it.
int inReadOnlyFolder(const std::filesystem::path& dir, const std::function<int()>& body) {
    namespace fs = std::filesystem;
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // The identity change happens only in the forked child, so the test process keeps its own.
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // Groups and gid are dropped before the uid, since once the uid is nobody the child may no
        // longer change them.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                                 ::setresuid(kNobody, kNobody, kNobody) != 0)) {
            ::_exit(90);
        }
        // The folder must really refuse a new file, or the test shows nothing.
        const fs::path probe = dir / "probe";
        // O_EXCL makes this create a new file; succeeding means the folder still takes new files
        // and the run proves nothing, so exit 91.
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            ::_exit(91);
        }
        ::_exit(errno == EACCES ? body() : 92);
    }
    int status = 0;
    // Waits again if a signal interrupts it; a child killed by a signal gives 93.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 93;
}

// The folder stays at 0555 after this test, and the TempDir destructor adds owner permissions back
// so the folder can be removed.
TEST(ViewerConfigSave, ReadOnlyFolderGetsTheFileRewrittenInPlace) {
    TempDir dir;
    const std::filesystem::path target = dir / "ViewerConfig.json";
    writeText(target, "{}");
    // Write permission for everyone, so nobody may rewrite the file even though the folder takes
    // no new files.
    std::filesystem::permissions(target, std::filesystem::perms::all & ~std::filesystem::perms::owner_exec &
                                             ~std::filesystem::perms::group_exec &
                                             ~std::filesystem::perms::others_exec);
    ViewerConfig in;
    in.jump_time = 42;
    EXPECT_EQ(inReadOnlyFolder(dir.path(), [&] { return saveViewerConfig(in, target); }), 0);
    ViewerConfig out;
    ASSERT_EQ(loadViewerConfig(ViewerConfig{}, out, target), 0);
    EXPECT_EQ(out.jump_time, 42);

    // A file that is not writable either: 12, the reason, the old content.
    writeText(target, "{}");
    // Read-only for owner and others, so the child, as owner or as nobody, cannot open it for
    // writing.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
    EXPECT_EQ(inReadOnlyFolder(dir.path(),
                               [&] {
                                   std::string why;
                                   const int r = saveViewerConfig(in, target, &why);
                                   // errno 13 is EACCES.
                                   return r == 12 && why.find(target.string() + " for writing: Permission denied "
                                                                                "(errno 13)") != std::string::npos
                                              ? 0
                                              : 1;
                               }),
              0);
    EXPECT_EQ(readText(target), "{}");
}

TEST(ViewerConfigSave, FollowsLinksToTheFileTheyName) {
    namespace fs = std::filesystem;
    TempDir dir;
    fs::create_directory(dir / "real");
    // A chain: an absolute link to a relative one to the file.
    fs::create_symlink("real/settings.json", dir / "ViewerConfig.json");
    fs::create_symlink(dir / "ViewerConfig.json", dir / "outer.json");
    ViewerConfig in;
    in.jump_time = 7;
    ASSERT_EQ(saveViewerConfig(in, dir / "outer.json"), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "outer.json"));
    EXPECT_TRUE(fs::is_symlink(dir / "ViewerConfig.json"));
    ViewerConfig out;
    ASSERT_EQ(loadViewerConfig(ViewerConfig{}, out, dir / "real" / "settings.json"), 0);
    EXPECT_EQ(out.jump_time, 7);
    // Saving again replaces the file the links name, nothing else.
    in.jump_time = 8;
    ASSERT_EQ(saveViewerConfig(in, dir / "ViewerConfig.json"), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "ViewerConfig.json"));
    ASSERT_EQ(loadViewerConfig(ViewerConfig{}, out, dir / "outer.json"), 0);
    EXPECT_EQ(out.jump_time, 8);
    // Only settings.json remains in real, so nothing else is left beside the file the links name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), {}), 1);
}

TEST(ViewerConfigSave, FailureSaysWhichPathAndWhy) {
    TempDir dir;
    std::string why;
    EXPECT_EQ(saveViewerConfig(ViewerConfig{}, dir / "missing" / "ViewerConfig.json", &why), 12);
    // The reason gives the full path followed by the system message and errno.
    EXPECT_NE(why.find((dir / "missing" / "ViewerConfig.json").string() + ": No such file or directory (errno 2)"),
              std::string::npos)
        << why;
    // A link that loops cannot be followed.
    std::filesystem::create_symlink("ViewerConfig.json", dir / "ViewerConfig.json");
    EXPECT_EQ(saveViewerConfig(ViewerConfig{}, dir / "ViewerConfig.json", &why), 12);
    EXPECT_NE(why.find("(errno 40)"), std::string::npos) << why;
}

// Mode 0600 set beforehand must still be the mode after the save replaces the content.
TEST(ViewerConfigSave, ReplacingKeepsThePermissionsOfTheOldFile) {
    TempDir dir;
    const std::filesystem::path target = dir / "ViewerConfig.json";
    writeText(target, "{}");
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_EQ(saveViewerConfig(ViewerConfig{}, target), 0);
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ViewerConfig out;
    EXPECT_EQ(loadViewerConfig(ViewerConfig{}, out, target), 0);
}

}  // namespace
}  // namespace qor::viewer
