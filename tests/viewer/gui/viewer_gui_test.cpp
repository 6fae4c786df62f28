// The real HALDEN_ToF_Viewer in a virtual X server (Mesa's software
// OpenGL): it plays a recording of known flat depths, the screen shows the
// colours the colour table gives those depths, the status window reads
// "Streaming", and closing the window ends the program cleanly with its
// configuration saved.
#include "flat_recording.h"
#include "x_session.h"

#include "../persist/temp_dir.h"

#include "persist/viewer_config.h"
#include "render/color_table.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace qor::viewer::test {
namespace {

using namespace std::chrono_literals;

// The main window is 1612 x 600 at (0, 0); image window 0 spans x 300-955,
// y 0-515, the status window starts at (300, 516) (Default size).
constexpr int kImageX0 = 300;
constexpr int kImageX1 = 956;
constexpr int kImageY1 = 516;

bool near(std::uint32_t rgb, std::uint32_t rgba) {
    const int dr = static_cast<int>((rgb >> 16) & 0xFF) - static_cast<int>(rgba & 0xFF);
    const int dg = static_cast<int>((rgb >> 8) & 0xFF) - static_cast<int>((rgba >> 8) & 0xFF);
    const int db = static_cast<int>(rgb & 0xFF) - static_cast<int>((rgba >> 16) & 0xFF);
    return std::abs(dr) <= 2 && std::abs(dg) <= 2 && std::abs(db) <= 2;
}

struct ColourArea {
    long count = 0;
    double meanX = 0;
};

// Pixels of image window 0 that show `rgba` (a colour table entry).
ColourArea area(const Screenshot& shot, std::uint32_t rgba) {
    ColourArea a;
    double sumX = 0;
    for (int y = 0; y < kImageY1; ++y) {
        for (int x = kImageX0; x < kImageX1; ++x) {
            if (near(shot.at(x, y), rgba)) {
                ++a.count;
                sumX += x;
            }
        }
    }
    a.meanX = a.count > 0 ? sumX / static_cast<double>(a.count) : 0;
    return a;
}

// Width in pixels of the text drawn as the "Device Status" value: the
// status window's first row, the value starting 150 pixels into the window.
// The default font is 7 pixels per character, so "Streaming" (9 characters)
// is the only status text 57-63 pixels wide.
int deviceStatusTextWidth(const Screenshot& shot) {
    int last = -1;
    for (int y = 516 + 4; y < 516 + 8 + 16; ++y) {
        for (int x = 450; x < 450 + 140; ++x) {
            const std::uint32_t p = shot.at(x, y);
            const int level = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
            if (level > 128) {
                last = std::max(last, x);
            }
        }
    }
    return last < 0 ? 0 : last - 450 + 1;
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Report lines that a machine without a camera always produces.
bool expectedLine(const std::string& line) {
    return line.find("] device is not found") != std::string::npos ||
           line.find("] Camera::getDeviceList : ") != std::string::npos;
}

std::vector<std::string> unexpectedLines(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && !expectedLine(line)) {
            out.push_back(line);
        }
    }
    return out;
}

class ViewerGui : public ::testing::Test {
protected:
    void SetUp() override {
        FlatRecording spec;
        spec.frames = 300;  // 10 s at 30 fps: plays for the whole test
        spec.leftDepth = 1000;
        spec.rightDepth = 3000;
        ASSERT_EQ(writeFlatRecording(spec, temp.path(), recording), Success);
        // The colours the depth window must show: the table over the mode's range.
        ColorTable table;
        table.setRange({100, 7500});
        nearColour = table.lookup(1000);
        farColour = table.lookup(3000);
    }

    std::unique_ptr<Child> startViewer(XSession& x, const std::vector<std::string>& args) {
        std::vector<std::string> argv{VIEWER_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        // Mesa and the X libraries keep allocations until exit by design.
        std::vector<std::string> env{"DISPLAY=" + x.name(), "LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS};
        if (std::string(VIEWER_PRELOAD).size() > 0) {
            env.push_back("LD_PRELOAD=" VIEWER_PRELOAD);
        }
        return std::make_unique<Child>(argv, temp.path(), env, temp / "stderr.txt");
    }

    // Waits until both depths show in their colours, near left of far,
    // and the status reads "Streaming".
    void expectPlaying(XSession& x) {
        Screenshot shot;
        ColourArea nearArea;
        ColourArea farArea;
        int statusWidth = 0;
        const bool seen = waitFor(
            [&] {
                shot = x.screenshot();
                nearArea = area(shot, nearColour);
                farArea = area(shot, farColour);
                statusWidth = deviceStatusTextWidth(shot);
                // Each half of the 320 x 240 image, less the borders the
                // distortion correction leaves without depth.
                return nearArea.count > 20000 && farArea.count > 20000 && statusWidth > 56 && statusWidth <= 63;
            },
            60s);
        EXPECT_TRUE(seen) << "near " << nearArea.count << " far " << farArea.count << " status width "
                          << statusWidth;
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
    // The status window reads "Closed" (6 characters) once the window is drawn.
    auto statusWidth = [&] { return deviceStatusTextWidth(x.screenshot()); };
    ASSERT_TRUE(waitFor([&] { return statusWidth() > 35 && statusWidth() <= 42; }, 60s));
    // Control window (Default size): the combo at y 31-49, its list below
    // ("Please select target", then "PlayBack"), "Start Capture" under the
    // opened "Device Control" header at y 100-118. A slow machine may miss a
    // click between two frames: each step is checked and tried again.
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        ASSERT_TRUE(x.click(150, 40));
        ASSERT_TRUE(x.click(60, 75));
        // "Stopped": 7 characters.
        opened = waitFor([&] { return statusWidth() > 42 && statusWidth() <= 49; }, 10s);
    }
    ASSERT_TRUE(opened);
    ASSERT_TRUE(x.click(60, 109));
    if (!waitFor([&] { return statusWidth() > 56; }, 10s)) {
        ASSERT_TRUE(x.click(60, 109));
    }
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
