// The RAW window's mosaic and life cycle, on a recording fake of the
// window system (no display needed).
#include "render/color_table.h"
#include "render/display_raw.h"
#include "render/draw_image.h"
#include "render/gray_table.h"
#include "render_fixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace qor {
namespace {

using testing_render::plane;
using testing_render::planeFormat;

// Stands in for the window system. It keeps each created window in a map by its handle, with its
// size, title, visibility, owner, enter callback and the pixels last presented, so tests can
// inspect them without a display.
class FakeWindows : public RawWindowSystem {
public:
    struct Window {
        int width = 0, height = 0;
        std::string title;
        bool visible = false;
        DisplayRaw* owner = nullptr;
        RawCursorEnterFn enter = nullptr;
        int presents = 0;
        std::vector<std::uint32_t> shown;
    };

    // Every call counts in `created`, failed ones included. `failNext` makes only the next call
    // return null and then resets itself.
    GLFWwindow* create(int width, int height, const char* title, bool visible, DisplayRaw& owner) override {
        ++created;
        if (failNext) {
            failNext = false;
            return nullptr;
        }
        // The handle is a counter turned into a pointer and is only used as a map key. Starting
        // above 0x1000 keeps it from ever being null.
        auto* handle = reinterpret_cast<GLFWwindow*>(static_cast<std::uintptr_t>(++lastId));
        // The enter callback stays null until setCursorCallbacks is called.
        windows[handle] = {width, height, title, visible, &owner, nullptr, 0, {}};
        return handle;
    }
    void destroy(GLFWwindow* w) override { windows.erase(w); }
    bool isVisible(GLFWwindow* w) override { return windows.at(w).visible; }
    void show(GLFWwindow* w) override { windows.at(w).visible = true; }
    void hide(GLFWwindow* w) override { windows.at(w).visible = false; }
    // Only the enter callback is recorded; the position callback is dropped.
    void setCursorCallbacks(GLFWwindow* w, RawCursorEnterFn enter, RawCursorPosFn) override {
        windows.at(w).enter = enter;
    }
    // Copies width x height pixels, so a test can compare exactly what the display handed over.
    void present(GLFWwindow* w, int width, int height, const std::uint32_t* px) override {
        auto& win = windows.at(w);
        ++win.presents;
        win.shown.assign(px, px + static_cast<std::size_t>(width) * height);
    }

    // The only window, which the test expects to exist.
    Window& only() {
        EXPECT_EQ(windows.size(), 1u);
        return windows.begin()->second;
    }
    // The user presses the title bar's close button.
    void userCloses() { only().owner->closedByUser(); }

    std::map<GLFWwindow*, Window> windows;
    int created = 0;
    bool failNext = false;

private:
    std::uintptr_t lastId = 0x1000;
};

// The display is built on the fixture's renderers and the fake, so renderer pictures feed its
// mosaic and every window operation lands in the fake.
struct DisplayRawTest : ::testing::Test {
    std::shared_ptr<GrayTable> greys = std::make_shared<GrayTable>();
    RendererArray renderers = createRenderers(std::make_shared<ColorTable>(), greys);
    std::shared_ptr<FakeWindows> fake = std::make_shared<FakeWindows>();
    DisplayRaw display{renderers, fake};

    // A mode with `n` RAW planes of w x h.
    static ImageFormats rawMode(int n, std::uint16_t w, std::uint16_t h) {
        ImageFormats f{};
        f[Depth] = planeFormat(w, h);
        for (int i = 0; i < n; ++i) {
            f[RawG1 + i] = planeFormat(w, h);
        }
        return f;
    }
    // Draws plane i filled with grey level `level` (samples 257 x level).
    void fill(int i, std::uint16_t level) {
        // The sample count comes from the renderer's own format, so the renderer needs a format
        // before `fill` gives it a full plane.
        auto& r = *renderers[kDrawRaw1 + i];
        // 257 x level makes the default grey table show `level`, as 257 * 10 shows grey(10) in the
        // renderer tests.
        r.draw(plane(std::vector<std::uint16_t>(r.format().pixels, static_cast<std::uint16_t>(257 * level))));
    }
    static std::uint32_t grey(std::uint32_t level) { return 0xFF000000u | level << 16 | level << 8 | level; }
};

// Planes of 320 x 240 are laid out two per row: one plane gives 320 x 240, two give 640 x 240,
// three or four give 640 x 480, and the scale multiplies each side.
TEST_F(DisplayRawTest, WindowSizeFollowsThePlanes) {
    const struct {
        int planes;
        std::uint16_t scale;
        int width, height;
    } cases[] = {{1, 2, 640, 480}, {1, 1, 320, 240}, {2, 1, 640, 240}, {3, 1, 640, 480}, {4, 1, 640, 480},
                 {4, 2, 1280, 960}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.planes << " planes, scale " << c.scale);
        // Closing first makes setFormats create a fresh window at the new scale, instead of
        // keeping one of the same size.
        display.closeWindow();
        display.setScale(c.scale);
        display.setFormats(rawMode(c.planes, 320, 240));
        ASSERT_TRUE(display.hasWindow());
        EXPECT_EQ(display.planeCount(), c.planes);
        const auto& w = fake->only();
        EXPECT_EQ(w.width, c.width);
        EXPECT_EQ(w.height, c.height);
        EXPECT_EQ(w.title, "RAW Images");
        EXPECT_TRUE(w.visible);
        EXPECT_EQ(display.mosaic().size(), static_cast<std::size_t>(c.width) * c.height);
    }
    // Scale 2 from the last case stays in force, so one plane gives 320 * 2 = 640.
    display.setScale(0);
    display.closeWindow();
    display.setFormats(rawMode(1, 320, 240));
    EXPECT_EQ(fake->only().width, 640) << "0 leaves the scale";
}

