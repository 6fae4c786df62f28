// The playback device on its own: selection, counting, speed, pause, seek,
// jumps, end of data, pacing and cancel.
#include "log_capture.h"
#include "rec_test_util.h"

#include "playback/playback_device.h"
#include "record/rec_format.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

namespace qor {
namespace {

namespace fs = std::filesystem;
using PlayBack::PlayTime;
using Clock = std::chrono::steady_clock;

// Each test gets its own temporary directory and fake free space. `param` always holds the
// description of the most recent call to record, and later checks compare the device's values and
// frame contents against it.
class PlaybackDevice : public ::testing::Test {
protected:
    // A recording of `count` frames (16 x 2 planes) in a fresh sub-directory.
    fs::path record(std::uint32_t count, std::uint16_t packing, std::uint16_t fps = 12000, std::uint32_t recFrames = 0) {
        // The counter gives each recording its own sub-directory (0, 1, 2, ...), so a test that
        // records once per case keeps every recording.
        const fs::path dir = tmp.path() / std::to_string(next++);
        fs::create_directory(dir);
        // A nonzero recFrames lets the description claim a frame count other than what is written,
        // for example 500 described while only 320 frames are written.
        param = test::recInfo(dir, recFrames != 0 ? recFrames : count, packing, 16, 2, fps);
        Record::Record rec;
        EXPECT_EQ(rec.openRec(param), Success);
        Frame frame;
        // Frame i is filled with content derived from i, and sameAsFilled later checks that
        // content. A count of 0 writes a description with no image files.
        for (std::uint32_t i = 0; i < count; ++i) {
            test::fillFrame(frame, param.formats, i);
            rec.recFrame(frame);
        }
        rec.closeRec();
        // Returns the directory as the recorder reports it, which is the path the tests open and
        // compare with CMD_PLAY_TARGET.
        return rec.recordDirectory();
    }

    // An opened device on `dir`, with a frame sized for it.
    void open(const fs::path& dir) {
        // Replaces any earlier device, so a test that loops over cases gets a fresh device on each
        // recording.
        dev = std::make_unique<PlayBack::PlayBack>(PlayBack::ConfigParam{dir});
        ASSERT_EQ(dev->openDevice(0), Success);
        ImageFormats formats{};
        // Each plane is sized from the formats the device reports for the opened recording, so
        // capture writes into buffers of the recorded size.
        ASSERT_EQ(dev->getProperty(CMD_IMG_FORMAT, Opened, &formats), Success);
        for (std::size_t k = 0; k < kImageKinds; ++k) {
            frame.img[k].data.assign(formats[k].pixels, 0);
        }
    }

    // Defaults to the Capturing state, which is what most playback controls are tested in.
    // Selection tests pass Opened instead.
    Result set(unsigned short id, const void* value = nullptr, CamState s = Capturing) {
        return dev->setProperty(id, s, value);
    }
    PlayTime playTime() {
        PlayTime t;
        EXPECT_EQ(dev->getProperty(CMD_PLAY_TIME, Capturing, &t), Success);
        return t;
    }
    PlayStatus status() {
        PlayStatus s;
        EXPECT_EQ(dev->getProperty(CMD_PLAY_STATUS, Capturing, &s), Success);
        return s;
    }
    // With wait false, capture returns NotAvailable when no frame is due instead of blocking. The
    // tests below depend on this.
    Result capture(bool wait = true) { return dev->capture(frame, devLock, wait); }
    // Captures one frame and returns its number (or a large value on failure).
    std::uint32_t captureNumber() {
        const Result r = capture();
        EXPECT_EQ(r, Success);
        // No recording here has that many frames, so a failed capture shows up as a wrong number
        // as well as a failed expectation.
        return r == Success ? frame.img[Depth].info.number : 0xFFFFFFFF;
    }
    // Whether every plane carries the mark of a seek (bit 0 of frm_err);
    // clears it, so that the frame can be compared with what was recorded.
    bool takeSeekMark() {
        bool all = true;
        for (auto& plane : frame.img) {
            // Only a mark on every plane counts. The bit is cleared on each plane, even when the
            // result is already false.
            all = all && (plane.info.frm_err & kFrmErrLost) != 0;
            plane.info.frm_err &= static_cast<std::uint16_t>(~kFrmErrLost);
        }
        return all;
    }
    Result seek(std::uint32_t to) {
        // The target goes in the second field of PlayTime, which the tests read as the current
        // position. The first field, read as the total, is left at 0.
        PlayTime t{0, to};
        return set(CMD_PLAY_TIME, &t);
    }

