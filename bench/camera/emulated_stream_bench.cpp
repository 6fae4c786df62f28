// The emulated camera's frame generation, which must keep up with its mode's
// frame rate (30 and 60 fps) on a loaded machine: one frame of the scene in
// each mode and output kind, against a plain copy of the same bytes (what a
// static pattern costs), and the one-off build of a scene model.
#include "camera/emulated/emulated_scene.h"
#include "camera/emulated/emulator.h"
#include "camera/emulated/raw_stream.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace qor::emu {
namespace {

StreamConfig configOf(std::size_t mode, std::uint8_t kind) {
    StreamConfig cfg;
    cfg.mode = defaultConfig().modes[mode];
    cfg.out_kind = kind;
    return cfg;
}

// Args: mode index (0: VGA 30 fps, 1: QVGA 60 fps thinned), output kind.
void BM_RenderFrame(benchmark::State& state) {
    const RawStream stream(configOf(static_cast<std::size_t>(state.range(0)), static_cast<std::uint8_t>(state.range(1))));
    std::vector<std::uint16_t> image(stream.samples());
    std::uint32_t number = 0;
    for (auto _ : state) {
        stream.render(number++, image.data());
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size() * 2));
}
BENCHMARK(BM_RenderFrame)->Args({0, 2})->Args({0, 3})->Args({1, 0})->Args({1, 3})->Unit(benchmark::kMillisecond);

// What a test pays per frame to rebuild what the camera sent (VGA, depth and IR).
void BM_Truth(benchmark::State& state) {
    const Emulator camera;
    std::uint32_t number = 0;
    for (auto _ : state) {
        const GroundTruth t = camera.truth(number++);
        benchmark::DoNotOptimize(t.planes[0].data());
    }
}
BENCHMARK(BM_Truth)->Unit(benchmark::kMillisecond);

void BM_CopyFrame(benchmark::State& state) {
    const RawStream stream(configOf(0, 3));
    std::vector<std::uint16_t> src(stream.samples(), 1000), dst(stream.samples());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(std::uint16_t));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size() * 2));
}
BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMillisecond);

// What a stream start or a light-times change costs when the model is new.
void BM_BuildSceneModel(benchmark::State& state) {
    const StreamConfig cfg = configOf(static_cast<std::size_t>(state.range(0)), 2);
    const scene::Rays rays = sceneRays(cfg);
    const scene::SceneSettings settings = sceneSettings(cfg);
    for (auto _ : state) {
        scene::SceneModel model(rays, settings);
        benchmark::DoNotOptimize(&model);
    }
}
BENCHMARK(BM_BuildSceneModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor::emu

BENCHMARK_MAIN();
