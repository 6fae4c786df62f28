// Recorder throughput: VGA six-plane frames written through Record, against
// a plain write() loop of the same bytes into files of the same layout on
// the same file system. Compare the median bytes_per_second of the two; run
// with --benchmark_enable_random_interleaving=true so that both meet the
// same page-cache and write-back conditions.
#include "record/disk_space.h"
#include "record/rec_format.h"
#include "record/raw_file.h"

#include <sorrel/record.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qor {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kW = 640;
constexpr std::uint16_t kH = 480;
constexpr std::uint16_t kPacking = 10;
constexpr int kFrames = 30;  // per iteration: about 110 MB

fs::path scratch() {
    std::string pattern = (fs::temp_directory_path() / "sorrel_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

Result plenty(const fs::path&, std::uint64_t& available) {
    available = 1ull << 50;
    return Success;
}

Record::RecInfoParam vgaSixPlanes(const fs::path& target) {
    Record::RecInfoParam p;
    p.target = target;
    p.rec_frames = kFrames;
    p.packing_frames = kPacking;
    p.lens_info.sens_w = kW;
    p.lens_info.sens_h = kH;
    p.lens_info.thin_w = 1;
    p.lens_info.thin_h = 1;
    p.fov = {6000, 4500};
    p.mode.fps = 3000;
    for (auto& f : p.formats) {
        f = ImageFormat{kW, kH, {0, 0}, kW, kH, std::uint32_t{kW} * kH, 2, std::uint64_t{2} * kW * kH};
    }
    return p;
}

void BM_RecorderWrite(benchmark::State& state) {
    const fs::path dir = scratch();
    setSpaceQuery(&plenty);
    const auto param = vgaSixPlanes(dir);
    Frame frame;
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        frame.img[k].data.assign(param.formats[k].pixels, static_cast<std::uint16_t>(k + 1));
    }
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        // Opening (directory, description) is not part of writing frames.
        state.PauseTiming();
        Record::Record rec;
        rec.openRec(param);
        state.ResumeTiming();
        for (int i = 0; i < kFrames; ++i) {
            frame.img[Depth].info.number = static_cast<std::uint32_t>(i);
            benchmark::DoNotOptimize(rec.recFrame(frame));
        }
        rec.closeRec();
        bytes += kFrames * recfmt::frameRecordSize(param.formats);
        state.PauseTiming();
        fs::remove_all(rec.recordDirectory());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    setSpaceQuery(nullptr);
    fs::remove_all(dir);
}
BENCHMARK(BM_RecorderWrite)->Unit(benchmark::kMillisecond)->Iterations(8)->Repetitions(6)->UseRealTime();

// The same bytes: one write() per frame record, a new file every kPacking frames.
void BM_PlainWrite(benchmark::State& state) {
    const fs::path dir = scratch();
    const auto param = vgaSixPlanes(dir);
    std::vector<std::uint8_t> record(recfmt::frameRecordSize(param.formats), 1);
    std::uint64_t bytes = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path sub = dir / std::to_string(run++);
        fs::create_directory(sub);
        state.ResumeTiming();
        RawFile file;
        for (int i = 0; i < kFrames; ++i) {
            if (i % kPacking == 0) {
                file.close();
                file.openWrite(sub / recfmt::imgFileName(static_cast<std::uint32_t>(i / kPacking)));
            }
            iovec whole{record.data(), record.size()};
            benchmark::DoNotOptimize(file.writeAll(&whole, 1));
        }
        file.close();
        bytes += kFrames * record.size();
        state.PauseTiming();
        fs::remove_all(sub);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    fs::remove_all(dir);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(8)->Repetitions(6)->UseRealTime();

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
