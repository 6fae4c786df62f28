// The main window's panels drawn by Dear ImGui without a window, driven by
// mouse clicks: the target combo, "Reload", "Start Capture", the notice's
// "Close", the titles of the image windows, and controls of "View Setting"
// and the "Other" window (at the places the real-window tests click them).
#include "app_fixture.h"
#include "imgui_headless.h"

#include "render/draw_pcd.h"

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

    // Presses at (x0, y), moves to x1 in steps over several frames, releases.
    void drag(float x0, float x1, float y) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x0, y);
        draw();
        io.MouseDown[0] = true;
        draw();
        for (int i = 1; i <= 4; ++i) {
            io.MousePos = ImVec2(x0 + (x1 - x0) * static_cast<float>(i) / 4.0f, y);
            draw();
        }
        io.MouseDown[0] = false;
        draw();
    }

    ImGuiHeadless gui;
};

// Control window without a device, Default size: the section headers
// "Post Filter", "Post Process", "View Setting", "Snapshot Setting" at
// y 100, 123, 146, 169 (19 high). "View Setting" open: its nodes at
// y 169 "Depth Color", 186 "Grayscale Color", 203 "View Image",
// 220 "Point Cloud", 237 "Window Size" (13 high).
constexpr float kViewSettingY = 155;
constexpr float kDepthColorY = 175;
constexpr float kPointCloudY = 226;
constexpr float kWindowSizeY = 243;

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

// "Window Size" open: "Default Size" and "Double Size" on one line at
// y 254-272, "Double Size" from x 144.
TEST_F(PanelsTest, DoubleSizeRadioButtonDoublesTheWindow) {
    start();
    draw();
    click(60, kViewSettingY);
    click(60, kWindowSizeY);
    click(150, 263);
    EXPECT_EQ(app->window.sizeMode, SizeMode::Double);
    EXPECT_EQ(app->window.layout.mainWidth, 3224);
    EXPECT_EQ(app->window.layout.mainHeight, 1200);
}

// "Other" window at (1174, 516): rows "SDK Version", "Configuration" and
// "Hide Control Panel" (its button at x 1374-1453, y 564-582). Hidden, the
// window moves 300 pixels to the left.
TEST_F(PanelsTest, HideButtonHidesTheControlPanelAndShowBringsItBack) {
    start();
    draw();
    EXPECT_TRUE(windowShown("Control"));
    click(1414, 573);
    EXPECT_TRUE(app->window.panelHidden);
    EXPECT_TRUE(app->locks.save && app->locks.reload);
    draw();
    EXPECT_FALSE(windowShown("Control"));
    click(1114, 573);
    EXPECT_FALSE(app->window.panelHidden);
    EXPECT_FALSE(app->locks.save || app->locks.reload);
    draw();
    EXPECT_TRUE(windowShown("Control"));
}

// "View Point" open: "Front", "Top", "Left", "Right" in one row from x 50,
// each 50 wide with 8 between; the nodes are found by their ids, below the
// device's sections.
TEST_F(PanelsTest, ViewPointButtonsSelectThePresets) {
    start();
    openCamera();
    draw();
    const auto drawAll = [this] { app->drawWindows(); };
    ASSERT_TRUE(gui.clickItem(ImGuiHeadless::itemId("Control", {"View Setting"}), drawAll));
    ASSERT_TRUE(gui.clickItem(ImGuiHeadless::itemId("Control", {"Point Cloud"}), drawAll));
    ASSERT_TRUE(gui.clickItem(ImGuiHeadless::itemId("Control", {"Point Cloud", "View Point"}), drawAll));
    const auto row = gui.locate(ImGuiHeadless::itemId("Control", {"Point Cloud", "View Point", "Front"}), drawAll);
    ASSERT_TRUE(row);
    const struct {
        float x;
        int preset;
    } buttons[] = {{190, kViewLeft}, {75, kViewFront}, {250, kViewRight}, {130, kViewTop}};
    for (const auto& b : buttons) {
        click(b.x, row->y);
        EXPECT_EQ(app->view.viewPreset, b.preset) << b.x;
        EXPECT_EQ(app->render.pointCloud()->camera().viewType(), b.preset) << b.x;
    }
}

// "Depth Color" open: the range texts at y 186, the colour bar at 203-222,
// the two drag fields at y 227-245 (minimum x 29-158, maximum x 166-295).
TEST_F(PanelsTest, DepthColourDragStopsAtItsBoundAndIsDisabledWhenTheBoundsMeet) {
    start();
    app->setDepthColorRange({100, 4000});
    draw();
    click(60, kViewSettingY);
    click(60, kDepthColorY);
    drag(40, 150, 236);  // 100 mm per pixel: far past the bound
    EXPECT_EQ(app->view.colorMin, 3992);
    EXPECT_EQ(app->view.maxBounds[0], 4000);

    app->setDepthColorRange({100, 108});  // both controls' bounds meet
    ASSERT_EQ(app->view.minBounds[0], app->view.minBounds[1]);
    drag(40, 150, 236);
    drag(290, 180, 236);
    EXPECT_EQ(app->view.colorMin, 100);
    EXPECT_EQ(app->view.colorMax, 108);
}

}  // namespace
}  // namespace qor::viewer::test
