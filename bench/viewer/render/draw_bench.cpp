// The drawing stage's work per VGA frame (depth through the colour table,
// IR and four RAW planes through the grey table, running averages), next to
// one memcpy of the same six planes.
#include "render/color_table.h"
#include "render/draw_thread.h"
#include "render/gray_table.h"
#include "sample_scene.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace qor {
namespace {

constexpr std::uint16_t kW = 640;
constexpr std::uint16_t kH = 480;

class BenchDrawThread : public DrawThread {
public:
    using DrawThread::DrawThread;
    using DrawThread::recvChgFmt;
    using DrawThread::recvChgProp;
    using DrawThread::recvImage;
};

class BenchFrame : public FrameData {};

// Frame 0 of the sample scene: six VGA planes, no point cloud.
void sceneFrame(Frame& frame, ImageFormats& formats) {
    sample::SceneParam p;
    p.width = kW;
    p.height = kH;
    const sample::SampleScene scene(p);
    scene.render(0, frame);
    formats = scene.describe().formats;
}

void BM_DrawThreadVgaFrame(benchmark::State& state) {
    auto colors = std::make_shared<ColorTable>();
    auto greys = std::make_shared<GrayTable>();
    colors->setRange({500, 5000});
    greys->setGamma(2.2f);
    BenchDrawThread stage(createRenderers(colors, greys));
    BenchFrame frame;
    ImageFormats formats;
    sceneFrame(frame, formats);
    CameraProperty prop;
    prop.mode.fps = 3000;  // averages over 15 frames
    stage.recvChgProp(prop);
    stage.recvChgFmt(formats);
    for (auto _ : state) {
        benchmark::DoNotOptimize(stage.recvImage(frame));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 6 * kW * kH * 2);
}
BENCHMARK(BM_DrawThreadVgaFrame)->Unit(benchmark::kMicrosecond);

void BM_MemcpySixVgaPlanes(benchmark::State& state) {
    BenchFrame frame;
    ImageFormats formats;
    sceneFrame(frame, formats);
    std::array<std::vector<std::uint16_t>, 6> dst;
    for (std::size_t k = 0; k < 6; ++k) {
        dst[k].resize(frame.img[k].data.size());
    }
    for (auto _ : state) {
        for (std::size_t k = 0; k < 6; ++k) {
            std::memcpy(dst[k].data(), frame.img[k].data.data(), dst[k].size() * 2);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 6 * kW * kH * 2);
}
BENCHMARK(BM_MemcpySixVgaPlanes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor
BENCHMARK_MAIN();
