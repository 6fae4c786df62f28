// Shared helpers of the recorder and playback tests.
#include "rec_test_util.h"

#include "record/disk_space.h"

#include <sorrel/evt_thread.h>
#include <sorrel/frame_lease.h>

#include <sorrel/playback.h>
#include <sorrel/properties.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace qor::test {

namespace {
// Written by the FakeFreeSpace constructor and read by fakeQuery. It is atomic so that a store and
// a load made on different threads do not race.
std::atomic<std::uint64_t> fakeAvailable{0};

// The path is ignored and the call always succeeds. It reports whatever fakeAvailable holds at the
// moment of the call, so a FakeFreeSpace created later changes the answer for every later query.
Result fakeQuery(const std::filesystem::path&, std::uint64_t& available) {
    available = fakeAvailable.load();
    return Success;
}

// A pass-through stage with a deep input queue that never drops: the camera
// stage in front of it drops only when 60 frames wait, so a test thread that
// is descheduled for a while still receives every frame.
class HoldStage : public EvtThread {
public:
    std::uint8_t getMaxQueuingFrames() override { return 60; }

protected:
    bool enableFrameDrop() override { return false; }
};
}  // namespace

// Every slot of the array gets the same format, and the active area covers the whole plane. For 32
// x 8 this gives pixels = 256 and size = 512 bytes.
ImageFormats sixPlaneFormats(std::uint16_t w, std::uint16_t h) {
    ImageFormats f{};
    for (auto& fmt : f) {
        fmt.width = w;
        fmt.height = h;
        fmt.active_w = w;
        fmt.active_h = h;
        // The cast makes the product unsigned 32-bit. Without it the two uint16 values would be
        // multiplied as int, which overflows for 65535 x 65535.
        fmt.pixels = static_cast<std::uint32_t>(w) * h;
        fmt.bpp = 2;
        fmt.size = std::uint64_t{2} * fmt.pixels;
    }
    return f;
}

// Each member gets a fixed value that differs from its default, so the description test can find
// each one in the written JSON.
Record::RecInfoParam recInfo(const std::filesystem::path& target, std::uint32_t frames, std::uint16_t packing,
                             std::uint16_t w, std::uint16_t h, std::uint16_t fps) {
    Record::RecInfoParam p;
    p.target = target;
    p.rec_frames = frames;
    p.packing_frames = packing;
    p.dev_info = DeviceInfo{0x1234, 987654, {1, 2, 3}, {3, 1, 7}, 42, 940, 1, 5};
    p.lens_info.sens_w = w;
    p.lens_info.sens_h = h;
    p.lens_info.focal_len = 500u << 20;
    p.lens_info.thin_w = 1;
    p.lens_info.thin_h = 1;
    for (std::size_t i = 0; i < p.lens_info.dist.size(); ++i) {
        // Each element is the top bit shifted right by its index, so all of them differ. dist[0]
        // is 2^63, which tests that a 64-bit value above the signed range is written as
        // "9223372036854775808".
        p.lens_info.dist[i] = 0x8000000000000000ull >> i;
    }
    p.lens_info.lens_calib = 9;
    p.fov = {6000, 4500};
    p.mode.id = 3;
    // The embedded quotes exercise the JSON writer's escaping. The description test expects the
    // text test \"mode\".
    p.mode.description = "test \"mode\"";
    p.mode.range = {150, 5000};
    p.mode.fps = fps;
    p.mode.range_calib = 4;
    p.formats = sixPlaneFormats(w, h);
    p.cam_med_filt = true;
    return p;
}

// Each sample is index*131 + i*7 + k*1000, truncated to 16 bits. For index 1, i 2 and k 2 that is
// 131 + 14 + 2000 = 2145. Data that is swapped between frames, slots or positions therefore shows
// up. A slot with zero pixels gets an empty plane.
void fillFrame(Frame& frame, const ImageFormats& formats, std::uint32_t index) {
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        auto& plane = frame.img[k];
        plane.data.assign(formats[k].pixels, 0);
        for (std::size_t i = 0; i < plane.data.size(); ++i) {
            plane.data[i] = static_cast<std::uint16_t>(index * 131 + i * 7 + k * 1000);
        }
        plane.info.number = index;
        plane.info.time.tv_sec = 1700000000 + index;
        // Odd frames get -1 so that negative nanoseconds also round-trip. Frame 3 gives -1, and
        // frame 4 in slot 2 gives 4002.
        plane.info.time.tv_nsec = (index % 2 == 0) ? static_cast<std::int32_t>(index * 1000 + k) : -1;
        plane.info.frm_err = static_cast<std::uint16_t>(index & 0xFFFE);
        plane.info.temperature = static_cast<std::uint16_t>(0xF000 + k);
        plane.info.light_cnt = 100000 + index;
        plane.info.conv_stat = static_cast<std::uint8_t>(index & 0xFF);
    }
}

// Every call must return Success except the call for frame rec_frames - 1, which must return
// EndOfData. With rec_frames 10, frames 0..8 expect Success and frame 9 expects EndOfData. A count
// above rec_frames therefore fails, because the recorder keeps answering EndOfData.
std::filesystem::path writeRecording(const Record::RecInfoParam& param, std::uint32_t count) {
    Record::Record rec;
    if (rec.openRec(param) != Success) {
        ADD_FAILURE() << "openRec failed";
        return {};
    }
    Frame frame;
    for (std::uint32_t i = 0; i < count; ++i) {
        fillFrame(frame, param.formats, i);
        const Result r = rec.recFrame(frame);
        const Result expected = (i + 1 == param.rec_frames) ? EndOfData : Success;
        if (r != expected) {
            ADD_FAILURE() << "recFrame(" << i << ") gave " << r;
            return {};
        }
    }
    // The directory name is read after closing. The recorder still reports it once closed.
    rec.closeRec();
    return rec.recordDirectory();
}

std::uint32_t playAll(const std::filesystem::path& dir, const std::function<void(const FrameData&)>& check) {
    PlayBack::ConfigParam cfg{dir};
    Result r = Failed;
    // The constructor reports through r. Starting it at Failed means a result that is never set
    // still counts as a failure.
    PlFw pl(CameraType::Playback, &cfg, r);
    EXPECT_EQ(r, Success);
    std::shared_ptr<EvtThread> hold = std::make_shared<HoldStage>();
    unsigned short holdId = 0;
    EXPECT_EQ(pl.addPlProc(hold, 0, holdId), Success);
    EXPECT_EQ(pl.wakeupPl(0, false, nullptr), Success);
    EXPECT_EQ(pl.startCapture(), Success);
    // The range ends at the recording's end, after the frames still inside
    // the hold stage.
    std::uint32_t played = 0;
    auto range = frames(pl, std::chrono::seconds(30));
    for (FrameLease& frame : range) {
        ++played;
        check(*frame);
    }
    // The range stops on an event. Only EndOfData reported with procId 0 counts as the normal end;
    // any other result or stage is reported as an error.
    if (range.result() != EndOfData || range.procId() != 0) {
        ADD_FAILURE() << "error event " << range.result() << " from stage " << range.procId();
    }
    PlayBack::PlayTime t{};
    EXPECT_EQ(pl.getCamProperty(CMD_PLAY_TIME, &t), Success);
    EXPECT_EQ(t.current, 0u) << "the position is back at the start";
    EXPECT_EQ(pl.stopCapture(), Success);
    EXPECT_EQ(pl.shutdownPl(), Success);
    return played;
}

::testing::AssertionResult sameAsFilled(const Frame& frame, const ImageFormats& formats, std::uint32_t index) {
    // The expected frame is rebuilt from the index rather than stored, so any index can be
    // checked. The comparison stops at the first slot that differs.
    Frame expected;
    fillFrame(expected, formats, index);
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        // A slot with size 0 was not recorded, so its contents after playback are not compared.
        if (formats[k].size == 0) {
            continue;
        }
        if (frame.img[k].data != expected.img[k].data) {
            return ::testing::AssertionFailure() << "samples of slot " << k << " differ at frame " << index;
        }
        if (!(frame.img[k].info == expected.img[k].info)) {
            return ::testing::AssertionFailure() << "info of slot " << k << " differs at frame " << index
                                                 << " (number " << frame.img[k].info.number << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

std::string readFile(const std::filesystem::path& file) {
    // Binary mode returns raw image bytes and JSON text unchanged.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sorrel_test_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place within the string's buffer, so afterwards pattern holds
    // the created name. On failure the test is marked failed, but dir is still set to the
    // unchanged pattern.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
    }
    dir = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a removal error from throwing out of a destructor.
    std::filesystem::remove_all(dir, ec);
}

// fakeAvailable is a single global, so a second instance overwrites the first one's value.
// Destroying any instance installs nullptr, which returns querySpace to the real query.
FakeFreeSpace::FakeFreeSpace(std::uint64_t available) {
    fakeAvailable = available;
    setSpaceQuery(&fakeQuery);
}

FakeFreeSpace::~FakeFreeSpace() {
    setSpaceQuery(nullptr);
}

}  // namespace qor::test