    test::TempDir tmp;
    test::FakeFreeSpace space;
    int next = 0;
    Record::RecInfoParam param;
    std::unique_ptr<PlayBack::PlayBack> dev;
    Frame frame;
    std::recursive_mutex devLock;
};

TEST_F(PlaybackDevice, SelectionFillsTheDeviceValues) {
    const fs::path rec = record(5, 2);
    open(rec);
    DeviceInfo di;
    LensInfo lens;
    CamFov fov;
    std::vector<ModeInfo> modes;
    ImgOutKind kind = DepthOnly;
    CamFilterInfo filt;
    ASSERT_EQ(dev->getProperty(CMD_DEV_INFO, Opened, &di), Success);
    ASSERT_EQ(dev->getProperty(CMD_LENS_INFO, Opened, &lens), Success);
    ASSERT_EQ(dev->getProperty(CMD_FOV, Opened, &fov), Success);
    ASSERT_EQ(dev->getProperty(CMD_MODE_LIST, Opened, &modes), Success);
    ASSERT_EQ(dev->getProperty(CMD_IMG_KINDS, Opened, &kind), Success);
    ASSERT_EQ(dev->getProperty(CMD_CAM_FILTER, Opened, &filt), Success);
    EXPECT_EQ(di, param.dev_info);
    EXPECT_EQ(lens, param.lens_info);
    EXPECT_EQ(fov, param.fov);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].id, param.mode.id);
    EXPECT_EQ(modes[0].description, param.mode.description);
    EXPECT_EQ(modes[0].img_kinds, std::vector<ImgOutKind>{DepthIrRaw});
    EXPECT_EQ(modes[0].fps, 12000);
    EXPECT_EQ(modes[0].range, param.mode.range);
    EXPECT_EQ(kind, DepthIrRaw);
    EXPECT_TRUE(filt.cam_med_filt);
    EXPECT_FALSE(filt.cam_bil_filt);
    // Five frames long, with the position at the first frame.
    EXPECT_EQ(playTime(), (PlayTime{5, 0}));
    fs::path target;
    ASSERT_EQ(dev->getProperty(CMD_PLAY_TARGET, Opened, &target), Success);
    EXPECT_EQ(target, rec);
    std::vector<ConnDevice> list;
    ASSERT_EQ(dev->getDeviceList(list), Success);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "PlayBack");
    ExtTriggerType trigger = Master;
    // Unsupported leaves the output value unchanged.
    EXPECT_EQ(dev->getProperty(CMD_EXT_TRG_TYPE, Opened, &trigger), Unsupported);  // no trigger input
    EXPECT_EQ(trigger, Master);
    test::LogCapture log;
    // Only one device is listed, so index 1 is refused. The log is captured from here on, so these
    // three errors can be checked by their messages.
    EXPECT_EQ(dev->openDevice(1), NotAvailable);
    EXPECT_EQ(set(CMD_PLAY_STATUS, &kind), Unsupported);
    EXPECT_EQ(set(CMD_PLAY_FORWARD, nullptr), NullPointer);
    const std::string text = log.text();
    EXPECT_NE(text.find("Invalid Device : 1\n"), std::string::npos);
    EXPECT_NE(text.find("Unknown Property : 27\n"), std::string::npos);
    EXPECT_NE(text.find("Invalid Argument(nullptr)\n"), std::string::npos);
}

TEST_F(PlaybackDevice, FailedSelectionKeepsThePreviousRecording) {
    const fs::path good = record(5, 2);
    open(good);
    const fs::path empty = tmp.path() / "empty";
    fs::create_directory(empty);
    {
        test::LogCapture log;
        // An existing directory with no description file is refused.
        EXPECT_EQ(set(CMD_PLAY_TARGET, &empty, Opened), NotAvailable);
        EXPECT_NE(log.text().find("RecInfo.json is not exist\n"), std::string::npos);
    }
    {
        const fs::path missing = tmp.path() / "missing";
        test::LogCapture log;
        EXPECT_EQ(set(CMD_PLAY_TARGET, &missing, Opened), NotAvailable);
        const std::string text = log.text();
        EXPECT_NE(text.find("missing is not directory\n"), std::string::npos);
        EXPECT_NE(text.find("Failed to set Target path\n"), std::string::npos);
    }
    // A description without image files: the device never starts on it.
    const fs::path noFiles = record(0, 2, 12000, 5);
    {
        test::LogCapture log;
        EXPECT_EQ(set(CMD_PLAY_TARGET, &noFiles, Opened), NotAvailable);
        EXPECT_NE(log.text().find("RecImage_.raw is not exist\n"), std::string::npos);
    }
    // A new target is refused while capturing, even though it is a valid recording.
    EXPECT_EQ(set(CMD_PLAY_TARGET, &good, Capturing), InvalidState);
    fs::path target;
    ASSERT_EQ(dev->getProperty(CMD_PLAY_TARGET, Opened, &target), Success);
    EXPECT_EQ(target, good);
    // The failed selections left the first recording in place, with its length and its position at
    // the start.
    EXPECT_EQ(playTime(), (PlayTime{5, 0}));
    ASSERT_EQ(dev->startCapture(), Success);
    EXPECT_EQ(captureNumber(), 0u);
}

