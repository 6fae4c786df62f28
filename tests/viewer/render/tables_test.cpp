// The depth colour table and the grey table against values worked out by
// hand from their rules.
#include "render/color_table.h"
#include "render/gray_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qor {
namespace {

// Colours are packed with alpha in the top byte and red in the low byte, as 0xFF0000BE for R = 190
// below shows: kDarkRed has red 0x7F and kBlue has blue 0xFF.
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kDarkRed = 0xFF00007F;
constexpr std::uint32_t kBlue = 0xFFFF0000;

// Puts one level into all three colour bytes with full alpha, so level 100 gives 0xFF646464.
std::uint32_t grey(std::uint32_t level) { return 0xFF000000u | level << 16 | level << 8 | level; }

TEST(ColorTable, OpaqueBlackUntilARangeIsSet) {
    // A table without a range maps every depth, 0 and 0xFFFF included, to opaque black.
    const ColorTable table;
    EXPECT_EQ(table.lookup(0), kBlack);
    EXPECT_EQ(table.lookup(2000), kBlack);
    EXPECT_EQ(table.lookup(0xFFFF), kBlack);
}

TEST(ColorTable, Range1000To3000) {
    ColorTable table;
    // Keys start every 250 mm from 1000: key 2 at 1500, key 4 at 2000 and key 7 at 2750.
    table.setRange({1000, 3000});
    // f = 2000 / 8 = 250 entries per segment.
    const struct {
        std::uint16_t depth;
        std::uint32_t rgba;
    } cases[] = {
        {0, kWhite},           // no measurement
        {1, kDarkRed},         // below the range
        {999, kDarkRed},
        {1000, kDarkRed},      // key 0
        {1001, kDarkRed},      // k = 1 repeats the key
        {1125, 0xFF0000BE},    // R = trunc(127 + 128/250 x 124) = 190
        {1249, 0xFF0000FD},    // R = trunc(127 + 128/250 x 248) = 253
        {1250, 0xFF0000FF},    // key 1 starts segment 1
        {1500, 0xFF007FFF},    // key 2
        {2000, 0xFF7FFFFF},    // key 4
        {2750, 0xFFFF7F00},    // key 7
        {2999, 0xFFFF0100},    // G = trunc(127 - 127/250 x 248) = 1
        {3000, kBlue},         // from max on
        {65534, kBlue},
        {65535, kBlack},       // invalid
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table.lookup(c.depth), c.rgba) << "depth " << c.depth;
    }
    // The array lookup agrees with the single lookup on the special values: no measurement, min,
    // max and invalid.
    std::uint16_t samples[] = {0, 1000, 3000, 65535};
    std::uint32_t out[4] = {};
    table.lookup(samples, 4, out);
    EXPECT_EQ(out[0], kWhite);
    EXPECT_EQ(out[1], kDarkRed);
    EXPECT_EQ(out[2], kBlue);
    EXPECT_EQ(out[3], kBlack);
}

TEST(ColorTable, NarrowRangesTakeTheKeysDirectly) {
    ColorTable table;
    table.setRange({100, 103});  // d = 3 < 8
    // With fewer than 8 entries the keys are not interpolated, and depth 100 + k gets key k.
    for (std::uint16_t k = 0; k < 3; ++k) {
        EXPECT_EQ(table.lookup(100 + k), ColorTable::kKeys[k]) << k;
    }
    EXPECT_EQ(table.lookup(103), kBlue) << "key 3 at max is overwritten: from max on blue";
    EXPECT_EQ(table.lookup(99), kDarkRed);
    table.setRange({200, 200});  // d = 0: the single entry is key 0, then blue
    EXPECT_EQ(table.lookup(200), kBlue) << "max .. 0xFFFE is blue, max included";
    EXPECT_EQ(table.lookup(199), kDarkRed);
}

TEST(ColorTable, ShortSegmentsStayWithinAByte) {
    // d = 15, f = 1: the last segment runs 8 entries for one key step, so an
    // unbounded green channel would go far below 0.
    ColorTable table;
    table.setRange({1, 16});
    // With f = 1, key 7 starts at 1 + 7 = 8.
    EXPECT_EQ(table.lookup(8), 0xFFFF7F00) << "key 7";
    EXPECT_EQ(table.lookup(9), 0xFFFF7F00) << "k = 1 repeats the key";
    // Depths 10 to 15, still below max, come out plain blue.
    for (std::uint16_t d = 10; d < 16; ++d) {
        EXPECT_EQ(table.lookup(d), kBlue) << d;
    }
}

