// The lens facade: its three states, the lens-record validation and the
// refusals with their messages.
#include "lens_fixture.h"
#include "log_capture.h"

#include <sorrel/lens_conv.h>

#include <gtest/gtest.h>

namespace qor {
namespace {

using test::makeLens;
using test::PinholeCoefs;
using test::planeFormat;

// A 64 x 48 sensor with fx = fy = 40, the centre at (32, 24), a focal length of 40 and thinning 1
// x 1. The validation cases below each change one field of a copy of it.
const LensInfo kLens = makeLens(64, 48, PinholeCoefs{40, 40, 32, 24}, 40);
const ImageFormat kFormat = planeFormat(64, 48);

// Every conversion of the facade, with what it returned.
std::vector<Result> convertAll(LensConv& conv) {
    // The planes are sized to kFormat, 64 x 48 = 3072 samples, and the cloud has one point per
    // sample. In the ready state each conversion therefore gets storage that matches the
    // configured format.
    ImageData in, out;
    in.resize(kFormat);
    out.resize(kFormat);
    PcdData pcd;
    pcd.data.resize(kFormat.pixels);
    // Each of the three conversions is called through both its plane overload and its raw-pointer
    // overload, giving six results in this order.
    return {conv.correctDist(in, true, out),
            conv.correctDist(in.data.data(), true, out.data.data()),
            conv.convPcdCamera(in, pcd),
            conv.convPcdCamera(in.data.data(), pcd.data.data()),
            conv.convPcdWorld(in, pcd),
            conv.convPcdWorld(in.data.data(), pcd.data.data())};
}

// Walks the facade through its states in order: fresh, lens record set, format set (ready), and
// finally moved-from.
TEST(LensConv, StateMachine) {
    LensConv conv;
    {
        // On a fresh facade every conversion is refused, and each function logs its own error line
        // ending in "Not Ready".
        test::LogCapture log;
        for (Result r : convertAll(conv)) {
            EXPECT_EQ(r, InvalidState);
        }
        const std::string text = log.text();
        for (const char* fn : {"[ERR][correctDist:", "[ERR][convPcdCamera:", "[ERR][convPcdWorld:"}) {
            EXPECT_NE(text.find(fn), std::string::npos) << fn;
        }
        EXPECT_NE(text.find("Not Ready\n"), std::string::npos);
    }
    {
        test::LogCapture log;
        // setFormat before setLensPrm is refused with "Not initialized", so the lens record must
        // come first.
        EXPECT_EQ(conv.setFormat(kFormat), InvalidState);
        const std::string text = log.text();
        EXPECT_NE(text.find("[ERR][setFormat:"), std::string::npos);
        EXPECT_NE(text.find("Not initialized\n"), std::string::npos);
    }
    EXPECT_EQ(conv.setPosOrgRotation(PosOrgRotation{}), Success);  // any state
    ASSERT_EQ(conv.setLensPrm(kLens, test::kPinholeFov), Success);
    {
        test::LogCapture log;
        // A zero-pixel format is refused while only the lens record is set, and the message names
        // the pixel count.
        EXPECT_EQ(conv.setFormat(ImageFormat{}), InvalidArgument);
        EXPECT_NE(log.text().find("pixels = 0\n"), std::string::npos);
        // Still only lens parameters: conversions refused.
        EXPECT_EQ(conv.correctDist(nullptr, true, nullptr), InvalidState);
    }
    ASSERT_EQ(conv.setFormat(kFormat), Success);
    for (Result r : convertAll(conv)) {
        EXPECT_EQ(r, Success);
    }
    // Ready accepts every format, an empty one too, and stays ready.
    EXPECT_EQ(conv.setFormat(ImageFormat{}), Success);
    // Restores kFormat so that convertAll's 64 x 48 buffers match the configured format again.
    EXPECT_EQ(conv.setFormat(kFormat), Success);
    // A refused record changes nothing.
    LensInfo bad = kLens;
    // A zero sensor width is invalid. Conversions still succeeding after the refusal shows that
    // the earlier record is kept.
    bad.sens_w = 0;
    test::LogCapture log;
    EXPECT_EQ(conv.setLensPrm(bad, test::kPinholeFov), InvalidArgument);
    for (Result r : convertAll(conv)) {
        EXPECT_EQ(r, Success);
    }

    // The moved-from facade refuses even setPosOrgRotation, which a fresh facade accepts. The
    // moved-to facade keeps the ready state, so null buffers get past the state check and fail
    // with InvalidArgument.
    LensConv moved(std::move(conv));
    EXPECT_EQ(conv.setLensPrm(kLens, test::kPinholeFov), InvalidState);  // NOLINT: moved-from on purpose
    EXPECT_EQ(conv.setPosOrgRotation(PosOrgRotation{}), InvalidState);
    EXPECT_EQ(moved.correctDist(nullptr, true, nullptr), InvalidArgument);  // ready, reaches the engine
}

TEST(LensConv, LensRecordValidation) {
    // 1.0 in the 64-bit form with 47 fraction bits.
    constexpr std::uint64_t kOne = std::uint64_t{1} << 47;
    struct Case {
        const char* what;
        void (*change)(LensInfo&);
        bool accepted;
    };
    // Both bounds are inclusive: crop 64 and centre 64 x kOne are accepted, while 65 and one
    // fraction bit above 64.0 are refused. A centre of -1.0 (sign bit plus kOne) is accepted.
    const Case cases[] = {
        {"valid", [](LensInfo&) {}, true},
        {"sensor width 0", [](LensInfo& l) { l.sens_w = 0; }, false},
        {"sensor height 0", [](LensInfo& l) { l.sens_h = 0; }, false},
        {"focal length 0", [](LensInfo& l) { l.focal_len = 0; }, false},
        {"crop x beyond sensor", [](LensInfo& l) { l.crop_x = 65; }, false},
        {"crop x at sensor edge", [](LensInfo& l) { l.crop_x = 64; }, true},
        {"crop y beyond sensor", [](LensInfo& l) { l.crop_y = 49; }, false},
        {"thinning w 0", [](LensInfo& l) { l.thin_w = 0; }, false},
        {"thinning h 0", [](LensInfo& l) { l.thin_h = 0; }, false},
        {"centre x at sensor edge", [](LensInfo& l) { l.dist[2] = 64 * kOne; }, true},
        {"centre x beyond sensor", [](LensInfo& l) { l.dist[2] = 64 * kOne + 1; }, false},
        {"centre y beyond sensor", [](LensInfo& l) { l.dist[3] = 48 * kOne + 1; }, false},
        {"negative centre", [](LensInfo& l) { l.dist[2] = (std::uint64_t{1} << 63) | kOne; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LensInfo lens = kLens;
        c.change(lens);
        // A fresh facade for each case. A refused record leaves it uninitialised, which setFormat
        // reveals by returning InvalidState.
        LensConv conv;
        test::LogCapture log;
        EXPECT_EQ(conv.setLensPrm(lens, test::kTableFov), c.accepted ? Success : InvalidArgument);
        const std::string text = log.text();
        EXPECT_EQ(text.find("[ERR][setLensPrm:") != std::string::npos, !c.accepted) << text;
        // Refused: still not initialised.
        EXPECT_EQ(conv.setFormat(kFormat), c.accepted ? Success : InvalidState);
    }

    LensInfo lens = kLens;
    // dist[2] and dist[3] below are 64 x kOne and 48 x kOne, edges accepted above, so crop_x = 70
    // is the only field out of range. The message still lists every field: focal length and centre
    // as raw hex words, the rest in decimal.
    lens.crop_x = 70;
    lens.crop_y = 3;
    lens.focal_len = 0x1f40000;
    lens.dist[2] = 0x20000000000000ull;
    lens.dist[3] = 0x18000000000000ull;
    LensConv conv;
    test::LogCapture log;
    EXPECT_EQ(conv.setLensPrm(lens, test::kTableFov), InvalidArgument);
    EXPECT_NE(log.text().find("Bad argument : focal_len={1f40000} sens={64,48}, crop={70,3}, thin={1,1}, "
                              "ctr={20000000000000,18000000000000}\n"),
              std::string::npos);
}

}  // namespace
}  // namespace qor
