// The real HALDEN_ToF_Viewer in a virtual X server, used as a person who
// knows other depth-camera viewers would: a recording's path typed into the
// playback "Directory" field and Enter; Space pauses and Right steps one
// frame (the frame counter moves by one); F12 writes the depth, IR and
// window pictures as PNG files whose pixels show the colour table's
// colours; a recording dropped onto the window plays (the drop handed to
// the window's drop callback by the test build, as GLFW hands a drag and
// drop from the desktop).
#include "flat_recording.h"
#include "png_read.h"
#include "viewer_screen.h"

#include "../persist/temp_dir.h"

#include "persist/viewer_config.h"
#include "render/color_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <thread>

namespace qor::viewer::test {
namespace {

using namespace std::chrono_literals;

// The number of the frame a counter "frame N / M" shows; -1 for another text.
long frameNumber(const std::string& counter) {
    unsigned long n = 0;
    unsigned long total = 0;
    return std::sscanf(counter.c_str(), "frame %lu / %lu", &n, &total) == 2 ? static_cast<long>(n) : -1;
}

// A pixel read back from a PNG (bytes R, G, B, A in memory) as the screen
// gives one: 0xRRGGBB.
std::uint32_t asScreen(std::uint32_t word) {
    return (word & 0xFF) << 16 | (word & 0xFF00) | (word >> 16 & 0xFF);
}

// The PNG in `dir` whose name ends with `suffix` (empty when none).
std::filesystem::path pictureEndingWith(const std::filesystem::path& dir, const std::string& suffix) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().filename().string().ends_with(suffix)) {
            return e.path();
        }
    }
    return {};
}