TEST(ColorTable, MaxOf0xFFFFIsStoredAs0xFFFEAndRepeatsAreIgnored) {
    ColorTable table;
    // A max of 0xFFFF is stored as 0xFFFE, so 0xFFFF keeps its invalid black.
    table.setRange({0, 0xFFFF});
    EXPECT_EQ(table.range().max, 0xFFFE);
    EXPECT_EQ(table.lookup(0xFFFF), kBlack);
    EXPECT_EQ(table.lookup(0), kWhite);
    EXPECT_EQ(table.lookup(1), kDarkRed) << "key 0 at the range start (min 0 is overwritten white)";
}

TEST(ColorTable, BarRowsRepeatTheRangeColours) {
    ColorTable table;
    table.setRange({1000, 3000});
    std::vector<std::uint32_t> bar;
    // A bar 4 columns wide and 2 rows high, stored row by row.
    table.makeBar({1000, 3000}, 4, 2, bar);
    // column i: 1000 + 2001 x i / 4 = 1000, 1500, 2000, 2500
    const std::vector<std::uint32_t> row = {kDarkRed, 0xFF007FFF, 0xFF7FFFFF, 0xFFFFFF00};
    ASSERT_EQ(bar.size(), 8u);
    EXPECT_EQ(std::vector<std::uint32_t>(bar.begin(), bar.begin() + 4), row);
    EXPECT_EQ(std::vector<std::uint32_t>(bar.begin() + 4, bar.end()), row);

    // A bar over a wider range than the colours shows the range's ends.
    table.makeBar({0, 65534}, 2, 1, bar);
    // Column 0 is depth 0, which is white; column 1 is 0 + 65535 / 2 = 32767, past the max of 3000
    // and so blue.
    EXPECT_EQ(bar, (std::vector<std::uint32_t>{kWhite, kBlue}));
    // A width of zero gives an empty bar whatever the height.
    table.makeBar({0, 65534}, 0, 20, bar);
    EXPECT_TRUE(bar.empty());
}

TEST(GrayTable, GainOneGammaOneIsSampleOver257) {
    const GrayTable table;
    // For example, 25705 / 257 = 100 and 65279 / 257 = 254, while 256 still gives 0.
    for (std::uint16_t v : {0, 256, 257, 25705, 65279, 65535}) {
        EXPECT_EQ(table.lookup(v), grey(v / 257u)) << v;
    }
}

TEST(GrayTable, GainSaturatesAndGammaBends) {
    GrayTable table;
    table.setGain(2.0f);
    EXPECT_EQ(table.lookup(32768), grey(255)) << "2 x 32768 saturates";
    EXPECT_EQ(table.lookup(65535), grey(255));
    EXPECT_EQ(table.lookup(32767), grey(254)) << "65534 / 257";
    table.setGain(1.0f);
    table.setGamma(2.0f);
    // trunc(sqrt(16384 / 65535) x 65535) = 32767; / 257 = 127
    EXPECT_EQ(table.lookup(16384), grey(127));
    EXPECT_EQ(table.lookup(1000), grey(31));  // 8095 / 257
    std::uint16_t samples[] = {16384, 1000};
    std::uint32_t out[2] = {};
    table.lookup(samples, 2, out);
    EXPECT_EQ(out[0], grey(127));
    EXPECT_EQ(out[1], grey(31));
    EXPECT_FLOAT_EQ(table.gamma(), 2.0f);
}

TEST(GrayTable, NonsenseGainAndGammaNeverIndexOutsideTheTables) {
    GrayTable table;
    table.setGain(-3.0f);
    EXPECT_EQ(table.lookup(1000), grey(0)) << "a negative product counts as 0";
    // A NaN gain gives 0 as well.
    table.setGain(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(table.lookup(1000), grey(0));
    table.setGain(1.0f);
    // Stderr is captured around both refused calls so that the error line can be searched for.
    testing::internal::CaptureStderr();
    table.setGamma(0.0f);
    table.setGamma(std::numeric_limits<float>::quiet_NaN());
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[ERR][setGamma:"), std::string::npos) << log;
    EXPECT_FLOAT_EQ(table.gamma(), 1.0f) << "refused, the curve kept";
    // 25705 / 257 = 100 shows that the gamma of 1 is still in use.
    EXPECT_EQ(table.lookup(25705), grey(100));
}

}  // namespace
}  // namespace qor
