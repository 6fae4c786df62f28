// "Save Picture": the depth image as shown (false colour, doubled in Double
// size), the IR image and the main window as PNG files, read back with
// libpng and compared with the colour and grey tables; names that are
// never reused, and the refusals of the snapshot export.
#include "persist/picture_saver.h"

#include "lens_fixture.h"
#include "log_capture.h"
#include "png_read.h"
#include "render/color_table.h"
#include "render/draw_depth.h"
#include "render/draw_gray.h"
#include "render/gray_table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qor::viewer {
namespace {

namespace fs = std::filesystem;
using test::readPng;
using test::ReadBack;
using test::TempDir;

// One fixed second that every saver here uses as its clock, so stampOf(kNoon) gives exactly the
// names the saver has to produce.
constexpr std::time_t kNoon = 1718452800;
// 2^40 bytes, far more than these small pictures need plus the spare of about a billion bytes that
// RefusalsOfTheTargetAndTheSpace checks.
constexpr std::uint64_t kPlenty = 1ull << 40;

// Builds a saver whose space query always succeeds and reports `available`, and whose clock always
// returns `now`, so a test controls both the disk-space rule and the file names without asking the
// real volume.
PictureSaver saverWith(std::uint64_t available, std::time_t now = kNoon) {
    return PictureSaver(
        [available](const fs::path&, std::uint64_t& out) {
            out = available;
            return Success;
        },
        [now] { return now; });
}

// The name prefix the test expects, "Picture_" followed by the local date and time to the second;
// localtime_r fills a local struct instead of a shared one.
std::string stampOf(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "Picture_%Y%m%d_%H%M%S", &local);
    return text;
}

// The tables are shared with the renderers, so a test can look up an expected pixel with the very
// tables that coloured the picture.
struct PictureSaverTest : ::testing::Test {
    TempDir dir;
    std::shared_ptr<ColorTable> colors = std::make_shared<ColorTable>();
    std::shared_ptr<GrayTable> greys = std::make_shared<GrayTable>();
    DrawDepth depth{colors};
    DrawGray ir{greys};
    // Depth and IR samples of the 4 x 2 planes.
    const std::vector<std::uint16_t> depthSamples{0, 999, 1000, 1500, 2000, 3000, 65534, 65535};
    const std::vector<std::uint16_t> irSamples{0, 257, 1000, 9000, 20000, 40000, 60000, 65535};

    // Range, scale and format are all set before draw(), so the drawn pictures already use them;
    // the one plane object is reused, first with the depth samples and then with the IR samples.
    PictureSaverTest() {
        // With the range 1000 to 3000, the samples 999, 1000, 1500, 2000 and 3000 fall on and
        // around both ends of the colour scale.
        colors->setRange({1000, 3000});
        depth.setScale(2);  // Double size: the picture is shown doubled
        depth.setImageFormat(qor::test::planeFormat(4, 2));
        ir.setImageFormat(qor::test::planeFormat(4, 2));
        ImageData plane;
        plane.data = depthSamples;
        depth.draw(plane);
        plane.data = irSamples;
        ir.draw(plane);
    }

    // Depth and IR come from what the renderers currently show; the window is a 3 x 2 picture
    // whose first three words are its bottom row, so the saver has to turn the rows over to write
    // the top row first.
    PictureSet pictures() {
        PictureSet set;
        set.depth = rendererPicture(depth);
        set.ir = rendererPicture(ir);
        // The main window as glReadPixels gives it: bottom row first.
        RgbaPicture window;
        window.width = 3;
        window.height = 2;
        window.pixels = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
        window.bottomUp = true;
        set.window = window;
        return set;
    }
};

// Sets the alpha byte to 0xFF; the PNG holds no alpha, so a table colour is compared after this
// change.
std::uint32_t opaque(std::uint32_t rgba) { return rgba | 0xFF000000u; }

