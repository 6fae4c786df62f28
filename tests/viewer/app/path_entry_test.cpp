// Paths given to the viewer by hand: typed or pasted into a directory field,
// shown shortened within a field, and dropped onto the window.
#include "app/dropped_paths.h"
#include "app/path_entry.h"

#include "../persist/temp_dir.h"

#include <gtest/gtest.h>

namespace qor::viewer::test {
namespace {

namespace fs = std::filesystem;

// Fixture tree: "my rec" is a plain directory with a space in its name, the Rec_ folder counts as
// a recording because it holds RecInfo.json, and file.txt is a regular file for the "not a
// directory" refusal.
class TypedPaths : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp / "my rec");
        fs::create_directories(temp / "Rec_20240101_120000");
        writeText(temp / "Rec_20240101_120000" / "RecInfo.json", "{}");
        writeText(temp / "file.txt", "x");
    }
    TempDir temp;
};

// Each spelling must reduce to the same directory: whitespace, trailing slash and CR LF trimmed,
// one pair of quotes dropped, a file URL decoded (%20 for the space) with an empty or localhost
// host, dot and dot-dot segments folded, and a relative name joined to base.
TEST_F(TypedPaths, PastedFormsOfOneDirectoryAreAccepted) {
    const fs::path dir = temp / "my rec";
    const std::string s = dir.string();
    const struct {
        std::string typed;
        fs::path base;
    } cases[] = {
        {s, {}},
        {"  " + s + "/ \r\n", {}},
        {"'" + s + "'", {}},
        {"\"" + s + "\"", {}},
        {"file://" + temp.path().string() + "/my%20rec", {}},
        {"file://localhost" + s, {}},
        {s + "/../my rec/.", {}},
        {"my rec", temp.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Record and Snapshot both take any existing directory, so each spelling is checked in
        // both fields.
        for (const PathField field : {PathField::Record, PathField::Snapshot}) {
            const PathEntry e = enterDirectory(field, c.typed, c.base);
            EXPECT_TRUE(e.accepted()) << e.refusal;
            EXPECT_EQ(e.path, dir);
            // The accepted text is the plain string form of the path, so none of the pasted
            // decoration is left in it.
            EXPECT_EQ(e.text, s);
        }
    }
}

TEST_F(TypedPaths, RefusalsSayWhy) {
    // One byte over kMaxPathText: the slash plus kMaxPathText letters.
    const std::string longPath = "/" + std::string(kMaxPathText, 'a');
    // A file URL with a host other than localhost is not read as a local path, so it is refused as
    // missing rather than accepted.
    const struct {
        PathField field;
        std::string typed;
        const char* why;
    } cases[] = {
        {PathField::Record, "", "no path given"},
        {PathField::Snapshot, " \t\n", "no path given"},
        {PathField::Record, (temp / "missing").string(), "does not exist"},
        {PathField::Snapshot, (temp / "file.txt").string(), "not a directory"},
        {PathField::Record, longPath, "path is longer than 510 bytes"},
        {PathField::Record, "file://elsewhere" + temp.path().string(), "does not exist"},
        {PathField::Playback, (temp / "my rec").string(), "no RecInfo.json"},
        {PathField::Playback, (temp / "missing").string(), "does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const PathEntry e = enterDirectory(c.field, c.typed, temp.path());
        EXPECT_EQ(e.refusal, c.why);
        // A refusal leaves path and text empty, so nothing half-normalised can be used.
        EXPECT_TRUE(e.path.empty());
        EXPECT_TRUE(e.text.empty());
    }
    // The playback field takes a recording; the others any directory.
    const PathEntry rec = enterDirectory(PathField::Playback, (temp / "Rec_20240101_120000/").string());
    // No base is given here; the absolute path with a trailing slash is accepted and stored
    // without the slash.
    EXPECT_TRUE(rec.accepted()) << rec.refusal;
    EXPECT_EQ(rec.path, temp / "Rec_20240101_120000");
}

// Every byte 7 pixels wide, as a fixed-width font.
float sevenPerByte(std::string_view s) { return 7.0f * static_cast<float>(s.size()); }

// At 7 per byte a width of 7*n holds n bytes. For 24: "..." plus "/Rec_20240101_120000" is 23
// bytes, and adding "/records" would make 31, so the tail stops at the last name. For 10: "..."
// plus "_120000".
TEST(PathTail, LongPathsShowTheirEndWithinTheWidth) {
    const std::string path = "/home/user/records/Rec_20240101_120000";
    EXPECT_EQ(pathTailForWidth(path, 7.0f * path.size(), sevenPerByte), path) << "fits";
    // Room for "..." and 21 more bytes: whole names only.
    EXPECT_EQ(pathTailForWidth(path, 7.0f * 24, sevenPerByte), ".../Rec_20240101_120000");
    // Less room than the last name: its end.
    EXPECT_EQ(pathTailForWidth(path, 7.0f * 10, sevenPerByte), "..._120000");
    // With room for two bytes the result is still "...", so the ellipsis is returned even when it
    // is wider than the limit.
    EXPECT_EQ(pathTailForWidth(path, 7.0f * 2, sevenPerByte), "...");
    // Two-byte characters are never cut: room for 3 bytes holds one.
    EXPECT_EQ(pathTailForWidth("/x/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 7.0f * 6, sevenPerByte), "...\xC3\xA9");
}

TEST_F(TypedPaths, DroppedRecordingsAndFilesInsideThem) {
    const fs::path rec = temp / "Rec_20240101_120000";
    writeText(rec / "RecImage_00000000.raw", "");
    const std::string plainFile = (temp / "file.txt").string();
    // The first dropped path that resolves to a recording wins: a file inside one resolves to its
    // folder, and a plain file or a refused path before it is passed over. When none resolves, the
    // refusal is about the first path, and for a file it names the file's folder.
    const struct {
        std::vector<std::string> dropped;
        fs::path recording;
        std::string refusal;
    } cases[] = {
        {{rec.string()}, rec, ""},
        {{(rec / "RecInfo.json").string()}, rec, ""},
        {{(rec / "RecImage_00000000.raw").string(), rec.string()}, rec, ""},
        {{plainFile, rec.string()}, rec, ""},
        {{}, {}, "nothing was dropped"},
        {{(temp / "my rec").string()}, {}, "no RecInfo.json"},
        {{(temp / "missing").string()}, {}, "does not exist"},
        {{plainFile, (temp / "my rec").string()}, {},
         "its folder " + temp.path().string() + ": no RecInfo.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped.empty() ? "nothing" : c.dropped.front());
        const DroppedRecording d = resolveDroppedPaths(c.dropped);
        EXPECT_EQ(d.recording, c.recording);
        if (c.recording.empty()) {
            // The refusal names the first path and why it is none.
            EXPECT_NE(d.refusal.find(c.refusal), std::string::npos) << d.refusal;
            if (!c.dropped.empty()) {
                // rfind at position 0 is a prefix test: the refusal starts with the first dropped
                // path.
                EXPECT_EQ(d.refusal.rfind(c.dropped.front(), 0), 0u) << d.refusal;
            }
        } else {
            EXPECT_TRUE(d.accepted()) << d.refusal;
        }
    }
}

}  // namespace
}  // namespace qor::viewer::test
