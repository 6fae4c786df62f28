// The point-cloud view per frame: thinning and colouring of a VGA cloud on
// the drawing stage, projection and far-to-near sorting of the thinned cloud
// on the main thread, next to std::sort of as many floats.
#include "render/draw_pcd.h"
#include "sample_scene.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace qor {
namespace {

constexpr std::uint16_t kW = 640;
constexpr std::uint16_t kH = 480;

// The sample scene's depth seen through a pinhole: one point per pixel,
// invalid where the depth is.
PcdData sceneCloud() {
    sample::SceneParam p;
    p.width = kW;
    p.height = kH;
    const sample::SampleScene scene(p);
    Frame frame;
    scene.render(0, frame);
    const auto& cam = scene.camera();
    PcdData pcd;
    pcd.attr_kind = kAttrIr;
    pcd.data.resize(static_cast<std::size_t>(kW) * kH);
    for (std::size_t i = 0; i < pcd.data.size(); ++i) {
        const std::uint16_t d = frame.img[Depth].data[i];
        if (d == 0 || d == 0xFFFF) {
            continue;
        }
        const double u = static_cast<double>(i % kW) - cam.cx;
        const double v = static_cast<double>(i / kW) - cam.cy;
        pcd.data[i] = Point3d{frame.img[Ir].data[i], static_cast<float>(u * d / cam.focal),
                              static_cast<float>(v * d / cam.focal), static_cast<float>(d)};
    }
    return pcd;
}

ImageFormat vga() {
    ImageFormat f;
    f.width = kW;
    f.height = kH;
    f.pixels = kW * kH;
    f.active_w = kW;
    f.active_h = kH;
    f.bpp = 2;
    f.size = f.pixels * 2ull;
    return f;
}

struct View {
    std::shared_ptr<ColorTable> colors = std::make_shared<ColorTable>();
    std::shared_ptr<GrayTable> greys = std::make_shared<GrayTable>();
    DrawPcd pcd{colors, greys};
    PcdData cloud = sceneCloud();

    // The viewer's defaults: thinning on at distance `distance`, step 2.
    explicit View(float distance) {
        colors->setRange({500, 5000});
        pcd.setImageFormat(vga());
        pcd.setInterleave({true, distance, 2});
        auto& cam = pcd.camera();
        cam.setViewGeometry(956.0f, 20.0f, 656.0f, 496.0f);
        cam.setRangeMax(5000);
        cam.setFieldOfView(7000);
        cam.setViewType(kViewFront);
    }
};

void BM_PcdThinAndColour(benchmark::State& state) {
    View view(static_cast<float>(state.range(0)));
    for (auto _ : state) {
        view.pcd.drawPoints(view.cloud);
    }
    std::vector<Point3d> points;
    view.pcd.copyColoredPoints(points);
    state.counters["points"] = static_cast<double>(points.size());
}
// Distance 0 keeps every valid point; 100000 thins all of them to 1 in 4.
BENCHMARK(BM_PcdThinAndColour)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_PcdProjectAndSort(benchmark::State& state) {
    View view(static_cast<float>(state.range(0)));
    view.pcd.drawPoints(view.cloud);
    std::vector<Point3d> points;
    std::vector<ProjectedPoint> out;
    view.pcd.copyColoredPoints(points);
    for (auto _ : state) {
        view.pcd.projectPoints(points, true, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_PcdProjectAndSort)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

// std::sort of as many floats as the thinned cloud has points: the points'
// depths in cloud order, so both sorts see the same order of keys.
void BM_SortFloats(benchmark::State& state) {
    View view(static_cast<float>(state.range(0)));
    view.pcd.drawPoints(view.cloud);
    std::vector<Point3d> points;
    view.pcd.copyColoredPoints(points);
    std::vector<float> source(points.size());
    std::transform(points.begin(), points.end(), source.begin(), [](const Point3d& p) { return p.z; });
    std::vector<float> work;
    for (auto _ : state) {
        state.PauseTiming();
        work = source;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_SortFloats)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor
