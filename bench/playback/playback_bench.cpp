// Playback reads: one VGA six-plane frame from the page cache, unpaced (a
// seek while paused delivers exactly one frame at once), against memcpy of
// the same bytes; and the cost of a seek at growing frame indexes of a long
// recording, which must not grow with the index.
#include "playback/playback_device.h"
#include "record/disk_space.h"
#include "record/rec_format.h"

#include <sorrel/record.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qor {
namespace {

namespace fs = std::filesystem;

Result plenty(const fs::path&, std::uint64_t& available) {
    available = 1ull << 50;
    return Success;
}

// A recording of `frames` frames of six w x h planes in a scratch directory,
// removed at the end of the program.
class Recording {
public:
    Recording(std::uint16_t w, std::uint16_t h, std::uint32_t frames, std::uint16_t packing) {
        std::string pattern = (fs::temp_directory_path() / "sorrel_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root = pattern;
        setSpaceQuery(&plenty);
        Record::RecInfoParam p;
        p.target = root;
        p.rec_frames = frames;
        p.packing_frames = packing;
        p.lens_info.sens_w = w;
        p.lens_info.sens_h = h;
        p.lens_info.thin_w = 1;
        p.lens_info.thin_h = 1;
        p.fov = {6000, 4500};
        p.mode.fps = 12000;
        for (auto& f : p.formats) {
            f = ImageFormat{w, h, {0, 0}, w, h, std::uint32_t{w} * h, 2, std::uint64_t{2} * w * h};
        }
        formats = p.formats;
        Record::Record rec;
        rec.openRec(p);
        Frame frame;
        for (std::size_t k = 0; k < kImageKinds; ++k) {
            frame.img[k].data.assign(p.formats[k].pixels, static_cast<std::uint16_t>(k));
        }
        for (std::uint32_t i = 0; i < frames; ++i) {
            frame.img[Depth].info.number = i;
            rec.recFrame(frame);
        }
        rec.closeRec();
        setSpaceQuery(nullptr);
        dir = rec.recordDirectory();
    }
    ~Recording() { fs::remove_all(root); }

    fs::path root, dir;
    ImageFormats formats{};
};

// A started, paused device on `rec`, and a frame sized for it.
struct PausedDevice {
    explicit PausedDevice(const Recording& rec) : dev(PlayBack::ConfigParam{rec.dir}) {
        dev.openDevice(0);
        for (std::size_t k = 0; k < kImageKinds; ++k) {
            frame.img[k].data.assign(rec.formats[k].pixels, 0);
        }
        dev.startCapture();
        dev.capture(frame, lock, true);  // takes the start request
        dev.setProperty(CMD_PLAY_PAUSE, Capturing, nullptr);
        dev.capture(frame, lock, false);  // takes the pause request
    }
    // Seeks to `index` and reads that frame.
    void read(std::uint32_t index) {
        const PlayBack::PlayTime t{0, index};
        dev.setProperty(CMD_PLAY_TIME, Capturing, &t);
        if (dev.capture(frame, lock, true) != Success || frame.img[Depth].info.number != index) {
            std::abort();
        }
    }

    PlayBack::PlayBack dev;
    Frame frame;
    std::recursive_mutex lock;
};

void BM_PlaybackReadFrame(benchmark::State& state) {
    static const Recording rec(640, 480, 16, 16);
    PausedDevice player(rec);
    std::uint32_t i = 0;
    for (auto _ : state) {
        player.read(i);
        i = (i + 1) % 16;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * recfmt::frameRecordSize(rec.formats)));
}
BENCHMARK(BM_PlaybackReadFrame)->Unit(benchmark::kMicrosecond);

// The same bytes copied from memory: the six planes and their info lines.
void BM_MemcpyFrame(benchmark::State& state) {
    const std::size_t bytes = 6 * (2 * 640 * 480 + 2 * 640);
    const std::size_t sources = 16;  // as many frames as the recording, so neither fits a cache
    std::vector<std::uint8_t> src(sources * bytes, 1);
    std::vector<std::uint8_t> dst(bytes);
    std::size_t i = 0;
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data() + i * bytes, bytes);
        benchmark::ClobberMemory();
        i = (i + 1) % sources;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

// Seek and read at frame index `range(0)` of a 100,000-frame recording (100
// files): the cost is the same at every index.
void BM_SeekToFrame(benchmark::State& state) {
    static const Recording rec(16, 2, 100000, 1000);
    PausedDevice player(rec);
    const auto index = static_cast<std::uint32_t>(state.range(0));
    std::uint32_t k = 0;
    for (auto _ : state) {
        player.read(index - k);  // alternate between two frames so each read really seeks
        k ^= 1;
    }
}
BENCHMARK(BM_SeekToFrame)->Arg(1)->Arg(1001)->Arg(50001)->Arg(99999)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
