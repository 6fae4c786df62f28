// The "Device Control" sections drawn by Dear ImGui without a window and
// used with the mouse and keyboard: items are found by their ids, so the
// tests follow the layout wherever it puts them.
#include "app_fixture.h"
#include "imgui_headless.h"

#include "../persist/temp_dir.h"

#include <imgui_internal.h>

namespace qor::viewer::test {
namespace {

class DevicePanels : public AppTest {
protected:
    void draw() { gui.frame(drawControl); }
    bool clickItem(std::initializer_list<const char*> path) {
        return gui.clickItem(ImGuiHeadless::itemId("Control", path), drawControl);
    }
    std::optional<ImVec2> locate(std::initializer_list<const char*> path) {
        return gui.locate(ImGuiHeadless::itemId("Control", path), drawControl);
    }
    // Line `index` ("id : description") of the camera's "Motion Mode" node.
    std::optional<ImVec2> locateModeLine(int index, const char* name) {
        const ImGuiID scope = ImGuiHeadless::itemId("Control", {"Motion Mode"});
        return gui.locate(ImHashStr(name, 0, ImHashData(&index, sizeof(index), scope)), drawControl);
    }

    ImGuiHeadless gui;
    std::function<void()> drawControl = [this] { app->drawControlWindow(); };
};

TEST_F(DevicePanels, ModeLinesChangeTheModeAndAreLockedWhileCapturing) {
    start();
    openCamera();
    draw();
    ASSERT_TRUE(clickItem({"Motion Mode"}));
    const auto line = locateModeLine(1, "2 : Mode 2");
    ASSERT_TRUE(line);
    gui.click(line->x, line->y, drawControl);
    EXPECT_EQ(camera->modeId, 2);
    EXPECT_EQ(app->mode.currentModeIndex, 1);

    ASSERT_TRUE(clickItem({"Control", "Start Capture"}));
    EXPECT_TRUE(app->status.settingsLocked);
    EXPECT_EQ(locateModeLine(0, "1 : Mode 1"), std::nullopt);
    gui.click(line->x, line->y - 17, drawControl);  // where line 0 is
    EXPECT_EQ(camera->count("set 5"), 1);
}

TEST_F(DevicePanels, LightTimesSliderSetsTheCameraAndIsClosedWithoutLightTimes) {
    start();
    openCamera();
    draw();
    ASSERT_TRUE(clickItem({"Light Times"}));
    const auto slider = locate({"Light Times", "##Light Times"});
    ASSERT_TRUE(slider);
    gui.click(295, slider->y, drawControl);  // the slider's right end: its maximum
    EXPECT_EQ(camera->lightTimes.value, 200u);
    EXPECT_EQ(app->mode.lightTimesShown, 200u);

    // A mode with fixed light times: the node is disabled and closed.
    app->mode.modes[1].lt_adjustable = false;
    app->selectMode(1);
    ASSERT_TRUE(app->mode.noLightTimes);
    draw();
    EXPECT_EQ(locate({"Light Times"}), std::nullopt);
    EXPECT_EQ(locate({"Light Times", "##Light Times"}), std::nullopt);
}

TEST_F(DevicePanels, RecordLengthTakesDigitsOnlyAndStartsTheRecording) {
    TempDir dir;
    start();
    openCamera();
    app->paths.record = dir.path();
    setText(app->control.recordLength, "");
    draw();
    ASSERT_TRUE(clickItem({"Record"}));
    ASSERT_TRUE(clickItem({"Record", "(sec)"}));
    gui.type("4x 2.", drawControl);
    gui.click(250, 590, drawControl);  // elsewhere: the edit ends
    EXPECT_STREQ(app->control.recordLength.data(), "42");

    ASSERT_TRUE(clickItem({"Record", "Start Record"}));
    ASSERT_EQ(camera->recordStarts.size(), 1u);
    EXPECT_EQ(camera->recordStarts[0].frames, 42u * 30u);
    EXPECT_EQ(camera->recordStarts[0].target, dir.path());
    // While recording the field is locked and the button stops.
    EXPECT_EQ(locate({"Record", "(sec)"}), std::nullopt);
    ASSERT_TRUE(clickItem({"Record", "Stop Record"}));
    EXPECT_FALSE(app->status.recording);

    // A zero typed in becomes one second.
    setText(app->control.recordLength, "");
    ASSERT_TRUE(clickItem({"Record", "(sec)"}));
    gui.type("0", drawControl);
    gui.click(250, 590, drawControl);
    EXPECT_STREQ(app->control.recordLength.data(), "1");
}

TEST_F(DevicePanels, DirectoryButtonOpensTheSharedBrowserAtTheField) {
    TempDir dir;
    std::filesystem::create_directory(dir / "today");
    start();
    openCamera();
    app->paths.record = dir.path();
    draw();
    ASSERT_TRUE(clickItem({"Record"}));
    ASSERT_TRUE(clickItem({"Record", "##Record Directory", "Directory"}));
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
    EXPECT_EQ(locate({"Control", "##Playtime"}), std::nullopt);  // disabled while stopped
    ASSERT_TRUE(clickItem({"Control", "Start Capture"}));
    ASSERT_TRUE(app->status.playing);
    const auto slider = locate({"Control", "##Playtime"});
    ASSERT_TRUE(slider);
    gui.click(295, slider->y, drawControl);  // 100 %
    EXPECT_EQ(playback->playTime.current, 899u);
}

}  // namespace
}  // namespace qor::viewer::test
