// The sorrel tool as a user runs it: exit statuses, one-line errors, and
// sample -> info -> play on a real recording.
#include "rec_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace qor {
namespace {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

class SorrelCli : public ::testing::Test {
protected:
    // Runs the tool through the shell with args appended verbatim, so they are split on spaces and
    // an empty string runs it with no arguments. popen reads only standard output, so standard
    // error goes to a file in the fixture's temporary directory; it is overwritten on each run and
    // read only after pclose, once the tool has exited.
    CliRun run(const std::string& args) {
        const std::string errFile = (tmp.path() / "stderr.txt").string();
        const std::string line = std::string(SORREL_CLI) + " " + args + " 2>" + errFile;
        CliRun r;
        FILE* p = popen(line.c_str(), "r");
        // EXPECT rather than ASSERT because gtest's fatal assertions may only be used in functions
        // returning void.
        EXPECT_NE(p, nullptr);
        char buf[4096];
        std::size_t n = 0;
        // Reads until fread returns 0, when the tool has closed its output, so nothing is lost
        // before pclose waits for it.
        while ((n = fread(buf, 1, sizeof(buf), p)) > 0) {
            r.out.append(buf, n);
        }
        const int st = pclose(p);
        // A tool killed by a signal yields -1, which no case expects, so it always fails the
        // status check.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        r.err = test::readFile(errFile);
        return r;
    }
    // The last line of standard error, which is the tool's own message.
    static std::string lastLine(const std::string& text) {
        // Trailing newlines are dropped first, so "warn\nsorrel: bad\n\n" becomes "warn\nsorrel:
        // bad" and the last newline, at 4, gives "sorrel: bad"; text with no newline is returned
        // whole, empty text stays empty.
        std::string t = text;
        while (!t.empty() && t.back() == '\n') {
            t.pop_back();
        }
        return t.substr(t.rfind('\n') == std::string::npos ? 0 : t.rfind('\n') + 1);
    }

    test::TempDir tmp;
};

TEST_F(SorrelCli, HelpAndUsageErrors) {
    struct Case {
        const char* args;
        int status;
        const char* text;  // in stdout for status 0, in the last stderr line otherwise
    };
    // In this table, 2 goes with command lines the tool rejects and 1 with paths that do not exist
    // or are not recordings; the empty text of the no-argument case matches anything, so only its
    // status and empty stdout are checked.
    const Case cases[] = {
        {"--help", 0, "play "},
        {"", 2, ""},
        {"bogus", 2, "sorrel: unknown command 'bogus' (see 'sorrel --help')"},
        {"sample --help", 0, "usage: sorrel sample DIR"},
        {"info -h", 0, "usage: sorrel info REC"},
        {"play --help", 0, "usage: sorrel play REC"},
        {"sample", 2, "sorrel sample: missing DIR (see 'sorrel sample --help')"},
        {"sample a b", 2, "sorrel sample: too many arguments"},
        {"sample . --frames 0", 2, "--frames must be a whole number"},
        {"sample . --frames", 2, "option '--frames' needs a value"},
        {"sample . --fps 120.5", 2, "--fps must be a rate"},
        {"sample . --fps 29.975", 2, "--fps must be a rate"},
        {"sample . --color", 2, "unknown option '--color'"},
        {"sample /nonexistent/dir", 1, "sorrel sample: /nonexistent/dir is not an existing directory"},
        {"info", 2, "sorrel info: missing REC"},
        {"info /", 1, "sorrel info: / is not a readable recording"},
        {"play /nonexistent", 1, "sorrel play: /nonexistent is not a directory"},
        {"play . --speed 4", 2, "--speed must be a whole number from -3 to 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
        } else {
            // Only the last line is searched, so anything the tool prints before its own message
            // cannot make a case pass.
            EXPECT_NE(lastLine(r.err).find(c.text), std::string::npos) << r.err;
            // A failing run must print nothing to standard output.
            EXPECT_EQ(r.out, "");
        }
    }
}

TEST_F(SorrelCli, SampleInfoPlay) {
    // This run's values reappear below: 4 frames with --packing 3 are expected in 2 image files,
    // and info --json reports 12000 for the 120 fps given here.
    CliRun r = run("sample " + tmp.path().string() + " --frames 4 --fps 120 --packing 3");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    // sample must print exactly the recording path and one newline; the path is cut at the first
    // newline and the next check rejects anything after it.
    const std::string rec = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(r.out, rec + "\n") << "only the path";
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(rec) / "RecInfo.json"));

    r = run("info " + rec);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Frames     4 in 2 image files, 0.03 s"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Mode       1 \"Synthetic scene\", output DepthIrRaw"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("RAW G4  640 x 480"), std::string::npos) << r.out;

    r = run("info --json " + rec);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.front(), '{');
    EXPECT_NE(r.out.find("\"frames\": 4,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"fps\": 12000"), std::string::npos) << r.out;

    // A plain play must deliver all 4 frames and mark none in frm_err.
    r = run("play " + rec);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("End of data: 4 frames in"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0 marked in frm_err, 4 frames in the recording"), std::string::npos) << r.out;

    r = run("play " + rec + " --seek 2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("End of data: 3 frames"), std::string::npos) << "frame 0, then 2 and 3: " << r.out;
    EXPECT_NE(r.out.find("1 marked in frm_err"), std::string::npos) << r.out;

    // 4 equals the frame count, so the largest seek accepted is 3; this refusal is a usage error
    // (2), while an unavailable speed step below is status 1.
    r = run("play " + rec + " --seek 4");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(lastLine(r.err).find("--seek must be below the frame count (4)"), std::string::npos) << r.err;

    r = run("play " + rec + " --speed 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(lastLine(r.err).find("speed step 1 is not available"), std::string::npos) << r.err;
}

TEST_F(SorrelCli, EmulatedCameraIsListedAndRecorded) {
    CliRun r = run("devices --emulated-camera");
    ASSERT_EQ(r.status, 0) << r.err;
    // The listing is compared whole, so column padding and the trailing newline are part of the
    // check.
    EXPECT_EQ(r.out,
              "ID  MODEL           USB PATH  SERIAL        FIRMWARE\n"
              "0   R42K            -         -             3.1.7\n");

    // Mode 2 runs at 60.00 fps: one second is 60 frames.
    r = run("record " + tmp.path().string() + " --seconds 1 --mode 2 --emulated-camera");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Complete: 60 of 60 frames"), std::string::npos) << r.out;
    // The last stdout line of record is the new recording's path, read back with info.
    const std::string rec = lastLine(r.out);
    r = run("info " + rec);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Frames     60 in 2 image files"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Mode       2 \"QVGA 60fps binned\""), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qor