TEST_F(DisplayRawTest, OnePlaneInDoubleSizeFillsTheWindow) {
    display.setScale(2);
    // The renderer is doubled too, so its picture is already 8 x 4 and the one-plane mosaic is
    // that picture unchanged.
    renderers[kDrawRaw1]->setScale(2);
    const ImageFormats mode = rawMode(1, 4, 2);
    renderers[kDrawRaw1]->setImageFormat(mode[RawG1]);
    display.setFormats(mode);
    fill(0, 9);
    display.updateMosaic();
    display.drawWindow();
    EXPECT_EQ(fake->only().shown, std::vector<std::uint32_t>(8 * 4, grey(9)));
    EXPECT_EQ(fake->only().shown, renderers[kDrawRaw1]->rgba());
}

TEST_F(DisplayRawTest, PlanesTakeTheirQuadrants) {
    // Planes of 2 x 1 give a 4 x 2 mosaic: planes 1 and 2 on the top row, plane 3 bottom-left,
    // plane 4 bottom-right. The fourth renderer gets the mode's empty RawG4 slot.
    const ImageFormats mode = rawMode(3, 2, 1);
    for (int i = 0; i < 4; ++i) {
        renderers[kDrawRaw1 + i]->setImageFormat(mode[RawG1 + i]);
    }
    display.setFormats(mode);
    ASSERT_EQ(display.windowWidth(), 4);
    ASSERT_EQ(display.windowHeight(), 2);
    fill(0, 1);
    fill(1, 2);
    fill(2, 3);
    display.updateMosaic();
    const std::uint32_t K = 0xFF000000;
    // Words 0-1 come from plane 1, 2-3 from plane 2, 4-5 from plane 3, and 6-7 stay opaque black.
    EXPECT_EQ(display.mosaic(), (std::vector<std::uint32_t>{grey(1), grey(1), grey(2), grey(2),  //
                                                             grey(3), grey(3), K, K}))
        << "three planes leave the lower-right quadrant black";

    const ImageFormats four = rawMode(4, 2, 1);
    // Once the fourth renderer has a format, it can fill the bottom-right quadrant, words 6 and 7.
    renderers[kDrawRaw1 + 3]->setImageFormat(four[RawG4]);
    display.setFormats(four);
    fill(3, 4);
    display.updateMosaic();
    EXPECT_EQ(display.mosaic()[6], grey(4));
    EXPECT_EQ(display.mosaic()[7], grey(4));

    // After clearing, the mosaic is opaque black again, and drawing presents all 8 pixels black.
    display.clearMosaic();
    display.drawWindow();
    EXPECT_EQ(fake->only().shown, std::vector<std::uint32_t>(8, K));
}

// Dropping to no RAW planes destroys the window and empties the mosaic. A second mode without
// planes must not try to create one.
TEST_F(DisplayRawTest, AModeWithoutRawPlanesLeavesNoWindow) {
    display.setFormats(rawMode(4, 320, 240));
    ASSERT_TRUE(display.hasWindow());
    display.setFormats(rawMode(0, 320, 240));
    EXPECT_FALSE(display.hasWindow());
    EXPECT_TRUE(fake->windows.empty());
    EXPECT_EQ(display.windowWidth(), 0);
    EXPECT_TRUE(display.mosaic().empty());
    const int created = fake->created;
    display.setFormats(rawMode(0, 320, 240));
    EXPECT_EQ(fake->created, created) << "none created";
}

