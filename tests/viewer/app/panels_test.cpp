// The main window's panels drawn by Dear ImGui without a window, driven by
// mouse clicks on their items, found by name: the target combo, "Reload",
// "Start Capture", the notice's "Close", the titles of the image windows,
// and controls of "View Setting" and the "Other" window.
#include "app_fixture.h"
#include "imgui_headless.h"

#include "render/draw_pcd.h"

#include <imgui_internal.h>

namespace qor::viewer::test {
namespace {

// Runs the app's windows in a headless Dear ImGui context and drives them by item paths such as
// "Target Device/Reload", where the segments name a window, then sections, then an item label.
class PanelsTest : public AppTest {
protected:
    // Draws one frame of every window, so that state changes become visible to find and
    // windowShown.
    void draw() { gui.frame(drawAll); }
    // Clicks and lookups pass drawAll, so the headless helper can render whatever frames it needs
    // to locate the item.
    bool click(std::string_view path) { return gui.click(path, drawAll); }
    const ui::NamedItem* find(std::string_view path) { return gui.find(path, drawAll); }

    // Whether a window titled `title` was drawn in the last frame.
    static bool windowShown(const char* title) {
        // FindWindowByName gives null for a window that was never created, and Active is false for
        // a window not submitted in the last frame.
        ImGuiWindow* w = ImGui::FindWindowByName(title);
        return w != nullptr && w->Active;
    }

    // Presses at (x0, y), moves to x1 in steps over several frames, releases.
    void drag(float x0, float x1, float y) {
        ImGuiIO& io = ImGui::GetIO();
        // Moving before pressing gives Dear ImGui a frame to register the hover. Each step then
        // takes its own frame; for a drag from x0 to x0 + 110, the positions advance 27.5 pixels
        // at a time.
        io.MousePos = ImVec2(x0, y);
        draw();
        io.MouseDown[0] = true;
        draw();
        for (int i = 1; i <= 4; ++i) {
            io.MousePos = ImVec2(x0 + (x1 - x0) * static_cast<float>(i) / 4.0f, y);
            draw();
        }
        // The release gets its own frame, so the drag ends at the last position.
        io.MouseDown[0] = false;
        draw();
    }

    ImGuiHeadless gui;
    // The lambda reads app each time it is called, so it always draws whichever app the fixture
    // currently holds.
    std::function<void()> drawAll = [this] { app->drawWindows(); };
};

TEST_F(PanelsTest, ComboOpensPlaybackAndStartButtonStarts) {
    pipelines.setupCamera = [](ScriptedPipeline& p) { p.devices.clear(); };
    start();
    // The first click opens the combo; the second picks the PlayBack line inside its popup.
    ASSERT_TRUE(click("Target Device/Target Device"));  // opens the list
    ASSERT_TRUE(click("Target Device/Target Device/PlayBack"));
    EXPECT_TRUE(app->state.open());
    EXPECT_EQ(app->state.target(), kPlaybackTarget);
    EXPECT_EQ(playback->count("wakeupPl 0"), 1);
    EXPECT_EQ(app->device.targetLine(), 1);
    // Opening a device opens its "Device Control" section.
    const ui::NamedItem* section = find("Device Control");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->value, "open");

    ASSERT_TRUE(click("Device Control/Control/Start Capture"));
    EXPECT_EQ(playback->count("startCapture"), 1);
    EXPECT_TRUE(app->state.playing());
    draw();
    // The text after ### is the window's id, so Image0 and Image1 keep their identity while the
    // visible titles change with the kinds shown.
    EXPECT_TRUE(windowShown("Depth Image###Image0"));
    EXPECT_TRUE(windowShown("IR Image###Image1"));