TEST_F(PlaybackDevice, OpenWithoutUsableTargetRefusesToStart) {
    // The directory is never created. Opening still succeeds, and the missing target is only
    // reported when capture starts.
    dev = std::make_unique<PlayBack::PlayBack>(PlayBack::ConfigParam{tmp.path() / "nothing"});
    ASSERT_EQ(dev->openDevice(0), Success);
    test::LogCapture log;
    EXPECT_EQ(dev->startCapture(), NotAvailable);
    EXPECT_NE(log.text().find("Target is Not exist\n"), std::string::npos);
}

// Frames found in the files, not the description's count, decide the length.
TEST_F(PlaybackDevice, PlayableCountComesFromTheFiles) {
    struct Case {
        const char* name;
        std::uint32_t written, recFrames;
        std::uint16_t packing;
        std::uint32_t total;
    };
    const Case cases[] = {
        {"stopped early, short first file", 7, 0, 100, 7},
        {"description says 500, files hold 320", 320, 500, 100, 320},
        {"short last file", 23, 0, 5, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path rec = record(c.written, c.packing, 12000, c.recFrames);
        // A trailing partial record is ignored.
        const auto last = rec / recfmt::imgFileName((c.written - 1) / std::min<std::uint32_t>(c.packing, c.written));
        std::ofstream(last, std::ios::app | std::ios::binary) << "partial";
        open(rec);
        // The total is the number of frames written, 320 rather than the 500 described.
        EXPECT_EQ(playTime().total, c.total);
        ASSERT_EQ(dev->startCapture(), Success);
        EXPECT_EQ(captureNumber(), 0u);
        // Seeking to the last frame delivers it, marked. The next capture ends the data and sets
        // the position back to 0.
        ASSERT_EQ(seek(c.total - 1), Success);
        EXPECT_EQ(captureNumber(), c.total - 1);
        EXPECT_TRUE(takeSeekMark());
        EXPECT_TRUE(test::sameAsFilled(frame, param.formats, c.total - 1));
        EXPECT_EQ(capture(), EndOfData);
        EXPECT_EQ(playTime(), (PlayTime{c.total, 0}));
    }
}

TEST_F(PlaybackDevice, PlaysEveryFrameThenEndsAtPositionZero) {
    open(record(5, 2));
    ASSERT_EQ(dev->startCapture(), Success);
    for (std::uint32_t i = 0; i < 5; ++i) {
        ASSERT_EQ(capture(), Success);
        EXPECT_TRUE(test::sameAsFilled(frame, param.formats, i));
        EXPECT_EQ(playTime(), (PlayTime{5, i + 1})) << "the position is the next frame";
    }
    // After the fifth frame the data ends, and the position goes back to 0, not 5.
    EXPECT_EQ(capture(), EndOfData);
    EXPECT_EQ(playTime(), (PlayTime{5, 0}));
}

TEST_F(PlaybackDevice, SpeedSteps) {
    struct Case {
        std::uint16_t fps;
        bool faster;
        std::vector<int> rates;  // rate after each step; -1: refused with OutOfRange
    };
    // Faster steps add the recorded rate each time (3000 becomes 6000, 9000, 12000). Slower steps
    // divide it (3000 becomes 1500, then 1000). A 1500 recording cannot go slower, and a 12000
    // recording cannot go faster.
    const Case cases[] = {
        {3000, true, {6000, 9000, 12000, -1}},
        {3000, false, {1500, 1000, -1}},
        {1500, false, {-1}},
        {12000, true, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << (c.faster ? " faster" : " slower"));
        open(record(1, 1, c.fps));
        // Speed changes are refused until capture has started.
        EXPECT_EQ(set(c.faster ? CMD_PLAY_FAST : CMD_PLAY_SLOW), InvalidState) << "stopped";
        ASSERT_EQ(dev->startCapture(), Success);
        for (int rate : c.rates) {
            const PlayStatus before = status();
            const Result r = set(c.faster ? CMD_PLAY_FAST : CMD_PLAY_SLOW);
            if (rate < 0) {
                EXPECT_EQ(r, OutOfRange);
                // A refused step leaves both the rate and the play state as they were.
                EXPECT_EQ(status().rate, before.rate);
                EXPECT_EQ(status().state, before.state);
            } else {
                EXPECT_EQ(r, Success);
                EXPECT_EQ(status().rate, rate);
                EXPECT_EQ(status().state, c.faster ? PlayBack::FastPlay : PlayBack::SlowPlay);
            }
        }
    }
}

TEST_F(PlaybackDevice, PauseResetsSpeedAndResumes) {
    open(record(3, 3, 3000));
    EXPECT_EQ(set(CMD_PLAY_PAUSE), InvalidState) << "stopped";
    ASSERT_EQ(dev->startCapture(), Success);
    ASSERT_EQ(set(CMD_PLAY_FAST), Success);
    // Pausing after a fast step drops the rate back to the recorded 3000. A second pause resumes
    // in Play at that rate, so a slow step then halves 3000 to 1500.
    ASSERT_EQ(set(CMD_PLAY_PAUSE), Success);
    EXPECT_EQ(status().state, PlayBack::Pause);
    EXPECT_EQ(status().rate, 3000);
    ASSERT_EQ(set(CMD_PLAY_PAUSE), Success);
    EXPECT_EQ(status().state, PlayBack::Play);
    EXPECT_EQ(status().rate, 3000);
    EXPECT_EQ(set(CMD_PLAY_SLOW), Success);
    EXPECT_EQ(status().rate, 1500);
}

TEST_F(PlaybackDevice, SeekWhilePausedDeliversExactlyOneMarkedFrame) {
    open(record(6, 4));
    ASSERT_EQ(dev->startCapture(), Success);
    EXPECT_EQ(captureNumber(), 0u);
    ASSERT_EQ(set(CMD_PLAY_PAUSE), Success);
    // The seek is taken while paused.
    ASSERT_EQ(seek(5), Success);
    EXPECT_EQ(captureNumber(), 5u);
    EXPECT_TRUE(takeSeekMark());
    // While paused, a seek yields one frame and then nothing. The non-waiting form keeps the test
    // from blocking.
    EXPECT_EQ(capture(false), NotAvailable) << "paused: no further frame";
    // The position is the frame after the one delivered: 5 + 1.
    EXPECT_EQ(playTime().current, 6u);
    // Resume: frames follow on from the new position, unmarked.
    ASSERT_EQ(seek(2), Success);
    EXPECT_EQ(captureNumber(), 2u);
    ASSERT_EQ(set(CMD_PLAY_PAUSE), Success);
    EXPECT_EQ(captureNumber(), 3u);
    EXPECT_FALSE(takeSeekMark());
    EXPECT_TRUE(test::sameAsFilled(frame, param.formats, 3));
}

TEST_F(PlaybackDevice, SeekRules) {
    open(record(5, 2));
    {
        test::LogCapture log;
        // Valid targets are 0 to total - 1. The range check comes before the state check, since
        // the device has not started.
        EXPECT_EQ(seek(5), OutOfRange);
        EXPECT_NE(log.text().find("Target time is over total time(set:5, total:5)\n"), std::string::npos);
    }
    EXPECT_EQ(seek(1), InvalidState) << "stopped";
    // A device built with no target directory reports NotAvailable for a seek, before any state
    // check.
    dev = std::make_unique<PlayBack::PlayBack>(PlayBack::ConfigParam{});
    ASSERT_EQ(dev->openDevice(0), Success);
    test::LogCapture log;
    EXPECT_EQ(seek(0), NotAvailable);
    EXPECT_NE(log.text().find("Target directory is not exist\n"), std::string::npos);
}

// With 100 frames per file, position 350 is frame 50 of the fourth file.
TEST_F(PlaybackDevice, SeekAcrossFiles) {
    open(record(400, 100));
    ASSERT_EQ(dev->startCapture(), Success);
    EXPECT_EQ(captureNumber(), 0u) << "the start request comes first";
    ASSERT_EQ(seek(250), Success);
    // Frame 250 lies in the third file (frames 200-299).
    EXPECT_EQ(captureNumber(), 250u);
    ASSERT_EQ(seek(350), Success);
    EXPECT_EQ(captureNumber(), 350u);
    EXPECT_TRUE(takeSeekMark());
    EXPECT_TRUE(test::sameAsFilled(frame, param.formats, 350));
    // Play goes on from the frame after the seek, with no second seek needed.
    EXPECT_EQ(captureNumber(), 351u);
    EXPECT_TRUE(test::sameAsFilled(frame, param.formats, 351));
    // Frame 99 is the last frame of the first file. The next capture crosses into the second file.
    ASSERT_EQ(seek(99), Success);
    EXPECT_EQ(captureNumber(), 99u);
    EXPECT_EQ(captureNumber(), 100u);
}

TEST_F(PlaybackDevice, JumpsClampToTheEnds) {
    open(record(10, 4));
    ASSERT_EQ(dev->startCapture(), Success);
    EXPECT_EQ(captureNumber(), 0u);
    // After frame 0 the position is 1, and jumps count from there.
    EXPECT_EQ(playTime().current, 1u);
    const std::uint32_t far = 1000;
    // Jumping forward 1000 from position 1 clamps to the last frame, 9.
    ASSERT_EQ(set(CMD_PLAY_FORWARD, &far), Success);
    EXPECT_EQ(captureNumber(), 9u);
    EXPECT_EQ(playTime().current, 10u);
    // Jumping backward 1000 clamps to frame 0.
    ASSERT_EQ(set(CMD_PLAY_BACKWARD, &far), Success);
    EXPECT_EQ(captureNumber(), 0u);
    playTime();
    const std::uint32_t three = 3;
    // From position 1, a jump forward of 3 lands on frame 4.
    ASSERT_EQ(set(CMD_PLAY_FORWARD, &three), Success);
    EXPECT_EQ(captureNumber(), 4u);
    playTime();
    const std::uint32_t two = 2;
    // After frame 4 the position is 5, so a jump back of 2 lands on frame 3.
    ASSERT_EQ(set(CMD_PLAY_BACKWARD, &two), Success);
    EXPECT_EQ(captureNumber(), 3u);
}

// Frames are due on a fixed schedule from the start: a reader that falls
// behind gets the frames it missed at once, then waits again. Whether a
// frame is due depends on when it is asked for; what a busy machine can
// delay is only checked when the question came early enough.
TEST_F(PlaybackDevice, PacingFollowsAFixedSchedule) {
    open(record(20, 20, 3000));
    // A recorded fps of 3000 corresponds to this 33 333 us interval, the same scale as 6000 giving
    // 16.666 ms elsewhere in this file.
    constexpr auto interval = std::chrono::microseconds(33333);
    constexpr auto early = std::chrono::milliseconds(1);  // a frame due within 1 ms is delivered
    const auto start = Clock::now();
    ASSERT_EQ(dev->startCapture(), Success);
    const auto started = Clock::now();
    Result r = capture(false);
    // NotAvailable is only required if the call returned well before the first due time. On a slow
    // machine the frame may already be due.
    if (Clock::now() < start + interval - early) {
        EXPECT_EQ(r, NotAvailable) << "the first frame is due one interval after the start";
    }
    // Three intervals behind: the three frames due come at once, without a
    // wait in between (a schedule counted from each read would hold them).
    std::this_thread::sleep_until(started + 3 * interval);
    std::uint32_t expected = r == Success ? 1 : 0;
    for (; expected < 3; ++expected) {
        ASSERT_EQ(capture(false), Success) << expected;
        EXPECT_EQ(frame.img[Depth].info.number, expected);
    }
    r = capture(false);
    // Frame 3 is due four intervals after the start.
    if (Clock::now() < start + 4 * interval - early) {
        EXPECT_EQ(r, NotAvailable);
    }
    if (r == NotAvailable) {
        EXPECT_EQ(captureNumber(), 3u);  // waits for the schedule
        // The blocking capture returned no earlier than frame 3's due time, less the 1 ms
        // allowance.
        EXPECT_GE(Clock::now() - start, 4 * interval - early);
    } else {
        ASSERT_EQ(r, Success);
        EXPECT_EQ(frame.img[Depth].info.number, 3u);
    }
}

// A waiting capture returns no frame before it is due.
TEST_F(PlaybackDevice, WaitingCaptureKeepsTheRate) {
    const auto run = [this](bool fast) {
        // Each run records a new directory and opens a new device, so the second run starts its
        // schedule from scratch.
        open(record(8, 8, 6000));  // 16.666 ms per frame
        const auto t0 = Clock::now();
        EXPECT_EQ(dev->startCapture(), Success);
        if (fast) {
            EXPECT_EQ(set(CMD_PLAY_FAST), Success);  // 2x
        }
        for (std::uint32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(captureNumber(), i);
        }
        return Clock::now() - t0;
    };
    // Eight frames, the first due one interval after the start: at least 8 x 16 666 us, less 1 ms
    // of allowance. Doubling the speed halves this bound.
    EXPECT_GE(run(false), std::chrono::microseconds(8 * 16666 - 1000));
    EXPECT_GE(run(true), std::chrono::microseconds(8 * 8333 - 1000));
}

// Twice as fast, the second frame is due after two half intervals (at the
// recorded rate it would not be yet, unless the test thread was held up).
TEST_F(PlaybackDevice, FasterPlayShortensTheSchedule) {
    open(record(8, 8, 6000));  // 16.666 ms per frame
    ASSERT_EQ(dev->startCapture(), Success);
    const auto started = Clock::now();
    ASSERT_EQ(set(CMD_PLAY_FAST), Success);
    // At 2x, frames 0 and 1 are due by 2 x 8 333 us. The extra 1 ms covers timer slack.
    std::this_thread::sleep_until(started + std::chrono::microseconds(2 * 8333 + 1000));
    ASSERT_EQ(capture(false), Success);
    ASSERT_EQ(capture(false), Success);
    EXPECT_EQ(frame.img[Depth].info.number, 1u);
}

TEST_F(PlaybackDevice, CancelEndsABlockedCapture) {
    open(record(3, 3));
    // Stopped: capture blocks until a request comes.
    auto blocked = std::async(std::launch::async, [this] { return capture(); });
    // Still unfinished after 50 ms shows the capture is blocked rather than returning.
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    ASSERT_EQ(dev->cancel(), Success);
    EXPECT_EQ(blocked.get(), Canceled);

    // Paused the same way; after the end of data and the stop too.
    ASSERT_EQ(dev->startCapture(), Success);
    EXPECT_EQ(captureNumber(), 0u);
    ASSERT_EQ(set(CMD_PLAY_PAUSE), Success);
    blocked = std::async(std::launch::async, [this] { return capture(); });
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    ASSERT_EQ(dev->cancel(), Success);
    EXPECT_EQ(blocked.get(), Canceled);

    // Toggling pause resumes play, so frames 1 and 2 follow before the end of the data.
    ASSERT_EQ(set(CMD_PLAY_PAUSE), Success);
    EXPECT_EQ(captureNumber(), 1u);
    EXPECT_EQ(captureNumber(), 2u);
    EXPECT_EQ(capture(), EndOfData);
    ASSERT_EQ(dev->stopCapture(), Success);
    // After stopCapture, capture blocks again until it is cancelled.
    blocked = std::async(std::launch::async, [this] { return capture(); });
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    ASSERT_EQ(dev->cancel(), Success);
    EXPECT_EQ(blocked.get(), Canceled);
    // Started again: from the first frame.
    ASSERT_EQ(dev->startCapture(), Success);
    // Starting again plays from frame 0.
    EXPECT_EQ(captureNumber(), 0u);
}

TEST_F(PlaybackDevice, ImageFileLostAfterSelectionEndsTheData) {
    const fs::path rec = record(6, 3);
    open(rec);
    ASSERT_EQ(dev->startCapture(), Success);
    // The second file (frames 3-5) is cut to 10 bytes after the recording was selected. The first
    // file is left intact.
    fs::resize_file(rec / "RecImage_00000001.raw", 10);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(captureNumber(), i);
    }
    test::LogCapture log;
    // The read of the first frame in file 1 fails, and the error names the file and the frame
    // within it.
    EXPECT_EQ(capture(), Failed);
    EXPECT_NE(log.text().find("read err : file=1 frame=0\n"), std::string::npos);
    EXPECT_EQ(capture(), EndOfData) << "a failed read is not retried forever";
    EXPECT_EQ(playTime().current, 0u);
}

}  // namespace
}  // namespace qor
