// The device control panels' arithmetic: numbers typed into the fields,
// recording limits, jumps and the progress slider, and the panels' widths.
#include "app/device_control_layout.h"
#include "app/device_control_rules.h"

#include <gtest/gtest.h>

namespace qor::viewer {
namespace {

// Only plain decimal digits are accepted: a sign, a dot, a space or a letter anywhere gives 0, as
// does empty text. Values past 2^32-1 clamp to 4294967295 instead of wrapping, so "4294967296"
// still gives 0xFFFFFFFF.
TEST(ParseNumber, DecimalDigitsOnlyWithinThirtyTwoBits) {
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"", 0},           {"0", 0},          {"42", 42},        {"007", 7},
        {"4294967295", 0xFFFFFFFFu},          {"4294967296", 0xFFFFFFFFu},
        {"99999999999999999999", 0xFFFFFFFFu}, {"-3", 0},        {"+3", 0},
        {"1.5", 0},        {" 1", 0},         {"1 ", 0},         {"abc", 0},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(parseNumber(text), value) << '"' << text << '"';
    }
}

// A record length is at least 1 and clamps to 32 bits. Jump hours keep any digit string, while
// minutes and seconds wrap 60 to 0 and keep 59.
TEST(FieldTexts, LengthAndJumpEntriesAfterAnEdit) {
    EXPECT_EQ(normalizeRecordLength("0"), "1");
    EXPECT_EQ(normalizeRecordLength(""), "1");
    EXPECT_EQ(normalizeRecordLength("25"), "25");
    EXPECT_EQ(normalizeRecordLength("9999999999"), "4294967295");

    EXPECT_EQ(normalizeJumpHours(""), "0");
    EXPECT_EQ(normalizeJumpHours("0"), "0");
    EXPECT_EQ(normalizeJumpHours("99999999"), "99999999");
    EXPECT_EQ(normalizeJumpMinSec("60"), "0");
    EXPECT_EQ(normalizeJumpMinSec("0"), "0");
    EXPECT_EQ(normalizeJumpMinSec(""), "0");
    EXPECT_EQ(normalizeJumpMinSec("1"), "1");
    EXPECT_EQ(normalizeJumpMinSec("59"), "59");
}

// Frames are length times fps in hundredths, for example 10 s at 3000 gives 300, and per file is
// packing times the same rate, so 60 s gives 1800.
TEST(PlanRecording, LimitsAndFrameCounts) {
    struct Case {
        std::uint32_t length;
        std::uint8_t packing;
        std::uint16_t fps;
        RecordRefusal refusal;
        std::uint32_t frames;
        std::uint16_t perFile;
    };
    // 143165577 s at 30 fps is 4294967310 frames, past 2^32-1, so it is refused. 218 s at 300 fps
    // is 65400 frames per file and still fits 16 bits. At 0.50 fps, 1 s is half a frame: it is too
    // short as a length and also too short as a packing.
    const Case cases[] = {
        {10, 60, 3000, RecordRefusal::None, 300, 1800},
        // Just below 2^32 frames at 30.00 fps, and one second more.
        {143165576, 60, 3000, RecordRefusal::None, 4294967280u, 1800},
        {143165577, 60, 3000, RecordRefusal::LengthOver, 0, 0},
        // 255 s at 300.00 fps is 76500 frames per file.
        {10, 255, 30000, RecordRefusal::PackingOver, 0, 0},
        {10, 218, 30000, RecordRefusal::None, 3000, 65400},
        {0, 60, 3000, RecordRefusal::NoLength, 0, 0},
        {10, 0, 3000, RecordRefusal::PackingTooShort, 0, 0},
        {1, 60, 50, RecordRefusal::LengthTooShort, 0, 0},
        {4, 1, 50, RecordRefusal::PackingTooShort, 0, 0},
    };
    for (const Case& c : cases) {
        // The packing is printed through int because a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << c.length << " s, packing " << int{c.packing} << " s, fps " << c.fps);
        const RecordPlan plan = planRecording(c.length, c.packing, c.fps);
        EXPECT_EQ(plan.refusal, c.refusal);
        EXPECT_EQ(plan.frames, c.frames);
        EXPECT_EQ(plan.packing, c.perFile);
    }
}

TEST(Jumps, ToATimeAndAlongTheProgressSlider) {
    // 900 frames at 30.00 fps: 30 s.
    EXPECT_EQ(jumpFrame(0, 0, 10, 3000, 900), 300u);
    EXPECT_EQ(jumpFrame(0, 0, 30, 3000, 900), 899u);  // exactly the length: the last frame
    EXPECT_EQ(jumpFrame(0, 0, 31, 3000, 900), std::nullopt);
    EXPECT_EQ(jumpFrame(0, 1, 0, 3000, 900), std::nullopt);
    EXPECT_EQ(jumpFrame(1, 0, 0, 2997, 200000), 107892u);
    // The largest entry does not overflow.
    EXPECT_EQ(jumpFrame(99999999, 59, 59, 0xFFFF, 0xFFFFFFFFu), std::nullopt);
    EXPECT_EQ(jumpFrame(0, 0, 0, 3000, 0), 0u);

    // The slider percent picks percent × length / 100, and 100 % clamps to the last frame, 899 of
    // 900.
    EXPECT_EQ(progressFrame(900, 100), 899u);
    EXPECT_EQ(progressFrame(900, 50), 450u);
    EXPECT_EQ(progressFrame(900, 0), 0u);
    // 4294967295 × 99 exceeds 32 bits, and the expected 4252017622 is the product divided by 100
    // without wrapping.
    EXPECT_EQ(progressFrame(0xFFFFFFFFu, 99), 4252017622u);
    // An empty recording gives frame 0, even at 100 %.
    EXPECT_EQ(progressFrame(0, 100), 0u);
}

TEST(DeviceControlLayout, WidthsScaleWithTheLayout) {
    const DeviceControlLayout d = deviceControlLayout(computeLayout(SizeMode::Default, false));
    EXPECT_EQ(d.wide, 267.0f);
    EXPECT_EQ(d.value, 130.0f);
    EXPECT_EQ(d.valueX, 166.0f);
    EXPECT_EQ(d.directoryButton, 80.0f);
    EXPECT_EQ(d.directoryField, 183.0f);
    EXPECT_EQ(d.lengthField, 100.0f);
    EXPECT_EQ(d.lengthX, 116.0f);
    EXPECT_EQ(d.jumpField, 50.0f);
    EXPECT_EQ(d.jumpGap, 2.0f);
    EXPECT_EQ(d.jumpButton, 70.0f);
    EXPECT_EQ(d.jumpButtonX, 226.0f);

    // The doubled layout is not twice the default: the wide width is 567, not 534.
    const DeviceControlLayout x = deviceControlLayout(computeLayout(SizeMode::Double, false));
    EXPECT_EQ(x.wide, 567.0f);
    EXPECT_EQ(x.valueX, 336.0f);
    EXPECT_EQ(x.directoryField, 399.0f);
    EXPECT_EQ(x.lengthX, 194.0f);
    EXPECT_EQ(x.jumpButtonX, 456.0f);
}

}  // namespace
}  // namespace qor::viewer
