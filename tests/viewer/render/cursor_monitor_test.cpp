// The cursor monitor's readout: where the mouse is and the averaged values
// under it.
#include "render/cursor_monitor.h"
#include "render/draw_image.h"
#include "render/color_table.h"
#include "render/gray_table.h"
#include "render_fixtures.h"

#include <gtest/gtest.h>

namespace qor {
namespace {

using testing_render::plane;
using testing_render::planeFormat;

// Each test starts from 8 x 6 Depth, IR and first two RAW formats, with depth sample i holding
// 1000 + i and IR sample i holding i, and with image window 0 (depth) at (300, 20) and window 1
// (IR) at (310, 20), each 8 x 6 at scale 1.
struct CursorMonitorTest : ::testing::Test {
    RendererArray renderers = createRenderers(std::make_shared<ColorTable>(), std::make_shared<GrayTable>());
    CursorMonitorInput in;
    RawCursor raw;

    CursorMonitorTest() {
        in.formats[Depth] = planeFormat(8, 6);
        in.formats[Ir] = planeFormat(8, 6);
        in.formats[RawG1] = planeFormat(8, 6);
        in.formats[RawG2] = planeFormat(8, 6);
        std::vector<std::uint16_t> depth(48), ir(48);
        for (std::uint16_t i = 0; i < 48; ++i) {
            depth[i] = static_cast<std::uint16_t>(1000 + i);
            ir[i] = static_cast<std::uint16_t>(i);
        }
        depth[8 * 1 + 3] = 0xFFFF;  // (3, 1): nothing valid
        // Renderer k is paired with format slot k, so the loop relies on the renderer indices and
        // the format indices lining up.
        for (std::size_t k = 0; k < 4; ++k) {
            renderers[k]->setAverageFrames(150);  // every frame is a period
            renderers[k]->setImageFormat(in.formats[k]);
        }
        renderers[kDrawDepth]->draw(plane(depth));
        renderers[kDrawIr]->draw(plane(ir));
        in.windows[0] = {kWindowDepth, 300.0f, 20.0f, 8, 6};
        in.windows[1] = {kWindowIr, 310.0f, 20.0f, 8, 6};
    }
    // The readout is taken from the fixture's current input, RAW cursor and renderers, so a test
    // can change them between calls.
    CursorReadout read() { return readCursorMonitor(in, raw, renderers); }
};

// (10, 10) lies left of and above both image windows, and the RAW cursor is not inside.
TEST_F(CursorMonitorTest, NoPositionShowsDashes) {
    in.mouseX = 10.0f;
    in.mouseY = 10.0f;
    const CursorReadout r = read();
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.position, "Pos  (---,---)");
    EXPECT_EQ(r.depth, "-----");
    EXPECT_EQ(r.ir, "-----");
}

TEST_F(CursorMonitorTest, ImageWindowsGiveThePosition) {
    // 305.9 - 300 = 5.9 gives column 5 and 22.5 - 20 = 2.5 gives row 2; sample 2 * 8 + 5 = 21
    // gives depth 1021 and IR 21, right-aligned in five characters.
    in.mouseX = 305.9f;  // window 0, (5, 2)
    in.mouseY = 22.5f;
    CursorReadout r = read();
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.position, "Pos  (5,2)");
    EXPECT_EQ(r.depth, " 1021");
    EXPECT_EQ(r.ir, "   21");

    // The IR window also yields a depth reading: 311 - 310 = 1 and 25 - 20 = 5 give sample 5 * 8 +
    // 1 = 41, so depth 1041.
    in.mouseX = 311.0f;  // window 1 (IR), (1, 5)
    in.mouseY = 25.0f;
    r = read();
    EXPECT_EQ(r.position, "Pos  (1,5)");
    EXPECT_EQ(r.depth, " 1041");

    in.mouseX = 303.0f;  // (3, 1) has no valid depth
    in.mouseY = 21.0f;
    EXPECT_EQ(read().depth, "-----");

    // Only these two windows are set, so after this neither one is an image window that can give a
    // position.
    in.windows[0].kind = kWindowPointCloud;  // the cloud gives no position
    in.windows[1].kind = kWindowNone;
    EXPECT_FALSE(read().found);
}

// At scale 2 the window is 16 x 12. 315 - 300 = 15 and 31 - 20 = 11 are halved and truncated to
// sample (7, 5).
TEST_F(CursorMonitorTest, DoubleSizeHalvesThePosition) {
    in.scale = 2;
    in.windows[0] = {kWindowDepth, 300.0f, 20.0f, 16, 12};
    in.mouseX = 315.0f;  // (15, 11) in the doubled image: sample (7, 5)
    in.mouseY = 31.0f;
    EXPECT_EQ(read().position, "Pos  (7,5)");
    // 316 - 300 = 16 equals the window width, so the point is one past the last column.
    in.mouseX = 316.0f;
    EXPECT_FALSE(read().found) << "right of the image";
}

// The mouse is at the window origin, sample 0. A format of size 0 shows dashes, while the IR plane
// still reads its sample 0.
TEST_F(CursorMonitorTest, MissingPlanesShowDashes) {
    in.mouseX = 300.0f;
    in.mouseY = 20.0f;
    in.formats[Depth].size = 0;
    CursorReadout r = read();
    EXPECT_EQ(r.depth, "-----");
    EXPECT_EQ(r.ir, "    0");
    in.formats[Ir].size = 0;
    EXPECT_EQ(read().ir, "-----");
}

// The RAW cursor is checked before the image windows, even though the mouse is also over window 0.
TEST_F(CursorMonitorTest, TheRawWindowComesFirst) {
    in.mouseX = 305.0f;  // also over image window 0
    in.mouseY = 22.0f;
    raw.inside = true;
    raw.x = 9;  // RAW plane 1's quadrant starts at column 8: sample (1, 4)
    raw.y = 4;
    CursorReadout r = read();
    EXPECT_EQ(r.position, "Pos  (1,4)");
    // Depth is read at the RAW plane's position (1, 4): 1000 + 4 * 8 + 1 = 1033.
    EXPECT_EQ(r.depth, " 1033");
    // Only RawG1 and RawG2 have formats. Row 7 is past their 6 rows, and there is no plane below
    // them to map it.
    raw.y = 7;  // below both planes of the top row; planes 2 and 3 are absent
    EXPECT_FALSE(read().found) << "inside the RAW window, but on no plane";
}

}  // namespace
}  // namespace qor
