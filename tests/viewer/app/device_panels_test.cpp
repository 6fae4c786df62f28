// The "Device Control" sections drawn by Dear ImGui without a window and
// used with the mouse and keyboard: items are found by their names, so the
// tests follow the layout wherever it puts them.
#include "app_fixture.h"
#include "imgui_headless.h"

#include "../persist/temp_dir.h"

namespace qor::viewer::test {
namespace {

class DevicePanels : public AppTest {
protected:
    void draw() { gui.frame(drawAll); }
    bool click(std::string_view path) { return gui.click(path, drawAll); }
    // The item named `path` in a new frame; null when it is not drawn.
    const ui::NamedItem* find(std::string_view path) { return gui.find(path, drawAll); }
    // Drawn and enabled.
    bool usable(std::string_view path) {
        const ui::NamedItem* item = find(path);
        return item != nullptr && item->enabled;
    }

    ImGuiHeadless gui;
    std::function<void()> drawAll = [this] { app->drawWindows(); };
};

TEST_F(DevicePanels, ModeLinesChangeTheModeAndAreLockedWhileCapturing) {
    start();
    openCamera();
    draw();
    ASSERT_TRUE(click("Device Control/Motion Mode"));
    ASSERT_TRUE(click("Device Control/Motion Mode/2 : Mode 2"));
    EXPECT_EQ(camera->modeId, 2);
    EXPECT_EQ(*app->state.mode().index, 1);

    ASSERT_TRUE(click("Device Control/Control/Start Capture"));
    EXPECT_TRUE(locked(Control::MotionMode));
    const ui::NamedItem* line = find("Device Control/Motion Mode/1 : Mode 1");
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->enabled);
    gui.click(line->centreX(), line->centreY(), drawAll);
    EXPECT_EQ(camera->count("set 5"), 1);
}

TEST_F(DevicePanels, LightTimesSliderSetsTheCameraAndIsClosedWithoutLightTimes) {
    start();
    openCamera();
    draw();
    ASSERT_TRUE(click("Device Control/Light Times"));
    const ui::NamedItem* slider = find("Device Control/Light Times/Light Times");
    ASSERT_NE(slider, nullptr);
    gui.click(slider->x1 - 2, slider->centreY(), drawAll);  // the slider's right end: its maximum
    EXPECT_EQ(camera->lightTimes.value, 200u);
    EXPECT_EQ(app->mode.lightTimesShown, 200u);

    // A mode with fixed light times: the node is disabled and closed.
    app->mode.modes[1].lt_adjustable = false;
    app->panels.camera.selectMode(1);
    ASSERT_TRUE(!app->state.mode().lightTimes);
    draw();
    EXPECT_FALSE(usable("Device Control/Light Times"));
    EXPECT_EQ(find("Device Control/Light Times/Light Times"), nullptr);
}

TEST_F(DevicePanels, RecordLengthTakesDigitsOnlyAndStartsTheRecording) {
    TempDir dir;
    start();
    openCamera();
    app->paths.record = dir.path();
    setText(app->panels.camera.recordLength, "");
    draw();
    ASSERT_TRUE(click("Device Control/Record"));
    ASSERT_TRUE(click("Device Control/Record/(sec)"));
    gui.type("4x 2.", drawAll);
    gui.click(250, 590, drawAll);  // elsewhere: the edit ends
    EXPECT_STREQ(app->panels.camera.recordLength.data(), "42");

    ASSERT_TRUE(click("Device Control/Record/Start Record"));
    ASSERT_EQ(camera->recordStarts.size(), 1u);
    EXPECT_EQ(camera->recordStarts[0].frames, 42u * 30u);
    EXPECT_EQ(camera->recordStarts[0].target, dir.path());
    // While recording the field is locked and the button stops.
    EXPECT_FALSE(usable("Device Control/Record/(sec)"));
    ASSERT_TRUE(click("Device Control/Record/Stop Record"));
    EXPECT_FALSE(app->state.recording());

    // A zero typed in becomes one second.
    setText(app->panels.camera.recordLength, "");
    ASSERT_TRUE(click("Device Control/Record/(sec)"));
    gui.type("0", drawAll);
    gui.click(250, 590, drawAll);
    EXPECT_STREQ(app->panels.camera.recordLength.data(), "1");
}

TEST_F(DevicePanels, DirectoryButtonOpensTheSharedBrowserAtTheField) {
    TempDir dir;
    std::filesystem::create_directory(dir / "today");
    start();
    openCamera();
    app->paths.record = dir.path();
    draw();
    ASSERT_TRUE(click("Device Control/Record"));
    ASSERT_TRUE(click("Device Control/Record/Directory"));
    FileBrowser& browser = app->window.directoryBrowser;
    ASSERT_TRUE(browser.isOpen());
    EXPECT_EQ(browser.currentDirectory(), dir.path());
    EXPECT_EQ(app->window.directoryOwner, BrowseOwner::Record);

    ASSERT_EQ(browser.entries().size(), 1u);
    browser.highlight(0);
    browser.confirm();
    draw();
    EXPECT_EQ(app->paths.record, dir / "today");
    EXPECT_EQ(app->window.directoryOwner, BrowseOwner::None);
}

TEST_F(DevicePanels, ProgressSliderSeeksOnlyWhilePlaying) {
    start();
    openPlayback();
    draw();
    EXPECT_FALSE(usable("Device Control/Control/Playtime"));  // disabled while stopped
    ASSERT_TRUE(click("Device Control/Control/Start Capture"));
    ASSERT_TRUE(app->state.playing());
    const ui::NamedItem* slider = find("Device Control/Control/Playtime");
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(slider->enabled);
    gui.click(slider->x1 - 2, slider->centreY(), drawAll);  // 100 %
    EXPECT_EQ(playback->playTime.current, 899u);
}

}  // namespace
}  // namespace qor::viewer::test
