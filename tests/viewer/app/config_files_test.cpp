// The configuration file as the user left it: a file the viewer cannot
// use is moved aside before anything overwrites it and the notice names it;
// a save that fails is logged with the path and the reason.
#include "app_fixture.h"
#include "log_capture.h"

#include "../persist/temp_dir.h"

#include "persist/viewer_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qor::viewer::test {
namespace {

namespace fs = std::filesystem;
using qor::test::LogCapture;

class ConfigFiles : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        previousDir = fs::current_path();
        fs::current_path(temp.path());  // where ViewerConfig.json is read and written
        start();
    }
    void TearDown() override { fs::current_path(previousDir); }

    TempDir temp;
    fs::path previousDir;
};

std::string nestedTooDeep() {
    return "{\"Camera\": " + std::string(100000, '[') + "1" + std::string(100000, ']') + "}";
}

TEST_F(ConfigFiles, RefusedFileIsMovedAsideAndNamedInTheNotice) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"stray comma", "{\n\"PlayBack\": {\"jump_time\": \"30\",}\n}\n", "not valid JSON: line 2: "},
        {"newer version", R"({"Version": {"major": "2", "minor": "2", "revision": "1"}})",
         "version 2.2.1 is not one this viewer reads (1.1.0)"},
        {"nested too deep", nestedTooDeep(), "nested too deeply"},
    };
    const fs::path config = temp / "ViewerConfig.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeText(config, c.text);
        LogCapture log;
        app->applyConfig();
        EXPECT_EQ(app->notice.title, "Attention");
        EXPECT_EQ(app->notice.message, "Viewer configuration is not exist");
        const std::string& detail = app->notice.detail;
        EXPECT_EQ(detail.rfind(config.string() + ": " + c.reason, 0), 0u) << detail;
        EXPECT_NE(detail.find("\nIt was moved to " + config.string() + ".bad; the defaults are used."),
                  std::string::npos)
            << detail;
        // The notice grows by a line of text per detail line.
        EXPECT_EQ(app->notice.rect.size.y, 72.0f + 2 * 17.0f);
        const std::string logged = log.text();
        EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
        EXPECT_FALSE(fs::exists(config));
        EXPECT_EQ(test::readText(temp / "ViewerConfig.json.bad"), c.text);

        // Saving writes a new file and leaves the user's one where it went.
        ASSERT_TRUE(app->saveConfig());
        ViewerConfig saved;
        EXPECT_EQ(loadViewerConfig(ViewerConfig{}, saved, config), kConfigOk);
        EXPECT_EQ(test::readText(temp / "ViewerConfig.json.bad"), c.text);
        fs::remove(temp / "ViewerConfig.json.bad");
    }
    // A missing file is a first start: the specified text alone.
    fs::remove(config);
    app->applyConfig();
    EXPECT_EQ(app->notice.message, "Viewer configuration is not exist");
    EXPECT_EQ(app->notice.detail, "");
}

TEST_F(ConfigFiles, RefusedFileThatCannotBeMovedIsNeverSavedOver) {
    const fs::path config = temp / "ViewerConfig.json";
    fs::create_symlink("ViewerConfig.json", config);  // a loop: neither read nor moved
    LogCapture log;
    app->applyConfig();
    EXPECT_EQ(app->notice.message, "Viewer configuration is not exist");
    EXPECT_NE(app->notice.detail.find("It could not be moved aside"), std::string::npos) << app->notice.detail;
    EXPECT_FALSE(app->saveConfig());
    EXPECT_EQ(app->notice.message, "Failed to save Viewer configuration");
    const std::string logged = log.text();
    EXPECT_NE(logged.find("] Failed to save Viewer configuration : " + config.string() +
                              " could not be read nor moved aside"),
              std::string::npos)
        << logged;
    EXPECT_TRUE(fs::is_symlink(config));
    EXPECT_EQ(fs::read_symlink(config), "ViewerConfig.json");

    // Once the user removes it, saving works again (a reload sees no file).
    fs::remove(config);
    app->reloadConfig();
    EXPECT_TRUE(app->saveConfig());
}

