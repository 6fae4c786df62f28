// The main window's panels drawn by Dear ImGui without a window, driven by
// mouse clicks: the target combo, "Reload", "Start Capture", the notice's
// "Close", and the titles of the image windows.
#include "app_fixture.h"
#include "imgui_headless.h"

#include <imgui_internal.h>

namespace qor::viewer::test {
namespace {

class PanelsTest : public AppTest {
protected:
    void draw() { gui.frame([this] { app->drawWindows(); }); }
    void click(float x, float y) { gui.click(x, y, [this] { app->drawWindows(); }); }

    // Whether a window titled `title` was drawn in the last frame.
    static bool windowShown(const char* title) {
        ImGuiWindow* w = ImGui::FindWindowByName(title);
        return w != nullptr && w->Active;
    }

    ImGuiHeadless gui;
};

// Control window, Default size: the combo at y 31-49 with its list below,
// "Reload" / "Close Device" at y 54-72; "Start Capture" in the "Control"
// node of the opened "Device Control" header.
TEST_F(PanelsTest, ComboOpensPlaybackAndStartButtonStarts) {
    pipelines.setupCamera = [](ScriptedPipeline& p) { p.devices.clear(); };
    start();
    draw();
    click(150, 40);  // open the combo
    click(60, 75);   // its second line: "PlayBack"
    EXPECT_TRUE(app->device.opened);
    EXPECT_EQ(app->device.target, kPlaybackTarget);
    EXPECT_EQ(playback->count("wakeupPl 0"), 1);
    EXPECT_EQ(app->device.selection, 1);

    const ImGuiID captureButton = ImGuiHeadless::itemId("Control", {"Control", "Start Capture"});
    ASSERT_TRUE(gui.clickItem(captureButton, [this] { app->drawWindows(); }));
    EXPECT_EQ(playback->count("startCapture"), 1);
    EXPECT_TRUE(app->status.playing);
    draw();
    EXPECT_TRUE(windowShown("Depth Image###Image0"));
    EXPECT_TRUE(windowShown("IR Image###Image1"));

    ASSERT_TRUE(gui.clickItem(ImGuiHeadless::itemId("Control", {"Control", "Stop Capture"}),
                              [this] { app->drawWindows(); }));
    EXPECT_EQ(playback->count("stopCapture"), 1);
    click(60, 63);   // "Close Device"
    EXPECT_FALSE(app->device.opened);
    draw();
    EXPECT_TRUE(windowShown("None Image###Image0"));
}

TEST_F(PanelsTest, ReloadWithoutCameraShowsTheNoticeAndCloseDismissesIt) {
    pipelines.setupCamera = [](ScriptedPipeline& p) { p.devices.clear(); };
    start();
    draw();
    click(45, 63);  // "Reload"
    ASSERT_TRUE(app->notice.open);
    EXPECT_EQ(app->notice.message, "Camera device is not connected");
    draw();
    EXPECT_TRUE(windowShown("Warning"));
    // "Close": below the title bar and the message line.
    const Rect& r = app->notice.rect;
    click(r.pos.x + 8 + 65, r.pos.y + 19 + 8 + 17 + 9);
    EXPECT_FALSE(app->notice.open);
    draw();
    EXPECT_FALSE(windowShown("Warning"));
}

TEST_F(PanelsTest, FirstLineOfTheComboOpensNothing) {
    start();
    draw();
    click(150, 40);
    click(60, 58);  // "Please select target"
    EXPECT_FALSE(app->device.opened);
    EXPECT_EQ(camera->count("wakeupPl 0") + playback->count("wakeupPl 0"), 0);
}

}  // namespace
}  // namespace qor::viewer::test
