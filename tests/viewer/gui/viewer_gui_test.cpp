// The real HALDEN_ToF_Viewer in a virtual X server (Mesa's software
// OpenGL): it plays a recording of known flat depths, the screen shows the
// colours the colour table gives those depths, the status window reads
// "Streaming", and closing the window ends the program cleanly with its
// configuration saved.
#include "flat_recording.h"
#include "viewer_screen.h"

#include "../persist/temp_dir.h"

#include "persist/viewer_config.h"
#include "render/color_table.h"

#include <gtest/gtest.h>

#include <csignal>

namespace qor::viewer::test {
namespace {

using namespace std::chrono_literals;

class ViewerGui : public ::testing::Test {
protected:
    void SetUp() override {
        FlatRecording content;
        content.frames = 300;  // 10 s at 30 fps: plays for the whole test
        content.leftDepth = 1000;
        content.rightDepth = 3000;
        ASSERT_EQ(writeFlatRecording(content, temp.path(), recording), Success);
        // The colours the depth window must show: the table over the mode's range.
        ColorTable table;
        table.setRange({100, 7500});
        nearColour = table.lookup(1000);
        farColour = table.lookup(3000);
    }

    std::unique_ptr<Child> startViewer(XSession& x, const std::vector<std::string>& args) {
        return test::startViewer(x, temp.path(), args);
    }

    // Waits until both depths show in their colours, near left of far,
    // and the status reads "Streaming".
    void expectPlaying(XSession& x) {
        Widgets widgets(temp.path());
        Screenshot shot;
        ColourArea nearArea;
        ColourArea farArea;
        std::string status;
        const bool seen = waitFor(
            [&] {
                shot = x.screenshot();
                nearArea = area(shot, nearColour, kImageWindow0);
                farArea = area(shot, farColour, kImageWindow0);
                status = widgets.value("Status/Device Status");
                // Each half of the 320 x 240 image, less the borders the
                // distortion correction leaves without depth.
                return nearArea.count > 20000 && farArea.count > 20000 && status == "Streaming";
            },
            60s);
        EXPECT_TRUE(seen) << "near " << nearArea.count << " far " << farArea.count << " status " << status;
        EXPECT_LT(nearArea.meanX, farArea.meanX);
    }

    void closeAndCheck(XSession& x, Child& viewer) {
        const unsigned long win = x.findWindow("HALDEN ToF Viewer");
        ASSERT_NE(win, 0u);
        ASSERT_TRUE(x.closeWindow(win));
        EXPECT_EQ(viewer.wait(60s), 0);
        EXPECT_EQ(unexpectedLines(readAll(temp / "stderr.txt")), std::vector<std::string>{});
        ViewerConfig saved;
        ASSERT_EQ(loadViewerConfig(ViewerConfig{}, saved, temp / "ViewerConfig.json"), kConfigOk);
        EXPECT_EQ(saved.play_target, recording);
    }

    TempDir temp;
    std::filesystem::path recording;
    std::uint32_t nearColour = 0;
    std::uint32_t farColour = 0;
};

TEST_F(ViewerGui, RecordingOnTheCommandLinePlays) {
    XSession x(1700, 700);
    ASSERT_TRUE(x.ok());
    // A configuration from an earlier run, so that no notice covers the images.
    ASSERT_EQ(saveViewerConfig(ViewerConfig{}, temp / "ViewerConfig.json"), kConfigOk);
    auto viewer = startViewer(x, {recording.string()});
    expectPlaying(x);
    closeAndCheck(x, *viewer);
}

TEST_F(ViewerGui, TargetComboAndStartButton) {
    XSession x(1700, 700);
    ASSERT_TRUE(x.ok());
    ViewerConfig config;
    config.play_target = recording;
    ASSERT_EQ(saveViewerConfig(config, temp / "ViewerConfig.json"), kConfigOk);
    auto viewer = startViewer(x, {});
    Widgets w(temp.path());
    const auto status = [&](const char* text) {
        return [&w, text] { return w.value("Status/Device Status") == text; };
    };
    // The status window reads "Closed" once the window is drawn.
    ASSERT_TRUE(waitFor(status("Closed"), 60s));
    // The combo lists "Please select target", then "PlayBack"; "Start
    // Capture" is in the "Control" node of the playback section.
    ASSERT_TRUE(clickNamed(x, w, "Target Device/Target Device", [&] {
        return w.usable("Target Device/Target Device/PlayBack");
    }));
    ASSERT_TRUE(clickNamed(x, w, "Target Device/Target Device/PlayBack", status("Stopped")));
    ASSERT_TRUE(clickNamed(x, w, "Device Control/Control/Start Capture", status("Streaming")));
    expectPlaying(x);
    closeAndCheck(x, *viewer);
}

TEST_F(ViewerGui, TerminationSignalShutsDownAndExitsWithOne) {
    XSession x(1700, 700);
    ASSERT_TRUE(x.ok());
    ASSERT_EQ(saveViewerConfig(ViewerConfig{}, temp / "ViewerConfig.json"), kConfigOk);
    auto viewer = startViewer(x, {recording.string()});
    expectPlaying(x);
    viewer->signal(SIGTERM);
    EXPECT_EQ(viewer->wait(60s), 1);
    const std::vector<std::string> lines = unexpectedLines(readAll(temp / "stderr.txt"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("[ERR][killHandler:", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("] Abort(signal:15)"), std::string::npos) << lines[0];
    // Ended by a signal: the settings of the session are not saved.
    ViewerConfig saved;
    ASSERT_EQ(loadViewerConfig(ViewerConfig{}, saved, temp / "ViewerConfig.json"), kConfigOk);
    EXPECT_EQ(saved.play_target, std::filesystem::path{});
}

}  // namespace
}  // namespace qor::viewer::test
