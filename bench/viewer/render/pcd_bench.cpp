// The point-cloud view per frame: thinning and colouring of a VGA cloud on
// the drawing stage, projection and far-to-near sorting of the thinned cloud
// on the main thread, next to std::sort of as many floats.
#include "pcd_scene.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace qor {
namespace {

void BM_PcdThinAndColour(benchmark::State& state) {
    PcdScene view(static_cast<float>(state.range(0)));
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
    PcdScene view(static_cast<float>(state.range(0)));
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
    PcdScene view(static_cast<float>(state.range(0)));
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
