// The real HALDEN_ToF_Viewer started with what a user's machine may hold:
// no display, odd files in the working directory, a recording path that is
// none, a configuration that cannot be saved. It opens its window whenever
// it can, says what is wrong, keeps the user's settings, and tells a
// failure by its exit status.
#include "flat_recording.h"
#include "viewer_screen.h"

#include "../persist/temp_dir.h"

#include "persist/viewer_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qor::viewer::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ViewerStartup, WithoutADisplayItSaysSoExitsNonZeroAndWritesNothing) {
    struct Case {
        const char* display;  // the change of the environment
        const char* message;
    };
    const Case cases[] = {
        {"DISPLAY",
         "] cannot open a window on display (DISPLAY is not set): X11: The DISPLAY environment variable is missing"},
        {"DISPLAY=:4242", "] cannot open a window on display :4242: X11: Failed to open display :4242"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        TempDir temp;
        auto viewer = startViewerOn(c.display, temp.path(), {});
        EXPECT_EQ(viewer->wait(60s), 1);
        const std::string log = readAll(temp / "stderr.txt");
        EXPECT_TRUE(contains(log, c.message)) << log;
        EXPECT_FALSE(fs::exists(temp / "ViewerConfig.json"));
        EXPECT_FALSE(fs::exists(temp / "imgui.ini"));
    }
}

// "Device Status" reads `text` in the viewer running in `cwd`; false at
// once when the viewer has ended.
bool statusReads(const fs::path& cwd, Child& viewer, const std::string& text) {
    Widgets widgets(cwd);
    bool ended = false;
    const bool seen = waitFor(
        [&] {
            ended = !viewer.running();
            return ended || widgets.value("Status/Device Status") == text;
        },
        60s);
    return seen && !ended;
}

// Once "Device Status" reads `status`, closes the main window as a window
// manager does: the exit status, or -2 when the status never showed and
// -3 when the window could not be closed.
int closeWhenShowing(XSession& x, const fs::path& cwd, Child& viewer, const std::string& status) {
    if (!statusReads(cwd, viewer, status)) {
        return -2;
    }
    const unsigned long win = x.findWindow("HALDEN ToF Viewer");
    if (win == 0 || !x.closeWindow(win)) {
        return -3;
    }
    return viewer.wait(60s);
}

TEST(ViewerStartup, EmptyFontAndBadRecordingPathLeaveTheWindowAndTheSavedRecording) {
    XSession x(1700, 700);
    ASSERT_TRUE(x.ok());
    TempDir temp;
    FlatRecording content;
    content.frames = 30;
    fs::path recording;
    ASSERT_EQ(writeFlatRecording(content, temp.path(), recording), Success);
    ViewerConfig config;
    config.play_target = recording;
    ASSERT_EQ(saveViewerConfig(config, temp / "ViewerConfig.json"), kConfigOk);
    test::writeText(temp / "ipag.ttf", "");

    auto viewer = startViewer(x, temp.path(), {"/nonexistent/dir"});
    // The playback device is open on the saved recording, stopped.
    ASSERT_EQ(closeWhenShowing(x, temp.path(), *viewer, "Stopped"), 0);
    const std::vector<std::string> lines = unexpectedLines(readAll(temp / "stderr.txt"));
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(contains(lines[0], "] ipag.ttf is not used : empty")) << lines[0];
    EXPECT_TRUE(contains(lines[1], "] Not exist record files in /nonexistent/dir : does not exist")) << lines[1];
    ViewerConfig saved;
    ASSERT_EQ(loadViewerConfig(ViewerConfig{}, saved, temp / "ViewerConfig.json"), kConfigOk);
    EXPECT_EQ(saved.play_target, recording);
}

TEST(ViewerStartup, SelfLinkedFontStillOpensAndASaveThatFailsAtExitIsTold) {
    XSession x(1700, 700);
    ASSERT_TRUE(x.ok());
    TempDir temp;
    fs::create_symlink("ipag.ttf", temp / "ipag.ttf");
    // The configuration is a link into a folder that is not there: nothing
    // to load (a first start), and nowhere to save.
    fs::create_symlink("gone/ViewerConfig.json", temp / "ViewerConfig.json");

    auto viewer = startViewer(x, temp.path(), {});
    ASSERT_EQ(closeWhenShowing(x, temp.path(), *viewer, "Closed"), 1);
    const std::vector<std::string> lines = unexpectedLines(readAll(temp / "stderr.txt"));
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(contains(lines[0], "] ipag.ttf is not used : cannot open ipag.ttf: Too many levels of symbolic links"))
        << lines[0];
    EXPECT_TRUE(contains(lines[1], "] Failed to save Viewer configuration : create a temporary file beside " +
                                       (temp / "gone" / "ViewerConfig.json").string() +
                                       ": No such file or directory (errno 2)"))
        << lines[1];
    EXPECT_TRUE(fs::is_symlink(temp / "ViewerConfig.json"));
}

}  // namespace
}  // namespace qor::viewer::test
