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

TEST(RawStream, PatternCoversTheDepthLimits) {
    StreamConfig cfg;
    cfg.mode = defaultConfig().modes[0];
    cfg.invalid_upper = 4000;
    cfg.invalid_lower = 16;
    cfg.out_kind = 2;
    const GroundTruth t = RawStream(cfg).truth(3);
    std::size_t invalid = 0, zero = 0, valid = 0;
    for (const std::uint16_t d : t.planes[0]) (d == 0xFFFF ? invalid : d == 0 ? zero : valid)++;
    EXPECT_GT(invalid, 1000u);
    EXPECT_GT(zero, 1000u);
    EXPECT_GT(valid, 100000u);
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
