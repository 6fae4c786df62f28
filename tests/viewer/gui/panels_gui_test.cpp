// The real HALDEN_ToF_Viewer in a virtual X server, no device open:
// "View Setting" > "Window Size" > "Double Size" doubles the main window,
// and the "Other" window's "Hide" takes the control panel's width away and
// "Show" gives it back.
#include "viewer_screen.h"

#include "../persist/temp_dir.h"

#include "persist/viewer_config.h"

#include <gtest/gtest.h>

#include <utility>

namespace qor::viewer::test {
namespace {

using namespace std::chrono_literals;

TEST(PanelsGui, DoubleSizeAndHiddenControlPanel) {
    TempDir temp;
    XSession x(3300, 1300);
    ASSERT_TRUE(x.ok());
    // A configuration from an earlier run, so that no notice covers the windows.
    ASSERT_EQ(saveViewerConfig(ViewerConfig{}, temp / "ViewerConfig.json"), kConfigOk);
    auto viewer = startViewer(x, temp.path(), {});
    using Size = std::pair<int, int>;
    auto size = [&] {
        const XSession::Geometry g = x.windowGeometry("HALDEN ToF Viewer");
        return Size{g.width, g.height};
    };
    ASSERT_TRUE(waitFor([&] { return size() == Size{1612, 600}; }, 60s)) << size().first;
    Widgets w(temp.path());
    // Drawn: the status reads "Closed".
    ASSERT_TRUE(waitFor([&] { return w.value("Status/Device Status") == "Closed"; }, 60s));
    const auto drawn = [&w](const char* path) {
        return [&w, path] {
            w.read();
            return w.find(path) != nullptr;
        };
    };
    const auto sized = [&](int width, int height) { return [&size, width, height] { return size() == Size{width, height}; }; };

    ASSERT_TRUE(clickNamed(x, w, "View Setting", drawn("View Setting/Window Size")));
    ASSERT_TRUE(clickNamed(x, w, "View Setting/Window Size", drawn("View Setting/Window Size/Double Size")));
    ASSERT_TRUE(clickNamed(x, w, "View Setting/Window Size/Double Size", sized(3224, 1200))) << size().first;

    // Double size: the "Other" window at (2348, 1032); "Hide" hides the
    // control panel.
    ASSERT_TRUE(waitFor(drawn("Other/Hide"), 30s));
    const float hideX = w.find("Other/Hide")->x0;
    EXPECT_GT(hideX, 2348.0f);
    ASSERT_TRUE(clickNamed(x, w, "Other/Hide", sized(2624, 1200))) << size().first;
    // Hidden: "Other" moved 600 pixels (the doubled panel width) to the
    // left, its button now reads "Show", and no control panel shows.
    ASSERT_TRUE(waitFor(drawn("Other/Show"), 30s));
    EXPECT_EQ(w.find("Other/Show")->x0, hideX - 600);
    EXPECT_EQ(w.find("View Setting"), nullptr) << "no control panel";
    ASSERT_TRUE(clickNamed(x, w, "Other/Show", sized(3224, 1200))) << size().first;
    EXPECT_TRUE(waitFor(drawn("View Setting"), 30s)) << "the control panel";

    const unsigned long win = x.findWindow("HALDEN ToF Viewer");
    ASSERT_NE(win, 0u);
    ASSERT_TRUE(x.closeWindow(win));
    EXPECT_EQ(viewer->wait(60s), 0);
    EXPECT_EQ(unexpectedLines(readAll(temp / "stderr.txt")), std::vector<std::string>{});
}

}  // namespace
}  // namespace qor::viewer::test
