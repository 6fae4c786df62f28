// The whole viewer on the sample recording at 30 fps for 10 s, showing the
// default view ("Depth + IR", the RAW window beside it), the point cloud
// ("Depth + Point Cloud") of every frame, and the point cloud while the
// view orbits (the camera turned a little before every iteration, as a
// left drag does).
//
// The point-cloud view should keep the recording's rate (no frames
// dropped, pictures_fps near 30) at most 1.5 times the default view's
// iteration time. pictures_fps is the rate of new pictures the view showed:
// depth textures uploaded in the default view, clouds uploaded to the GPU
// in the point-cloud views.
//
// Run by hand, side by side so that a load on the machine weighs on all
// alike:
//   xvfb-run -a -s "-screen 0 2900x980x24" build/release/bench/viewer/app/viewer_playback_bench
//       --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
// (one command line; see playback_harness.h for the counters and
// SORREL_SAMPLE).
#include "playback_harness.h"

#include "app/view_kinds.h"
#include "render/draw_pcd.h"

#include <algorithm>

namespace qor::viewer::bench {
namespace {

void reportPictures(double pictures, benchmark::State& state, double seconds) {
    state.counters["pictures_fps"] = pictures / seconds;
}

void BM_ViewerPlayback(benchmark::State& state) {
    PlaybackRun run;
    std::uint64_t before = 0;
    run.setup = [&before](ViewerApp& app) {
        before = app.window.imageTextures[0].uploads();
        return std::string();
    };
    run.report = [&before](ViewerApp& app, benchmark::State& s, double seconds) {
        reportPictures(static_cast<double>(app.window.imageTextures[0].uploads() - before), s, seconds);
    };
    runPlayback(state, run);
}
BENCHMARK(BM_ViewerPlayback)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The view list of the sample's mode is "Depth + IR", "Depth + Point
// Cloud", "IR + Point Cloud": the second puts the cloud in image window 1.
std::string showPointCloud(ViewerApp& app) {
    const auto& kinds = app.view.viewKinds;
    const auto at = std::find(kinds.begin(), kinds.end(), kViewDepthPcd);
    if (at == kinds.end()) {
        return "the recording's mode has no point-cloud view";
    }
    app.view.viewIndex = static_cast<std::uint16_t>(at - kinds.begin());
    app.applyViewImage();
    return {};
}

void BM_ViewerPointCloud(benchmark::State& state, bool orbiting) {
    PlaybackRun run;
    std::uint64_t before = 0;
    run.setup = [&before](ViewerApp& app) {
        before = app.view.pcdView.gpu.uploads();
        return showPointCloud(app);
    };
    if (orbiting) {
        // Two pixels to the right per iteration: a turn every 328 iterations.
        run.beforeIteration = [](ViewerApp& app) { app.render.pointCloud()->camera().orbit(2.0f, 0.0f); };
    }
    run.report = [&before](ViewerApp& app, benchmark::State& s, double seconds) {
        reportPictures(static_cast<double>(app.view.pcdView.gpu.uploads() - before), s, seconds);
        s.counters["pcd_draws"] = static_cast<double>(app.view.pcdView.gpu.draws());
    };
    runPlayback(state, run);
}
BENCHMARK_CAPTURE(BM_ViewerPointCloud, Still, false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ViewerPointCloud, Orbiting, true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace qor::viewer::bench

BENCHMARK_MAIN();
