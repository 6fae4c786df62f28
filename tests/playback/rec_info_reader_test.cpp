// The description reader: every rejection with its result and message, the
// accepted forms, truncated image files, and no crash on broken input.
#include "log_capture.h"
#include "rec_test_util.h"

#include "playback/playback_device.h"
#include "playback/rec_info_reader.h"
#include "record/rec_format.h"
#include "record/rec_info_writer.h"

#include <sorrel_common/json_depth.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

namespace qor {
namespace {

namespace fs = std::filesystem;
using boost::property_tree::ptree;
using Edit = std::function<void(ptree&)>;

// Each test starts from a description the writer produced, parsed into `valid`; cases copy that
// tree, change one thing, write it back and read it with the reader. The messages expected below
// show the fixture's recording as 4 frames with images 16 wide and 2 high.
class RecInfoReader : public ::testing::Test {
protected:
    RecInfoReader() {
        param = test::recInfo(tmp.path(), 4, 2, 16, 2);
        // EXPECT records a failed write but lets the constructor go on, so every test then fails
        // at its own read rather than here.
        EXPECT_EQ(writeRecInfo(param, file()), Success);
        std::istringstream in(test::readFile(file()));
        // `valid` is never edited; each case works on its own copy so a change cannot leak into
        // the next case.
        boost::property_tree::read_json(in, valid);
    }
    fs::path file() const { return tmp.path() / "RecInfo.json"; }
    // The file is truncated, so each write fully replaces the previous case's description.
    void writeTree(const ptree& t) {
        std::ofstream out(file(), std::ios::trunc);
        boost::property_tree::write_json(out, t);
    }
    // Writes raw text for the forms a property tree cannot produce: unquoted numbers, cut-off
    // files, non-JSON bytes and deep nesting.
    void writeText(const std::string& text) { std::ofstream(file(), std::ios::trunc) << text; }
    // Reads the description; `log` receives what was logged.
    Result read(PlayBack::RecDescription& d, std::string& log) {
        test::LogCapture capture;
        const Result r = PlayBack::readRecInfo(tmp.path(), d);
        log = capture.text();
        return r;
    }
    // Counts the elements of Mode.Images in file order; `slot` must be below their number, and the
    // cases use slots 0 to 5.
    static ptree& image(ptree& t, std::size_t slot) {
        auto it = t.get_child("Mode.Images").begin();
        std::advance(it, slot);
        return it->second;
    }
    // A property tree holds a JSON array as children with empty keys; each item is a string value,
    // which write_json emits quoted.
    static ptree array(std::initializer_list<const char*> items) {
        ptree a;
        for (const char* item : items) {
            a.push_back(ptree::value_type("", ptree(item)));
        }
        return a;
    }

