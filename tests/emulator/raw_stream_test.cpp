// The emulated stream: plane stacking per kind, the header encoding, and
// the frame queue with its losses and injected gaps.
#include "camera/emulated/emulator.h"

#include <gtest/gtest.h>

namespace qor::emu {
namespace {

TEST(RawStream, StacksThePlanesOfTheKind) {
    struct Case {
        std::uint8_t kind;
        unsigned height;  // in rows of 482
        std::array<bool, 6> planes;
    };
    const Case cases[] = {
        {0, 1, {1, 0, 0, 0, 0, 0}}, {1, 1, {0, 1, 0, 0, 0, 0}}, {2, 2, {1, 1, 0, 0, 0, 0}},
        {3, 6, {1, 1, 1, 1, 1, 1}}, {4, 4, {0, 0, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        StreamConfig cfg;
        cfg.mode = defaultConfig().modes[0];
        cfg.out_kind = c.kind;
        const RawStream s(cfg);
        EXPECT_EQ(s.width(), 640u);
        EXPECT_EQ(s.height(), 482u * c.height) << int(c.kind);
        const GroundTruth t = s.truth(5);
        for (int p = 0; p < 6; ++p) EXPECT_EQ(!t.planes[p].empty(), c.planes[p]) << int(c.kind) << " " << p;
    }
}

TEST(RawStream, HeaderCarriesNumberAndTemperature) {
    StreamConfig cfg;
    cfg.mode = defaultConfig().modes[0];
    cfg.mode.depth.item_columns = {0, 7, 0, 3, 0};
    cfg.out_kind = 0;
    cfg.temperature = 0xBEEF;
    const RawStream s(cfg);
    std::vector<std::uint16_t> img(s.samples());
    s.render(0x12345678, img.data());
    EXPECT_EQ(img[7] & 0xFFF, 0x678);
    EXPECT_EQ(img[8] & 0xFFF, 0x345);
    EXPECT_EQ(img[9], 0x12);
    EXPECT_EQ(img[640 + 3], 0xBE);
    EXPECT_EQ(img[640 + 4] & 0xFF, 0xEF);
    EXPECT_NE(img[7] & 0xF000, 0);  // noise above the used bits
}

// Counts of a decoded depth plane.
struct DepthCounts {
    std::size_t invalid = 0, zero = 0, valid = 0;
};

DepthCounts countDepth(const std::vector<std::uint16_t>& depth) {
    DepthCounts c;
    for (const std::uint16_t d : depth) (d == 0xFFFF ? c.invalid : d == 0 ? c.zero : c.valid)++;
    return c;
}

double mean(const std::vector<std::uint16_t>& v) {
    double sum = 0;
    for (const std::uint16_t x : v) sum += x;
    return v.empty() ? 0 : sum / v.size();
}

// The scene in both modes, scaled to each mode's range: the back wall at the
// top of the image at 90 % of the range's maximum, the floor at the bottom
// nearer, the box (left of the centre) nearer than the wall and brighter;
// the sphere moves between frames, the rest only by noise.
TEST(RawStream, ShowsTheSceneInEachMode) {
    for (const EmulatedMode& mode : defaultConfig().modes) {
        SCOPED_TRACE("mode " + std::to_string(mode.id));
        StreamConfig cfg;
        cfg.mode = mode;
        cfg.out_kind = 2;
        const RawStream s(cfg);
        const GroundTruth t = s.truth(0);
        const unsigned w = mode.depth.active_w;
        const unsigned h = mode.depth.active_h;
        ASSERT_EQ(t.planes[0].size(), std::size_t{w} * h);
        const auto at = [&](int plane, double u, double v) {
            return t.planes[plane][static_cast<std::size_t>(v * (h - 1)) * w + static_cast<std::size_t>(u * (w - 1))];
        };
        const double wall = 0.9 * mode.range_max;
        EXPECT_NEAR(at(0, 0.5, 0.05), wall, wall * 0.02);
        EXPECT_LT(at(0, 0.5, 1.0), at(0, 0.5, 0.85)) << "the floor comes nearer towards the bottom";
        EXPECT_LT(at(0, 0.5, 1.0), wall * 0.4);
        EXPECT_GE(at(0, 0.5, 1.0), mode.range_min);
        const double boxU = 0.32, boxV = 0.72;  // the middle of the box's front, 1800 mm ahead
        EXPECT_NEAR(at(0, boxU, boxV), 1800 * wall / 4500, 60) << "the box's front";
        EXPECT_GT(at(1, boxU, boxV), 3 * at(1, 0.5, 0.05)) << "the box is brighter than the wall";
        const DepthCounts c = countDepth(t.planes[0]);
        EXPECT_GT(c.valid, t.planes[0].size() / 2);

        const GroundTruth later = s.truth(static_cast<std::uint32_t>(mode.fps / 100 * mode.frame_step * 3 / 4));
        std::size_t moved = 0;
        for (std::size_t i = 0; i < t.planes[0].size(); ++i) {
            moved += std::abs(t.planes[0][i] - later.planes[0][i]) > 100 ? 1 : 0;
        }
        EXPECT_GT(moved, t.planes[0].size() / 100) << "the sphere swings";
        EXPECT_LT(moved, t.planes[0].size() / 5) << "nothing else moves";
    }
}

// Light times scale the IR and, with the IR dark threshold, decide which
// depths are too dark (0xFFFF); the RAW saturation threshold which are
// saturated (0). Mode 0, depth and IR.
TEST(RawStream, LightTimesAndThresholdsChangeIrAndInvalidSamples) {
    struct Case {
        const char* name;
        std::uint32_t light;
        std::uint32_t dark;
        std::uint32_t saturation;
        double irRatio;                 // mean IR relative to the defaults
        double invalidMin, invalidMax;  // share of 0xFFFF samples
        double zeroMin, zeroMax;        // share of 0 samples
    };
    const Case cases[] = {
        {"defaults", 800, 20, 3500, 1.0, 0.02, 0.1, 0, 0},
        {"short light: dark", 100, 20, 3500, 0.125, 0.5, 1.0, 0, 0},
        {"long light: the brightest saturate", 2000, 20, 3500, 2.5, 0, 0.05, 0.04, 0.1},
        {"long light, highest saturation threshold", 2000, 20, 4000, 2.5, 0, 0.05, 0.01, 0.04},
        {"high dark threshold", 800, 500, 3500, 1.0, 0.9, 1.0, 0, 0},
    };
    double defaultIr = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamConfig cfg;
        cfg.mode = defaultConfig().modes[0];
        cfg.mode.light_times.value = c.light;
        cfg.mode.ir_dark.value = c.dark;
        cfg.mode.raw_sat.value = c.saturation;
        cfg.out_kind = 2;
        const GroundTruth t = RawStream(cfg).truth(4);
        const double ir = mean(t.planes[1]);
        defaultIr = defaultIr == 0 ? ir : defaultIr;
        EXPECT_NEAR(ir / defaultIr, c.irRatio, c.irRatio * 0.1);
        const DepthCounts n = countDepth(t.planes[0]);
        const double size = static_cast<double>(t.planes[0].size());
        EXPECT_GE(n.invalid / size, c.invalidMin);
        EXPECT_LE(n.invalid / size, c.invalidMax);
        EXPECT_GE(n.zero / size, c.zeroMin);
        EXPECT_LE(n.zero / size, c.zeroMax);
    }
}

TEST(Emulator, FramesQueueLoseTheOldestAndSkipGaps) {
    auto e = std::make_shared<Emulator>();
    e->setClock(Emulator::Clock::Manual);
    e->setFirstFrameNumber(10);
    const StreamConfig cfg = e->streamConfig();
    const RawStream s(cfg);
    EXPECT_FALSE(e->startStream(s.width(), s.height() + 1));
    ASSERT_TRUE(e->startStream(s.width(), s.height()));
    EXPECT_EQ(e->firmware().state().mod_state, 3);
    std::vector<std::uint16_t> img(s.samples());
    auto numberOf = [&] { return (img[1] & 0xFFFu) | ((img[2] & 0xFFFu) << 12) | (std::uint32_t(img[3]) << 24); };

    e->pushFrames(6);  // two more than the queue holds
    EXPECT_EQ(e->framesWaiting(), Emulator::kQueueDepth);
    ASSERT_TRUE(e->takeFrame(img.data()));
    EXPECT_EQ(numberOf(), 12u);  // 10 and 11 were overwritten
    e->injectGap(3);
    ASSERT_TRUE(e->takeFrame(img.data()));
    EXPECT_EQ(numberOf(), 16u);
    ASSERT_TRUE(e->takeFrame(nullptr));
    ASSERT_TRUE(e->takeFrame(img.data()));
    EXPECT_EQ(numberOf(), 18u);
    EXPECT_FALSE(e->takeFrame(img.data()));
    e->stopStream();
    e->pushFrames(1);
    EXPECT_EQ(e->framesWaiting(), 0u);  // nothing arrives while stopped
}

// Light times changed while streaming show in the next frame taken: it is
// the frame the camera's new state describes, and brighter.
TEST(Emulator, LightTimesChangedWhileStreamingShowInTheNextFrame) {
    auto e = std::make_shared<Emulator>();
    e->setClock(Emulator::Clock::Manual);
    const std::array<unsigned, 2> size = RawStream::imageSize(e->streamConfig());
    ASSERT_TRUE(e->startStream(size[0], size[1]));
    const std::size_t n = std::size_t{size[0]} * size[1];
    std::vector<std::uint16_t> before(n), after(n), expected(n);
    e->pushFrames(1);
    ASSERT_TRUE(e->takeFrame(before.data()));
    EmulatedMode m = e->firmware().currentMode();
    m.light_times.value = 2000;
    e->firmware().updateMode(m);
    e->pushFrames(1);
    ASSERT_TRUE(e->takeFrame(after.data()));
    RawStream(e->streamConfig()).render(1, expected.data());
    EXPECT_EQ(after, expected);
    // The IR plane follows the depth plane.
    const auto irMean = [&](const std::vector<std::uint16_t>& img) {
        return mean(std::vector<std::uint16_t>(img.begin() + n / 2, img.end()));
    };
    EXPECT_NEAR(irMean(after) / irMean(before), 2.5, 0.25);
}

}  // namespace
}  // namespace qor::emu

namespace qor::emu {
namespace {

TEST(RawStream, StaticPatternChangesOnlyTheHeaders) {
    StreamConfig cfg;
    cfg.mode = defaultConfig().modes[0];
    cfg.out_kind = 3;
    cfg.static_pattern = true;
    const RawStream s(cfg);
    std::vector<std::uint16_t> a(s.samples()), b(s.samples());
    s.render(7, a.data());
    s.render(8, b.data());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i] ? 1 : 0;
    EXPECT_GT(differ, 0u);
    EXPECT_LE(differ, 6u * 3u);  // at most the frame-number samples of the six planes
    const GroundTruth t = s.truth(8);
    EXPECT_EQ(t.number, 8u);
    EXPECT_EQ(t.planes[2], std::vector<std::uint16_t>(b.begin() + 2 * 640 * 482, b.begin() + 3 * 640 * 482));
}

}  // namespace
}  // namespace qor::emu