TEST_F(ConfigFiles, FailedSaveIsLoggedWithThePathAndTheReason) {
    // A link into a folder that does not exist: the file it names cannot be
    // written.
    fs::create_symlink("gone/ViewerConfig.json", temp / "ViewerConfig.json");
    LogCapture log;
    EXPECT_FALSE(app->saveConfig());
    const std::string why = "create a temporary file beside " + (temp / "gone" / "ViewerConfig.json").string() +
                            ": No such file or directory (errno 2)";
    const std::string logged = log.text();
    EXPECT_NE(logged.find("] Failed to save Viewer configuration : " + why), std::string::npos) << logged;
    EXPECT_EQ(app->notice.title, "Warning");
    EXPECT_EQ(app->notice.message, "Failed to save Viewer configuration");
    EXPECT_EQ(app->notice.detail, why);
    EXPECT_TRUE(fs::is_symlink(temp / "ViewerConfig.json")) << "the link stays";
}

}  // namespace
}  // namespace qor::viewer::test

namespace qor::viewer::test {
namespace {

// The session's values are the panels' own: what the user set is saved, and
// a saved file puts it back into the panels (the colour range and the view
// at the next device's mode).
TEST_F(ConfigFiles, SessionValuesComeFromThePanelsAndGoBackIntoThem) {
    fs::create_directory(temp / "shots");
    app->paths.snapshot = temp / "shots";
    app->panels.snapshot.frameIndex = 2;  // "32"
    app->panels.snapshot.fileFormat = kSnapshotCsv;
    app->panels.snapshot.plyBinary = true;
    setText(app->panels.camera.recordLength, "45");
    app->panels.view.setPointSize(4);
    app->setDepthColorRange({100, 7500});
    app->panels.view.setDepthColorMin(600);
    app->panels.view.setDepthColorMax(2400);
    ASSERT_TRUE(app->saveConfig());

    ViewerConfig saved;
    ASSERT_EQ(loadViewerConfig(ViewerConfig{}, saved, temp / "ViewerConfig.json"), kConfigOk);
    EXPECT_EQ(saved.snapshot_target, temp / "shots");
    EXPECT_EQ(saved.snapshot_frames, 32);
    EXPECT_EQ(saved.snapshot_format, kSnapshotCsv);
    EXPECT_TRUE(saved.snapshot_ply_binary);
    EXPECT_EQ(saved.record_length, 45u);
    EXPECT_EQ(saved.point_size, 4);
    EXPECT_EQ(saved.depth_min, 600);
    EXPECT_EQ(saved.depth_max, 2400);

    // Another viewer reads them back into its panels.
    ViewerApp other(scriptedFactory(pipelines));
    other.applyConfig();
    EXPECT_EQ(other.paths.snapshot, temp / "shots");
    EXPECT_EQ(other.panels.snapshot.frames(), 32);
    EXPECT_EQ(other.panels.snapshot.fileFormat, kSnapshotCsv);
    EXPECT_TRUE(other.panels.snapshot.plyBinary);
    EXPECT_STREQ(other.panels.camera.recordLength.data(), "45");
    EXPECT_EQ(other.view.pcdView.pointSize, 4);
    EXPECT_EQ(other.view.savedRange.min, 600);
    EXPECT_EQ(other.view.savedRange.max, 2400);
}

// The remembered colour range applies to the first mode after loading, then
// a mode refresh shows the mode's range again.
TEST_F(ConfigFiles, RememberedRangeAppliesToTheFirstModeOnly) {
    ViewerConfig c;
    c.depth_min = 600;
    c.depth_max = 2400;
    ASSERT_EQ(saveViewerConfig(c, temp / "ViewerConfig.json"), kConfigOk);
    app->applyConfig();
    openCamera();
    EXPECT_EQ(app->view.colorMin, 600);
    EXPECT_EQ(app->view.colorMax, 2400);
    EXPECT_EQ(app->view.minBounds[1], 2392);
    app->updateModeInfo();
    EXPECT_EQ(app->view.colorMin, app->view.modeRange.min);
    EXPECT_EQ(app->view.colorMax, app->view.modeRange.max);
}

}  // namespace
}  // namespace qor::viewer::test
