// The whole viewer on the sample recording at 30 fps for 10 s, showing the
// default view ("Depth + IR", the RAW window beside it), and showing the
// point cloud ("Depth + Point Cloud") of every frame.
//
// Run by hand on an idle machine, from a Release build:
//   xvfb-run -a -s "-screen 0 2900x980x24" build/release/bench/viewer/app/viewer_playback_bench
// (see playback_harness.h for what is reported and SORREL_SAMPLE).
#include "playback_harness.h"

#include "app/view_kinds.h"

#include <algorithm>

namespace qor::viewer::bench {
namespace {

void BM_ViewerPlayback(benchmark::State& state) { runPlayback(state, {}); }
BENCHMARK(BM_ViewerPlayback)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The view list of the sample's mode is "Depth + IR", "Depth + Point
// Cloud", "IR + Point Cloud": the second puts the cloud in image window 1.
void BM_ViewerPointCloud(benchmark::State& state) {
    PlaybackRun run;
    run.setup = [](ViewerApp& app) -> std::string {
        const auto& kinds = app.view.viewKinds;
        const auto at = std::find(kinds.begin(), kinds.end(), kViewDepthPcd);
        if (at == kinds.end()) {
            return "the recording's mode has no point-cloud view";
        }
        app.view.viewIndex = static_cast<std::uint16_t>(at - kinds.begin());
        app.applyViewImage();
        return {};
    };
    runPlayback(state, run);
}
BENCHMARK(BM_ViewerPointCloud)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace qor::viewer::bench

BENCHMARK_MAIN();