    ASSERT_TRUE(click("Device Control/Control/Stop Capture"));
    EXPECT_EQ(playback->count("stopCapture"), 1);
    ASSERT_TRUE(click("Target Device/Close Device"));
    EXPECT_FALSE(app->state.open());
    draw();
    // After closing, the first window is titled None Image, the same as windowTitle gives for
    // WindowKind::None.
    EXPECT_TRUE(windowShown("None Image###Image0"));
}

TEST_F(PanelsTest, WithoutACameraTheListSaysSoOnALineThatCannotBePicked) {
    pipelines.setupCamera = [](ScriptedPipeline& p) { p.devices.clear(); };
    start();
    ASSERT_TRUE(click("Target Device/Target Device"));
    const ui::NamedItem* none = find("Target Device/Target Device/No camera found");
    ASSERT_NE(none, nullptr);
    // The explanatory line is drawn disabled and above PlayBack, and clicking it must open
    // nothing.
    EXPECT_FALSE(none->enabled);
    const ui::NamedItem* playbackLine = find("Target Device/Target Device/PlayBack");
    ASSERT_NE(playbackLine, nullptr);
    EXPECT_LT(none->y0, playbackLine->y0) << "above the playback line";
    // The click's result is not checked; only the absence of an open device matters.
    click("Target Device/Target Device/No camera found");
    EXPECT_FALSE(app->state.open());
}

TEST_F(PanelsTest, CameraListHasNoSuchLine) {
    start();
    ASSERT_TRUE(click("Target Device/Target Device"));
    EXPECT_EQ(find("Target Device/Target Device/No camera found"), nullptr);
}

TEST_F(PanelsTest, LockedControlSaysWhyWhenHovered) {
    pipelines.setupCamera = [](ScriptedPipeline& p) { p.devices.clear(); };
    start();
    ASSERT_TRUE(click("Target Device/Target Device"));
    ASSERT_TRUE(click("Target Device/Target Device/PlayBack"));
    // Playback is open but not playing, so Pause is disabled.
    const ui::NamedItem* pause = find("Device Control/Control/Pause");
    ASSERT_NE(pause, nullptr);
    ASSERT_FALSE(pause->enabled);
    // Hovering the disabled control for one frame brings up the Locked tooltip, which carries
    // lock::kNotPlaying as its text.
    ImGui::GetIO().MousePos = ImVec2(pause->centreX(), pause->centreY());
    draw();
    const ui::NamedItem* tip = find("Device Control/Control/Locked");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->value, lock::kNotPlaying);
    // As opaque as any popup, although the control under it is drawn faded.
    const ImGuiWindow* tipWindow = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tipWindow, nullptr);
    ASSERT_FALSE(tipWindow->DrawList->VtxBuffer.empty());
    EXPECT_EQ(tipWindow->DrawList->VtxBuffer[0].col >> IM_COL32_A_SHIFT,
              ImGui::GetColorU32(ImGuiCol_PopupBg) >> IM_COL32_A_SHIFT);

    // An enabled control has no such tooltip.
    const ui::NamedItem* start = find("Device Control/Control/Start Capture");
    ASSERT_NE(start, nullptr);
    // Hovering Start Capture, which is enabled, leaves no Locked tooltip after the next frame.
    ImGui::GetIO().MousePos = ImVec2(start->centreX(), start->centreY());
    draw();
    EXPECT_EQ(find("Device Control/Control/Locked"), nullptr);
}

TEST_F(PanelsTest, NestedLabelsKeepTheirFieldsOffThem) {
    start();
    app->processing.pcdCoord = 1;  // world origin: the offset fields are enabled
    ASSERT_TRUE(click("Post Process"));
    ASSERT_TRUE(click("Post Process/Point Cloud Conversion"));
    ASSERT_TRUE(click("Post Process/Point Cloud Conversion/Origin Offset"));
    const ui::NamedItem* node = find("Post Process/Point Cloud Conversion/Origin Offset");
    const ui::NamedItem* field = find("Post Process/Point Cloud Conversion/Origin Offset/X-axis Origin Offset");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(field, nullptr);
    // The label starts one indent right of its node's arrow.
    const float labelEnd = node->x0 + ImGui::GetStyle().IndentSpacing + ImGui::CalcTextSize("X-axis").x;
    EXPECT_GT(field->x0, labelEnd);
}

TEST_F(PanelsTest, ReloadWithoutCameraShowsTheNoticeAndCloseDismissesIt) {
    pipelines.setupCamera = [](ScriptedPipeline& p) { p.devices.clear(); };
    start();
    // Clicking Reload is what raises the warning, as in NoCameraLeavesOnlyPlaybackAndReloadSaysSo.
    ASSERT_TRUE(click("Target Device/Reload"));
    ASSERT_TRUE(app->notice.open);
    EXPECT_EQ(app->notice.message, "Camera device is not connected");
    draw();
    EXPECT_TRUE(windowShown("Warning"));
    // The notice window is titled Warning, so its button is reached by the path Warning/Close.
    ASSERT_TRUE(click("Warning/Close"));
    EXPECT_FALSE(app->notice.open);
    draw();
    EXPECT_FALSE(windowShown("Warning"));
}

TEST_F(PanelsTest, FirstLineOfTheComboOpensNothing) {
    start();
    ASSERT_TRUE(click("Target Device/Target Device"));
    // Picking the placeholder line must wake neither pipeline.
    ASSERT_TRUE(click("Target Device/Target Device/Please select target"));
    EXPECT_FALSE(app->state.open());
    EXPECT_EQ(camera->count("wakeupPl 0") + playback->count("wakeupPl 0"), 0);
}

