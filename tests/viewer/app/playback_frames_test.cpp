// Frame-exact playback arithmetic: the counter, steps and their ends with
// and without looping, the jumps, the end of a recording and a snapshot
// taken while paused.
#include "app/playback_frames.h"

#include <gtest/gtest.h>

namespace qor::viewer {
namespace {

using PlayTime = PlayBack::PlayTime;
using Target = std::optional<std::uint32_t>;

TEST(PlaybackFrames, CounterNumbersTheFrameShownFromOne) {
    EXPECT_EQ(frameCounterText(PlayTime{450, 123}), "frame 123 / 450");
    EXPECT_EQ(frameCounterText(PlayTime{450, 0}), "frame 0 / 450") << "nothing shown yet";
    EXPECT_EQ(frameCounterText(PlayTime{450, 450}), "frame 450 / 450") << "the last frame";
}

TEST(PlaybackFrames, StepsSeekToTheNeighbourOfTheFrameShown) {
    // shown.current is the position after the frame shown: frame index current - 1.
    const struct {
        PlayTime shown;
        FrameStep step;
        bool loop;
        Target target;
    } cases[] = {
        {{450, 123}, FrameStep::Forward, false, 123},  // frame 122 shown: 123 next
        {{450, 123}, FrameStep::Back, false, 121},
        {{450, 1}, FrameStep::Back, false, std::nullopt},  // the first frame
        {{450, 1}, FrameStep::Back, true, 449},             // wraps to the last
        {{450, 1}, FrameStep::Forward, false, 1},
        {{450, 450}, FrameStep::Forward, false, std::nullopt},  // the last frame
        {{450, 450}, FrameStep::Forward, true, 0},              // wraps to the first
        {{450, 450}, FrameStep::Back, false, 448},
        {{1, 1}, FrameStep::Forward, true, 0},   // a one-frame recording shows its frame again
        {{1, 1}, FrameStep::Back, false, std::nullopt},
        {{450, 0}, FrameStep::Forward, true, std::nullopt},  // nothing shown
        {{0, 0}, FrameStep::Back, true, std::nullopt},       // empty recording
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown.current << "/" << c.shown.total << (c.loop ? " loop" : ""));
        EXPECT_EQ(stepTarget(c.shown, c.step, c.loop), c.target);
    }
}

TEST(PlaybackFrames, JumpsAndTheEndOfARecording) {
    EXPECT_EQ(firstFrame(PlayTime{450, 200}), Target(0));
    EXPECT_EQ(lastFrame(PlayTime{450, 200}), Target(449));
    EXPECT_EQ(firstFrame(PlayTime{}), std::nullopt);
    EXPECT_EQ(lastFrame(PlayTime{}), std::nullopt);

    const EndOfRecording stop = endOfRecording(false);
    EXPECT_TRUE(stop.keepPictures);
    EXPECT_FALSE(stop.restart);
    const EndOfRecording loop = endOfRecording(true);
    EXPECT_TRUE(loop.keepPictures) << "no black frame between the end and the start";
    EXPECT_TRUE(loop.restart);
}

TEST(PlaybackFrames, PausedSnapshotStartsWithTheFrameShown) {
    const auto one = pausedSnapshot(PlayTime{450, 123}, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->seekTo, 122u);
    EXPECT_FALSE(one->resume) << "the paused frame alone";
    const auto many = pausedSnapshot(PlayTime{450, 123}, 16);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->seekTo, 122u);
    EXPECT_TRUE(many->resume) << "the frames after it need the playback";
    EXPECT_FALSE(pausedSnapshot(PlayTime{450, 0}, 1)) << "nothing shown";
    EXPECT_FALSE(pausedSnapshot(PlayTime{450, 10}, 0));
}

}  // namespace
}  // namespace qor::viewer