    test::TempDir tmp;
    Record::RecInfoParam param;
    ptree valid;
};

TEST_F(RecInfoReader, WriterOutputReadsBackExactly) {
    PlayBack::RecDescription d;
    std::string log;
    ASSERT_EQ(read(d, log), Success) << log;
    param.target.clear();
    param.lens_info.cam_dist = param.cam_dist;
    EXPECT_EQ(d.info.rec_frames, param.rec_frames);
    EXPECT_EQ(d.info.packing_frames, param.packing_frames);
    EXPECT_EQ(d.info.dev_info, param.dev_info);
    EXPECT_EQ(d.info.lens_info, param.lens_info);
    EXPECT_EQ(d.info.fov, param.fov);
    EXPECT_EQ(d.info.mode, param.mode);
    EXPECT_EQ(d.info.formats, param.formats);
    EXPECT_EQ(d.info.cam_med_filt, param.cam_med_filt);
    EXPECT_EQ(d.info.cam_bil_filt, param.cam_bil_filt);
    EXPECT_EQ(d.kind, DepthIrRaw);
}

TEST_F(RecInfoReader, Rejections) {
    struct Case {
        const char* name;
        Edit edit;
        Result result;
        const char* message;  // "" : nothing is logged
    };
    // put sets the value at a dotted path, so the edited key keeps its place and every other key
    // keeps the writer's value.
    const auto put = [](const char* key, const char* value) { return [=](ptree& t) { t.put(key, value); }; };
    const auto erase = [](const char* parent, const char* key) {
        // Removes the child `key` directly under `parent`, leaving its siblings in place.
        return [=](ptree& t) { t.get_child(parent).erase(key); };
    };
    const auto putImage = [](std::size_t slot, const char* key, const char* value) {
        return [=](ptree& t) { image(t, slot).put(key, value); };
    };
    const auto start = [](std::initializer_list<const char*> items) {
        // The array is built once, when the case is made, and captured by value, so the edit
        // replaces image 0's active_start with the same items each time it runs.
        return [a = array(items)](ptree& t) { image(t, 0).put_child("active_start", a); };
    };
    const auto dist = [](std::initializer_list<const char*> items) {
        return [a = array(items)](ptree& t) { t.put_child("Lens.dist", a); };
    };
    // Range errors print the allowed limits, while a value that overflows its field, is negative
    // or is not a number is logged as "is not exist", the same as a missing key. The two plane
    // cases have no trailing newline in their message, so a longer line also matches.
    const Case cases[] = {
        {"unsupported revision", put("Version.revision", "1"), Unsupported, "Version.revision is over the range(0-0) : 1\n"},
        {"unsupported major", put("Version.major", "3"), Unsupported, "Version.major is over the range(2-2) : 3\n"},
        {"no version", erase("Version", "minor"), Unsupported, "Version.minor is not exist\n"},
        {"zero frames", put("Record.rec_frames", "0"), NotAvailable, "Record.rec_frames is over the range(1-4294967295) : 0\n"},
        {"frames beyond 32 bits", put("Record.rec_frames", "4294967296"), NotAvailable, "Record.rec_frames is not exist\n"},
        {"packing beyond 16 bits", put("Record.packing_frames", "65536"), NotAvailable, "Record.packing_frames is not exist\n"},
        {"negative number", put("Device.hw_kind", "-1"), NotAvailable, "Device.hw_kind is not exist\n"},
        {"uint8 beyond 8 bits", put("Device.map_ver.major", "256"), NotAvailable, "Device.map_ver.major is not exist\n"},
        {"missing device key", erase("Device", "ld_wave"), NotAvailable, "Device.ld_wave is not exist\n"},
        {"flag not a number", put("Smooth.cam_bil_filt", "yes"), NotAvailable, "Smooth.cam_bil_filt is not exist\n"},
        {"flag beyond 255", put("Lens.cam_dist", "256"), NotAvailable, "Lens.cam_dist is not exist\n"},
        {"zero sensor width", put("Lens.sens_w", "0"), NotAvailable, "Lens.sens_w is over the range(1-65535) : 0\n"},
        {"zero thinning", put("Lens.thin_h", "0"), NotAvailable, "Lens.thin_h is over the range(1-255) : 0\n"},
        {"crop beyond sensor", put("Lens.crop_y", "3"), NotAvailable, "Lens.crop_y is over the range(0-2) : 3\n"},
        {"dist missing", erase("Lens", "dist"), NotAvailable, "Lens.dist is not exist\n"},
        {"dist of 8", dist({"1", "2", "3", "4", "5", "6", "7", "8"}), NotAvailable, "Lens.dist is not enough (8/9)\n"},
        {"dist of 10", dist({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}), NotAvailable, "Lens.dist is over array (9)\n"},
        {"dist without digits", dist({"1", "2", "0x", "4", "5", "6", "7", "8", "9"}), NotAvailable, "Can't read Lens.dist\n"},
        {"dist negative", dist({"-1", "2", "3", "4", "5", "6", "7", "8", "9"}), NotAvailable, "Can't read Lens.dist\n"},
        {"dist beyond 64 bits", dist({"18446744073709551616", "2", "3", "4", "5", "6", "7", "8", "9"}), NotAvailable, "Can't read Lens.dist\n"},
        {"zero fov", put("Fov.vert", "0"), NotAvailable, "Fov.vert is over the range(1-65535) : 0\n"},
        {"no description", erase("Mode", "description"), NotAvailable, ""},
        {"no images", erase("Mode", "Images"), NotAvailable, "Mode.Images is not exist\n"},
        {"image without kind", [](ptree& t) { image(t, 1).erase("kind"); }, NotAvailable, "kind is not found\n"},
        {"unknown kind", putImage(1, "kind", "RAW G5"), NotAvailable, "Invalid image kind : RAW G5\n"},
        {"kind in other case", putImage(1, "kind", "ir"), NotAvailable, "Invalid image kind : ir\n"},
        {"image without width", [](ptree& t) { image(t, 2).erase("width"); }, NotAvailable, "width is not exist\n"},
        {"active_start missing", [](ptree& t) { image(t, 0).erase("active_start"); }, NotAvailable, "active_start is not exist\n"},
        {"active_start of 3", start({"0", "0", "0"}), NotAvailable, "Active area is over array\n"},
        {"active_start of 1", start({"0"}), NotAvailable, "Active area is not enough (1/2)\n"},
        {"active_start hex", start({"0x1", "0"}), NotAvailable, "Invalid string\n"},
        {"active_start fraction", start({"0", "1.5"}), NotAvailable, "Invalid string\n"},
        {"active_start beyond 32 bits", start({"2147483648", "0"}), NotAvailable, "Invalid string\n"},
        {"active x negative", start({"-1", "0"}), NotAvailable, "Active area - x[-1] is over width[16]\n"},
        {"active x beyond width", start({"17", "0"}), NotAvailable, "Active area - x[17] is over width[16]\n"},
        {"active y beyond height", start({"16", "3"}), NotAvailable, "Active area - y[3] is over height[2]\n"},
        {"active_w beyond width", putImage(0, "active_w", "17"), NotAvailable, "active_w is over the range(0-16) : 17\n"},
        {"active_h beyond height", putImage(5, "active_h", "3"), NotAvailable, "active_h is over the range(0-2) : 3\n"},
        {"no depth, IR or RAW G1",
         [](ptree& t) {
             // With bpp 0 in the first three images the reader finds none of the three output
             // kinds, and reports all three counts as zero.
             for (std::size_t k : {0, 1, 2}) {
                 image(t, k).put("bpp", "0");
             }
         },
         NotAvailable, "Unknown output kind : depth=0 ir=0 raw=0\n"},
        {"plane narrower than 15",
         [](ptree& t) {
             // active_w is lowered together with width so the active_w range check (0 to width)
             // still passes and only the width-below-15 rule can reject it.
             image(t, 3).put("width", "14");
             image(t, 3).put("active_w", "14");
         },
         NotAvailable, "Image[3] width 14 is below 15"},
        {"32-bit plane", putImage(4, "bpp", "4"), NotAvailable, "Image[4] bpp 4 is not supported"},
        {"range missing", erase("Mode", "range"), NotAvailable, "Mode.range is not exist\n"},
        {"range min not a number", put("Mode.range.min", "x"), NotAvailable, "min is not exist\n"},
        {"range max below min", put("Mode.range.max", "149"), NotAvailable, "max is over the range(150-65535) : 149\n"},
        {"fps below 100", put("Mode.fps", "99"), NotAvailable, "Mode.fps is over the range(100-12000) : 99\n"},
        {"fps above 12000", put("Mode.fps", "12001"), NotAvailable, "Mode.fps is over the range(100-12000) : 12001\n"},
        {"range_calib missing", erase("Mode", "range_calib"), NotAvailable, "Mode.range_calib is not exist\n"},
        {"object in place of a number", [](ptree& t) { t.put_child("Lens.focal_len", array({"1"})); }, NotAvailable, "Lens.focal_len is not exist\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy of the valid tree per case, so exactly one edit is present in each file
        // read.
        ptree t = valid;
        c.edit(t);
        writeTree(t);
        PlayBack::RecDescription d;
        std::string log;
        EXPECT_EQ(read(d, log), c.result);
        // An empty message means the reader must refuse without logging anything at all.
        if (*c.message == '\0') {
            EXPECT_EQ(log, "");
        } else {
            // Matched as a substring, so other lines may be logged before or after it.
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        }
    }
}

TEST_F(RecInfoReader, AcceptedForms) {
    struct Case {
        const char* name;
        Edit edit;
        std::function<void(const PlayBack::RecDescription&)> check;
    };
    const Case cases[] = {
        {"fps 100", [](ptree& t) { t.put("Mode.fps", "100"); },
         [](const auto& d) { EXPECT_EQ(d.info.mode.fps, 100); }},
        {"fps 12000", [](ptree& t) { t.put("Mode.fps", "12000"); },
         [](const auto& d) { EXPECT_EQ(d.info.mode.fps, 12000); }},
        {"dist bases",
         [](ptree& t) { t.put_child("Lens.dist", array({"0x1F", "017", "0", "18446744073709551615", "5", "6", "7", "8", "9"})); },
         [](const auto& d) {
             // The dist items accept hex and octal prefixes: "0x1F" reads as 31 and "017" as 15;
             // UINT64_MAX is accepted, while one more than it is refused in the rejection cases.
             EXPECT_EQ(d.info.lens_info.dist[0], 31u);
             EXPECT_EQ(d.info.lens_info.dist[1], 15u);
             EXPECT_EQ(d.info.lens_info.dist[3], UINT64_MAX);
         }},
        {"flag other than 1 is off", [](ptree& t) { t.put("Smooth.cam_med_filt", "2"); },
         [](const auto& d) { EXPECT_FALSE(d.info.cam_med_filt); }},
        {"later element of a kind overwrites",
         [](ptree& t) {
             // Copies image 1 with a wider width and appends it after the six images; reading it
             // as formats[Ir] shows that the later element of the same kind wins and that the size
             // is worked out again from the new width.
             ptree extra = image(t, 1);
             extra.put("width", "20");
             extra.put("active_w", "20");
             t.get_child("Mode.Images").push_back(ptree::value_type("", extra));
         },
         [](const auto& d) {
             EXPECT_EQ(d.info.formats[Ir].width, 20);
             EXPECT_EQ(d.info.formats[Ir].size, 80u);
         }},
        {"depth only",
         [](ptree& t) {
             // Images 1 to 5 are emptied with width 0; active_w and active_start are zeroed too,
             // so the active-area checks against width 0 still pass.
             for (std::size_t k = 1; k < 6; ++k) {
                 image(t, k).put("width", "0");
                 image(t, k).put("active_w", "0");
                 image(t, k).put_child("active_start", array({"0", "0"}));
             }
         },
         [](const auto& d) { EXPECT_EQ(d.kind, DepthOnly); }},
        {"raw only",
         [](ptree& t) {
             // With bpp 0 in images 0 and 1, only the raw output is left.
             image(t, 0).put("bpp", "0");
             image(t, 1).put("bpp", "0");
         },
         [](const auto& d) { EXPECT_EQ(d.kind, RawOnly); }},
        {"IR only",
         [](ptree& t) {
             // With bpp 0 in images 0 and 2, only the IR output is left.
             image(t, 0).put("bpp", "0");
             image(t, 2).put("bpp", "0");
         },
         [](const auto& d) { EXPECT_EQ(d.kind, IrOnly); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ptree t = valid;
        c.edit(t);
        writeTree(t);
        PlayBack::RecDescription d;
        std::string log;
        // ASSERT stops the loop at the first case that is refused, so a later check never runs
        // against a description that was not read.
        ASSERT_EQ(read(d, log), Success) << log;
        c.check(d);
    }
}

TEST_F(RecInfoReader, UnquotedNumbersReadLikeStrings) {
    std::string text = test::readFile(file());
    for (const char* key : {"\"fps\": ", "\"rec_frames\": ", "\"width\": ", "\"major\": "}) {
        // Searching again from at + 1 finds every occurrence, such as "major" under both Version
        // and Device.map_ver.
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            // open is the index of the value's opening quote and close the index of its closing
            // quote; close is erased first because erasing open first would shift close left by
            // one.
            const std::size_t open = at + std::string(key).size();
            const std::size_t close = text.find('"', open + 1);
            text.erase(close, 1);
            text.erase(open, 1);
        }
    }
    // Confirms the rewrite found the writer's quoted fps and that the fixture's rate is 3000.
    ASSERT_NE(text.find("\"fps\": 3000"), std::string::npos);
    writeText(text);
    PlayBack::RecDescription d;
    std::string log;
    ASSERT_EQ(read(d, log), Success) << log;
    EXPECT_EQ(d.info.mode.fps, 3000);
    EXPECT_EQ(d.info.rec_frames, 4u);
    EXPECT_EQ(d.info.formats[RawG4].width, 16);
}

// Every prefix of a valid description is refused without a crash or an
// exception; so is a file that is not JSON at all.
TEST_F(RecInfoReader, BrokenFilesAreRefusedQuietly) {
    const std::string text = test::readFile(file());
    // n never reaches the last two bytes, so each prefix lacks the final brace; stepping by 13
    // from the empty file samples prefixes across the whole text.
    for (std::size_t n = 0; n + 2 < text.size(); n += 13) {  // the last two bytes are "}\n"
        writeText(text.substr(0, n));
        PlayBack::RecDescription d;
        std::string log;
        EXPECT_NE(read(d, log), Success) << n;
    }
    // Bytes that are not JSON are refused with the same message as a missing file.
    writeText("\x01\xFF not json");
    PlayBack::RecDescription d;
    std::string log;
    EXPECT_EQ(read(d, log), NotAvailable);
    EXPECT_NE(log.find("RecInfo.json is not exist\n"), std::string::npos);
}

// A description nested far deeper than any real one (a crafted file) is
// refused as malformed before the recursive parser could overflow the
// stack; one nested to the deepest level allowed is parsed as ever.
TEST_F(RecInfoReader, DeeplyNestedFilesAreRefusedWithoutParsing) {
    // The valid text is kept here, before the deep file overwrites it, for the second half of the
    // test.
    std::string text = test::readFile(file());
    const std::size_t deep = 300000;
    // 300000 nested arrays, far past the limit, must be refused without the parser recursing into
    // them.
    writeText(std::string(deep, '[') + std::string(deep, ']'));
    PlayBack::RecDescription d;
    std::string log;
    EXPECT_EQ(read(d, log), NotAvailable);
    EXPECT_NE(log.find("RecInfo.json is not exist\n"), std::string::npos);

    // The valid description with an extra member nested to the limit
    // (its own object is level 1) still reads.
    const std::size_t limit = common::kJsonMaxDepth;
    // The root object counts as level 1, so limit - 1 brackets put the innermost array exactly at
    // the limit; the trailing comma keeps the member valid before the writer's first key.
    const std::string extra =
        "\"Extra\": " + std::string(limit - 1, '[') + std::string(limit - 1, ']') + ",\n";
    text.insert(text.find('{') + 1, extra);
    writeText(text);
    // d is reused from the refused read; a Success here shows the reader fills it again.
    EXPECT_EQ(read(d, log), Success) << log;
    // One more opener before the first '[' of Extra and one more closer before its first ']' keep
    // the brackets balanced and raise the depth to limit + 1, which must be refused.
    text.insert(text.find('[', text.find("Extra")), "[");
    text.insert(text.find(']', text.find("Extra")), "]");
    writeText(text);
    EXPECT_EQ(read(d, log), NotAvailable);
}

// The scanner counts brackets outside strings only.
TEST(JsonDepth, CountsNestingOutsideStrings) {
    using common::jsonDepthWithin;
    struct Case {
        const char* text;
        std::size_t max;
        bool within;
    };
    // Depth counts open brackets of either kind; closers never take the count below zero, so in
    // "]]]][[" the two openers reach only 2.
    const Case cases[] = {
        {"{}", 1, true},
        {"{\"a\": [1, {\"b\": 2}]}", 3, true},
        {"{\"a\": [1, {\"b\": 2}]}", 2, false},
        {"[[[]]]", 3, true},  // exactly at the limit
        {"[[[[]]]]", 3, false},  // one over
        {"[][][][]", 1, true},  // siblings do not add up
        {"{\"k\": \"[[[[{{{{\"}", 1, true},  // brackets in a string
        {"{\"k\": \"\\\"[[[[\"}", 1, true},  // an escaped quote does not end the string
        {"{\"k\": \"\\\\\", \"v\": [[1]]}", 2, false},  // an escaped backslash does
        {"]]]][[", 2, true},  // stray closers do not go below zero
        {"]]]][[[", 2, false},
        {"", 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jsonDepthWithin(c.text, c.max), c.within) << c.text << " within " << c.max;
    }
    // Called without a limit, the check accepts 64 nested levels and refuses 65, even when the
    // text never closes them.
    EXPECT_TRUE(jsonDepthWithin(std::string(64, '[') + std::string(64, ']')));
    EXPECT_FALSE(jsonDepthWithin(std::string(65, '{')));
}

// Image files that hold no whole frame record are not counted.
TEST(RecordingImageFiles, TruncatedFilesAreRefusedAtSelection) {
    test::TempDir tmp;
    const auto param = test::recInfo(tmp.path(), 4, 2, 16, 2);
    ASSERT_EQ(writeRecInfo(param, tmp.path() / "RecInfo.json"), Success);
    // s is the size of one whole frame record for these formats; each case sizes its files in
    // multiples of s.
    const std::uint64_t s = recfmt::frameRecordSize(param.formats);
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint64_t>> files;  // index, bytes
        Result result;
        std::uint32_t total;
    };
    // Only whole records from consecutive files starting at index 0 are counted: a missing or
    // short file 0 refuses the target, a short file 1 stops the total at file 0's two records, and
    // a trailing partial record adds nothing.
    const Case cases[] = {
        {"no file", {}, NotAvailable, 0},
        {"first file one byte short", {{0, s - 1}}, NotAvailable, 0},
        {"only the second file", {{1, 2 * s}}, NotAvailable, 0},
        {"second file one byte short", {{0, 2 * s}, {1, s - 1}}, Success, 2},
        {"whole recording plus a partial record", {{0, 2 * s}, {1, 2 * s + 5}}, Success, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both image files are removed first so that each case sees only the files it lists.
        for (std::uint32_t k = 0; k < 2; ++k) {
            fs::remove(tmp.path() / recfmt::imgFileName(k));
        }
        for (const auto& [index, bytes] : c.files) {
            // The contents are zeros; only the file sizes count when the target is selected.
            std::ofstream(tmp.path() / recfmt::imgFileName(index)) << std::string(bytes, '\0');
        }
        // A new device per case, so nothing is carried over from an earlier target.
        PlayBack::PlayBack dev(PlayBack::ConfigParam{});
        ASSERT_EQ(dev.openDevice(0), Success);
        test::LogCapture log;
        const fs::path target = tmp.path();
        EXPECT_EQ(dev.setProperty(CMD_PLAY_TARGET, Opened, &target), c.result);
        if (c.result != Success) {
            // A refused target is logged with the image file name pattern.
            EXPECT_NE(log.text().find("RecImage_.raw is not exist\n"), std::string::npos);
        }
        PlayBack::PlayTime t;
        // The play time can still be read after a refused target, and it then reports a total of
        // 0.
        ASSERT_EQ(dev.getProperty(CMD_PLAY_TIME, Opened, &t), Success);
        EXPECT_EQ(t.total, c.total);
    }
}

}  // namespace
}  // namespace qor