TEST(ShortcutsGui, TypedPathSpaceRightF12AndADrop) {
    TempDir temp;
    // Three recordings of left and right flat depths, 10 s at 30 fps: the
    // configured one, the one typed, the one dropped.
    std::filesystem::path configured;
    std::filesystem::path typed;
    std::filesystem::path dropped;
    for (auto [name, path] : {std::pair{"configured", &configured}, {"typed", &typed}, {"dropped", &dropped}}) {
        FlatRecording content;
        content.frames = 300;
        std::filesystem::create_directory(temp / name);
        ASSERT_EQ(writeFlatRecording(content, temp / name, *path), Success);
    }
    ColorTable table;
    table.setRange({100, 7500});
    const std::uint32_t nearColour = table.lookup(1000);
    const std::uint32_t farColour = table.lookup(3000);

    std::filesystem::create_directory(temp / "pictures");
    ViewerConfig config;
    config.play_target = configured;
    config.snapshot_target = temp / "pictures";
    ASSERT_EQ(saveViewerConfig(config, temp / "ViewerConfig.json"), kConfigOk);

    XSession x(1700, 700);
    ASSERT_TRUE(x.ok());
    auto viewer = startViewer(x, temp.path(), {});
    Widgets w(temp.path());
    const auto shows = [&w](const char* path, const std::string& value) {
        return [&w, path, value] { return w.value(path) == value; };
    };
    const auto status = [&](const char* text) { return shows("Status/Device Status", text); };
    const char* kDirectory = "Device Control/Target Path/Playback Directory";
    const char* kFrame = "Device Control/Control/Frame";

    ASSERT_TRUE(waitFor(status("Closed"), 60s));
    ASSERT_TRUE(clickNamed(x, w, "Target Device/Target Device", [&] {
        return w.usable("Target Device/Target Device/PlayBack");
    }));
    ASSERT_TRUE(clickNamed(x, w, "Target Device/Target Device/PlayBack", status("Stopped")));
    ASSERT_TRUE(waitFor(shows(kDirectory, configured.string()), 60s));

    // The path typed over the whole field, then Enter: that recording.
    ASSERT_TRUE(clickNamed(x, w, kDirectory));
    ASSERT_TRUE(x.key("ctrl+a") && x.type(typed.string()) && x.key("Return"));
    EXPECT_TRUE(waitFor(shows(kDirectory, typed.string()), 60s)) << w.value(kDirectory);

    ASSERT_TRUE(clickNamed(x, w, "Device Control/Control/Start Capture", status("Streaming")));
    ASSERT_TRUE(waitFor([&] { return frameNumber(w.value(kFrame)) > 0; }, 60s)) << w.value(kFrame);

    // Space pauses; once no frame is on its way any more, Right shows the
    // next one.
    ASSERT_TRUE(x.key("space"));
    ASSERT_TRUE(waitFor(status("Pause"), 60s)) << w.value("Status/Device Status");
    long paused = -1;
    ASSERT_TRUE(waitFor(
        [&] {
            const long before = frameNumber(w.value(kFrame));
            std::this_thread::sleep_for(300ms);
            paused = frameNumber(w.value(kFrame));
            return paused > 0 && paused == before;
        },
        60s));
    ASSERT_TRUE(x.key("Right"));
    EXPECT_TRUE(waitFor([&] { return frameNumber(w.value(kFrame)) == paused + 1; }, 60s))
        << "from " << paused << " to " << w.value(kFrame);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(frameNumber(w.value(kFrame)), paused + 1) << "one frame per key press";
    EXPECT_EQ(w.value("Status/Device Status"), "Pause");

    // F12: the pictures in the snapshot directory, with a notice.
    ASSERT_TRUE(x.key("F12"));
    ASSERT_TRUE(waitFor(shows("Attention/Message", "Saving picture is finished"), 60s))
        << w.value("Attention/Message");
    const std::filesystem::path depthPng = pictureEndingWith(temp / "pictures", "_Depth.png");
    const std::filesystem::path irPng = pictureEndingWith(temp / "pictures", "_IR.png");
    const std::filesystem::path windowPng = pictureEndingWith(temp / "pictures", "_Window.png");
    ASSERT_FALSE(depthPng.empty());
    ASSERT_FALSE(irPng.empty());
    ASSERT_FALSE(windowPng.empty());
    // The depth picture as shown: 320 x 240, near on the left, far on the right.
    const ReadBack depth = readPng(depthPng);
    ASSERT_EQ(depth.width, 320);
    ASSERT_EQ(depth.height, 240);
    EXPECT_TRUE(near(asScreen(depth.at(80, 120)), nearColour)) << std::hex << depth.at(80, 120);
    EXPECT_TRUE(near(asScreen(depth.at(240, 120)), farColour)) << std::hex << depth.at(240, 120);
    const ReadBack ir = readPng(irPng);
    EXPECT_EQ(ir.width, 320);
    // The window: the whole main window, its depth image in the table's colours.
    const ReadBack win = readPng(windowPng);
    ASSERT_EQ(win.width, 1612);
    ASSERT_EQ(win.height, 600);
    long nearPixels = 0;
    long farPixels = 0;
    for (int y = kImageWindow0.y0; y < kImageWindow0.y1; ++y) {
        for (int px = kImageWindow0.x0; px < kImageWindow0.x1; ++px) {
            const std::uint32_t screen = asScreen(win.at(px, y));
            nearPixels += near(screen, nearColour) ? 1 : 0;
            farPixels += near(screen, farColour) ? 1 : 0;
        }
    }
    EXPECT_GT(nearPixels, 20000);
    EXPECT_GT(farPixels, 15000);
    ASSERT_TRUE(clickNamed(x, w, "Attention/Close", [&] { return w.read() && w.find("Attention/Close") == nullptr; }));

    // A file of another recording dropped onto the window: it plays.
    {
        std::ofstream out(temp / "drop.part");
        out << (dropped / "RecInfo.json").string() << '\n';
    }
    std::filesystem::rename(temp / "drop.part", temp / "drop.txt");
    EXPECT_TRUE(waitFor(shows(kDirectory, dropped.string()), 60s)) << w.value(kDirectory);
    EXPECT_TRUE(waitFor(status("Streaming"), 60s)) << w.value("Status/Device Status");

    ASSERT_TRUE(x.closeWindow(x.findWindow("HALDEN ToF Viewer")));
    EXPECT_EQ(viewer->wait(60s), 0);
    EXPECT_EQ(unexpectedLines(readAll(temp / "stderr.txt")), std::vector<std::string>{});
}

}  // namespace
}  // namespace qor::viewer::test