TEST_F(PictureSaverTest, PicturesAsShownInTheSnapshotDirectory) {
    PictureSaver saver = saverWith(kPlenty);
    // A result of 0 is a successful save; the three files come out in the order Depth, IR, Window.
    ASSERT_EQ(saver.save(dir.path(), pictures()), 0);
    const std::string stamp = stampOf(kNoon);
    ASSERT_EQ(saver.written(), (std::vector<fs::path>{dir / (stamp + "_Depth.png"), dir / (stamp + "_IR.png"),
                                                       dir / (stamp + "_Window.png")}));

    const ReadBack d = readPng(saver.written()[0]);
    EXPECT_FALSE(d.hadAlpha) << "written as RGB";
    // 8 x 4 is the 4 x 2 plane doubled by setScale(2), so the file holds the picture as it is
    // shown.
    ASSERT_EQ(d.width, 8);
    ASSERT_EQ(d.height, 4);
    // Sample i lies at column i % 4, row i / 4 of the plane and covers a 2 x 2 block; the block's
    // top-left and bottom-right pixels are checked, e.g. i = 5 (3000) gives x = 1, y = 1, pixels
    // (2,2) and (3,3).
    for (int i = 0; i < 8; ++i) {
        const int x = i % 4;
        const int y = i / 4;
        SCOPED_TRACE(depthSamples[i]);
        const std::uint32_t expected = opaque(colors->lookup(depthSamples[i]));
        EXPECT_EQ(d.at(2 * x, 2 * y), expected);
        EXPECT_EQ(d.at(2 * x + 1, 2 * y + 1), expected);
    }
    // (0,0) is sample 0, (2,0) is sample 999, (2,2) is sample 3000 and (6,2) is sample 65535, by
    // the block mapping above.
    EXPECT_EQ(d.at(0, 0), 0xFFFFFFFFu) << "no measurement: white";
    EXPECT_EQ(d.at(2, 0), 0xFF00007Fu) << "near: dark red";
    EXPECT_EQ(d.at(2, 2), 0xFFFF0000u) << "far: blue";
    EXPECT_EQ(d.at(6, 2), 0xFF000000u) << "invalid: black";

    const ReadBack g = readPng(saver.written()[1]);
    // The IR picture is not doubled: setScale was applied only to the depth renderer.
    ASSERT_EQ(g.width, 4);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g.at(i % 4, i / 4), opaque(greys->lookup(irSamples[i]))) << irSamples[i];
    }

    const ReadBack w = readPng(saver.written()[2]);
    ASSERT_EQ(w.width, 3);
    ASSERT_EQ(w.height, 2);
    // The two stored rows come back swapped: the last three words of the picture's list come first
    // in the file.
    EXPECT_EQ(w.pixels, (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFF0000FF, 0xFF00FF00,
                                                    0xFFFF0000}))
        << "the window's top row first";
}

// A second save in the same second gets _2; a dangling link named with _3 for IR alone pushes even
// a window-only save to _4, so a number counts as taken when any of its names is in use.
TEST_F(PictureSaverTest, NamesAreNeverReused) {
    const std::string stamp = stampOf(kNoon);
    ASSERT_EQ(saverWith(kPlenty).save(dir.path(), pictures()), 0);
    const auto firstDepth = test::readText(dir / (stamp + "_Depth.png"));
    // A second save in the same second, and a name taken by a dangling link.
    PictureSaver again = saverWith(kPlenty);
    ASSERT_EQ(again.save(dir.path(), pictures()), 0);
    EXPECT_EQ(again.written().front(), dir / (stamp + "_2_Depth.png"));
    // fs::exists follows the link and reports false for a dangling one, yet the saver must still
    // treat the name as taken and must not write through the link.
    fs::create_symlink(dir / "elsewhere.png", dir / (stamp + "_3_IR.png"));
    PictureSet windowOnly;
    windowOnly.window = pictures().window;
    PictureSaver third = saverWith(kPlenty);
    ASSERT_EQ(third.save(dir.path(), windowOnly), 0);
    EXPECT_EQ(third.written(), (std::vector<fs::path>{dir / (stamp + "_4_Window.png")}));
    EXPECT_FALSE(fs::exists(dir / "elsewhere.png"));
    // The first save's depth file is byte for byte unchanged after the later saves.
    EXPECT_EQ(test::readText(dir / (stamp + "_Depth.png")), firstDepth);

    // Every name up to _99 taken: refused, nothing replaced.
    for (int n = 5; n <= 99; ++n) {
        test::writeText(dir / (stamp + "_" + std::to_string(n) + "_Window.png"), "");
    }
    qor::test::LogCapture log;
    EXPECT_EQ(saverWith(kPlenty).save(dir.path(), windowOnly), 5);
    EXPECT_NE(log.text().find("is already exists"), std::string::npos);
}

TEST_F(PictureSaverTest, RefusalsOfTheTargetAndTheSpace) {
    test::writeText(dir / "file", "x");
    const PictureSet set = pictures();
    // The space rule counts the depth PNG at its doubled size, 8 x 4, plus IR at 4 x 2 and the
    // window at 3 x 2.
    const std::uint64_t sum = pngSizeBound(8, 4) + pngSizeBound(4, 2) + pngSizeBound(3, 2);
    const struct {
        fs::path target;
        std::uint64_t available;
        int result;
        const char* log;
    } cases[] = {
        {dir / "missing", kPlenty, 7, "is not exists"},
        {dir / "file", kPlenty, 7, "is not directory"},
        {dir.path(), sum - 1, 10, "insufficient disk space"},
        {dir.path(), sum + 999999999, 10, "disk space is under limit size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        qor::test::LogCapture log;
        PictureSaver saver = saverWith(c.available);
        EXPECT_EQ(saver.save(c.target, set), c.result);
        EXPECT_NE(log.text().find(c.log), std::string::npos) << log.text();
        // A refused save writes no file.
        EXPECT_TRUE(saver.written().empty());
    }
    // The smallest available size that is accepted is the estimate plus 1000000000; sum +
    // 999999999 is refused above.
    EXPECT_EQ(saverWith(sum + 1000000000).save(dir.path(), set), 0) << "one byte more than the spare";

    qor::test::LogCapture log;
    // A set that holds no picture is refused with 9.
    EXPECT_EQ(saverWith(kPlenty).save(dir.path(), PictureSet{}), 9) << "nothing to save";
    DrawDepth noPlane{colors};
    // A renderer that never drew a plane yields an empty picture, which converts to false.
    EXPECT_FALSE(rendererPicture(noPlane)) << "a renderer without a plane has no picture";
}

}  // namespace
}  // namespace qor::viewer