TEST_F(PanelsTest, DoubleSizeRadioButtonDoublesTheWindow) {
    start();
    ASSERT_TRUE(click("View Setting"));
    ASSERT_TRUE(click("View Setting/Window Size"));
    // Three clicks open the View Setting section, its Window Size node and the radio button. The
    // layout follows at once, 3224 by 1200.
    ASSERT_TRUE(click("View Setting/Window Size/Double Size"));
    EXPECT_EQ(app->window.sizeMode, SizeMode::Double);
    EXPECT_EQ(app->window.layout.mainWidth, 3224);
    EXPECT_EQ(app->window.layout.mainHeight, 1200);
}

TEST_F(PanelsTest, HideButtonHidesTheControlPanelAndShowBringsItBack) {
    start();
    draw();
    EXPECT_TRUE(windowShown("Control"));
    // Hiding the panel locks saving and reloading the configuration, and the Save button in Other
    // is drawn disabled.
    ASSERT_TRUE(click("Other/Hide"));
    EXPECT_TRUE(app->state.panelHidden());
    EXPECT_TRUE(locked(Control::SaveConfig) && locked(Control::ReloadConfig));
    draw();
    EXPECT_FALSE(windowShown("Control"));
    const ui::NamedItem* save = find("Other/Save");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->enabled);
    // Show brings the panel back and lifts both locks.
    ASSERT_TRUE(click("Other/Show"));
    EXPECT_FALSE(app->state.panelHidden());
    EXPECT_FALSE(locked(Control::SaveConfig) || locked(Control::ReloadConfig));
    draw();
    EXPECT_TRUE(windowShown("Control"));
}

TEST_F(PanelsTest, ViewPointButtonsSelectThePresets) {
    start();
    openCamera();
    ASSERT_TRUE(click("View Setting"));
    ASSERT_TRUE(click("View Setting/Point Cloud"));
    ASSERT_TRUE(click("View Setting/Point Cloud/View Point"));
    const struct {
        const char* button;
        int preset;
    } buttons[] = {{"Left", kViewLeft}, {"Front", kViewFront}, {"Right", kViewRight}, {"Top", kViewTop}};
    // Each preset must reach both the view settings and the camera of the point cloud renderer.
    for (const auto& b : buttons) {
        ASSERT_TRUE(click(std::string("View Setting/Point Cloud/View Point/") + b.button)) << b.button;
        EXPECT_EQ(app->view.viewPreset, b.preset) << b.button;
        EXPECT_EQ(app->render.pointCloud()->camera().viewType(), b.preset) << b.button;
    }
}

TEST_F(PanelsTest, DepthColourDragStopsAtItsBoundAndIsDisabledWhenTheBoundsMeet) {
    start();
    // A range of 100 to 200 bounds Min to at most 200 − 8 = 192.
    app->setDepthColorRange({100, 200});
    ASSERT_TRUE(click("View Setting"));
    ASSERT_TRUE(click("View Setting/Depth Color"));
    const ui::NamedItem* low = find("View Setting/Depth Color/Depth Color Min");
    ASSERT_NE(low, nullptr);
    const float y = low->centreY();
    const float lowX = low->x0 + 10;
    drag(lowX, lowX + 110, y);  // 1 mm per pixel: past the bound
    // Dragging 110 pixels from 100 would reach about 210, but the value stops at 192. Max's lower
    // bound follows to 192 + 8 = 200.
    EXPECT_EQ(app->view.colorMin, 192);
    EXPECT_EQ(app->view.maxBounds[0], 200);

    app->setDepthColorRange({100, 108});  // both controls' bounds meet
    // With 100 to 108, the Min control's bounds are 100 and 108 − 8 = 100, and the Max control is
    // drawn disabled.
    ASSERT_EQ(app->view.minBounds[0], app->view.minBounds[1]);
    const ui::NamedItem* high = find("View Setting/Depth Color/Depth Color Max");
    ASSERT_NE(high, nullptr);
    EXPECT_FALSE(high->enabled);
    const float highX = high->x1 - 5;
    // Dragging either control then changes nothing, and the range stays 100 to 108.
    drag(lowX, lowX + 110, y);
    drag(highX, highX - 110, y);
    EXPECT_EQ(app->view.colorMin, 100);
    EXPECT_EQ(app->view.colorMax, 108);
}

}  // namespace
}  // namespace qor::viewer::test