TEST_F(DisplayRawTest, SameSizeKeepsTheWindowAndItsCallbacks) {
    display.setFormats(rawMode(3, 320, 240));
    display.setCursorCallbacks();
    EXPECT_EQ(fake->only().enter, &rawCursorEnterCallback);
    // Three and four planes both need 640 x 480, so the window is kept and nothing is created.
    display.setFormats(rawMode(4, 320, 240));  // still 640 x 480
    EXPECT_EQ(fake->created, 1);
    EXPECT_EQ(display.planeCount(), 4);
    // 640 x 240 differs, so a second window is created; only() also checks that the old one was
    // destroyed.
    display.setFormats(rawMode(2, 320, 240));  // 640 x 240: a new window
    EXPECT_EQ(fake->created, 2);
    EXPECT_EQ(fake->only().height, 240);
}

// A user close only hides the window. The hidden state survives both a repeat of the mode and a
// re-creation, until showWindow.
TEST_F(DisplayRawTest, ClosingOnlyHidesAndShowWindowBringsItBack) {
    const ImageFormats mode = rawMode(1, 2, 1);
    renderers[kDrawRaw1]->setImageFormat(mode[RawG1]);
    display.setFormats(mode);
    fake->userCloses();
    EXPECT_TRUE(display.hasWindow()) << "hidden, not destroyed";
    EXPECT_FALSE(fake->only().visible);
    fill(0, 5);
    display.updateMosaic();
    display.drawWindow();
    // Neither call reaches present while hidden.
    EXPECT_EQ(fake->only().presents, 0) << "a hidden window is neither updated nor drawn";

    display.setFormats(mode);  // the same mode again: stays hidden
    EXPECT_TRUE(display.isHidden());
    display.setFormats(rawMode(2, 2, 1));  // re-created: still hidden
    EXPECT_FALSE(fake->only().visible);

    display.showWindow();
    EXPECT_TRUE(fake->only().visible);
    // Showing presents at once. The grey(5) plane filled while hidden appears, so the mosaic is
    // rebuilt from the renderers on show.
    EXPECT_EQ(fake->only().presents, 1) << "shown with the current pictures";
    EXPECT_EQ(fake->only().shown[0], grey(5));
}

TEST_F(DisplayRawTest, ClosingTheDeviceForgetsTheHiddenWindow) {
    display.setFormats(rawMode(1, 320, 240));
    fake->userCloses();
    // rawCursor() is state shared with the cursor callbacks, so closing the window must reset it.
    rawCursor().inside = true;
    display.closeWindow();
    EXPECT_FALSE(display.hasWindow());
    EXPECT_FALSE(rawCursor().inside) << "the mouse cannot be in a destroyed window";
    display.setFormats(rawMode(1, 320, 240));
    // Closing the device also drops the hidden flag, so the next window is created visible.
    EXPECT_TRUE(fake->only().visible) << "the next device shows its RAW planes";
}

// A failed creation writes an error line to stderr and leaves no window. Updating and drawing are
// then called with no window.
TEST_F(DisplayRawTest, FailedCreationIsLoggedAndRetried) {
    fake->failNext = true;
    testing::internal::CaptureStderr();
    display.setFormats(rawMode(1, 320, 240));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[ERR][createWin:"), std::string::npos) << log;
    EXPECT_NE(log.find("failed to CreateWindow\n"), std::string::npos);
    EXPECT_FALSE(display.hasWindow());
    display.updateMosaic();
    display.drawWindow();
    display.setFormats(rawMode(1, 320, 240));
    // With no window, the same formats lead to another creation attempt, which now succeeds.
    EXPECT_TRUE(display.hasWindow()) << "the same mode tries again";
}

// The callbacks take a null window here, so they only update the shared cursor. Positions are
// truncated (641.7 to 641) and held to 0..65535, so -3 becomes 0 and 1e9 becomes 65535.
TEST(RawCursor, CallbacksTrackTheMouse) {
    rawCursorEnterCallback(nullptr, 1);
    rawCursorPosCallback(nullptr, 641.7, 1.2);
    EXPECT_TRUE(rawCursor().inside);
    EXPECT_EQ(rawCursor().x, 641);
    EXPECT_EQ(rawCursor().y, 1);
    rawCursorPosCallback(nullptr, -3.0, 1e9);
    EXPECT_EQ(rawCursor().x, 0);
    EXPECT_EQ(rawCursor().y, 65535);
    rawCursorEnterCallback(nullptr, 0);
    EXPECT_FALSE(rawCursor().inside);
}

}  // namespace
}  // namespace qor
