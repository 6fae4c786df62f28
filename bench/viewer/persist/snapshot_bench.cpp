// Snapshot export of a VGA Depth + IR snapshot over two frames (mean and
// deviation images, the full point cloud, the description), in binary and
// CSV, against a plain write() of the same number of bytes into one file on
// the same file system. bytes_per_second of a save counts every byte of the
// snapshot's files; "vs_write" is that rate as a fraction of the plain
// write()'s rate measured in the same run. Run with
// --benchmark_enable_random_interleaving=true so that both meet the same
// page-cache and write-back conditions.
#include "persist/snapshot_saver.h"
#include "render/color_table.h"
#include "render/draw_image.h"
#include "render/draw_pcd.h"
#include "render/gray_table.h"
#include "snapshot_scene.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::viewer {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kW = 640;
constexpr std::uint16_t kH = 480;

fs::path scratch() {
    std::string pattern = (fs::temp_directory_path() / "viewer_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

// Renderers holding a finished two-frame snapshot of a scene whose depth
// runs over 500-4500 mm and whose every pixel has a point.
struct Scene {
    Scene() {
        auto colors = std::make_shared<ColorTable>();
        colors->setRange({0, 5000});
        renderers = createRenderers(colors, std::make_shared<GrayTable>());
        ImageFormat f{kW, kH, {0, 0}, kW, kH, std::uint32_t{kW} * kH, 2, std::uint64_t{2} * kW * kH};
        formats[Depth] = formats[Ir] = f;
        for (std::size_t k = 0; k < kImageKinds; ++k) {
            renderers[k]->setImageFormat(formats[k]);
        }
        renderers[kDrawPcd]->setImageFormat(f);
        for (auto& r : renderers) {
            r->beginSnapshot(2);
        }
        for (int frame = 0; frame < 2; ++frame) {
            ImageData depth;
            ImageData ir;
            PcdData pcd;
            for (std::uint32_t i = 0; i < f.pixels; ++i) {
                const auto d = static_cast<std::uint16_t>(500 + (i * 7 + frame * 3) % 4000);
                depth.data.push_back(d);
                ir.data.push_back(static_cast<std::uint16_t>((i * 13 + frame) % 3000));
                const float x = static_cast<float>(i % kW) - kW / 2.0f;
                const float y = static_cast<float>(i / kW) - kH / 2.0f;
                pcd.data.push_back(Point3d{ir.data.back(), x * d / 500.0f, y * d / 500.0f, static_cast<float>(d)});
            }
            renderers[Depth]->addSnapshotFrame(depth);
            renderers[Ir]->addSnapshotFrame(ir);
            static_cast<DrawPcd*>(renderers[kDrawPcd].get())->addSnapshotPoints(pcd);
        }
    }
    RendererArray renderers;
    ImageFormats formats{};
};

std::uint64_t bytesIn(const fs::path& dir) {
    std::uint64_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        n += e.file_size();
    }
    return n;
}

// Seconds to write `bytes` bytes with one write() per MiB into a new file
// in `dir`, closed, then removed.
double plainWrite(const fs::path& dir, std::uint64_t bytes) {
    static const std::vector<char> block(1 << 20, 'x');
    const fs::path file = dir / "plain";
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::uint64_t left = bytes; left > 0;) {
        const ssize_t n = ::write(fd, block.data(), std::min<std::uint64_t>(left, block.size()));
        if (n <= 0) {
            std::abort();
        }
        left -= static_cast<std::uint64_t>(n);
    }
    ::close(fd);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove(file);
    return seconds;
}

void BM_SnapshotSave(benchmark::State& state) {
    static Scene scene;  // built once: accumulating the snapshot is not what is measured
    const fs::path target = scratch();
    test::FakeSource source;
    SnapshotSettings settings;
    settings.format = static_cast<std::int32_t>(state.range(0));
    settings.frame_count = 2;
    std::time_t clock = 1700000000;
    std::uint64_t bytes = 0;
    double saveSeconds = 0.0;
    double writeSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        SnapshotSaver saver([](const fs::path&, std::uint64_t& a) { a = 1ull << 50; return Success; },
                            [&clock] { return clock++; });
        if (saver.save(target, settings, scene.formats, scene.renderers, &source) != 0) {
            state.SkipWithError("save failed");
            break;
        }
        saveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        const std::uint64_t n = bytesIn(saver.directory());
        bytes += n;
        fs::remove_all(saver.directory());
        writeSeconds += plainWrite(target, n);
        state.ResumeTiming();
    }
    fs::remove_all(target);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["MB_per_save"] = static_cast<double>(bytes) / 1e6 / static_cast<double>(state.iterations());
    // Same bytes, so the ratio of rates is the inverse ratio of the times.
    state.counters["vs_write"] = saveSeconds > 0.0 ? writeSeconds / saveSeconds : 0.0;
}
BENCHMARK(BM_SnapshotSave)->Arg(0)->Arg(1)->ArgName("csv")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qor::viewer

BENCHMARK_MAIN();
