// What the control panel's sections cost the main loop: the viewer plays
// the sample recording (the shared playback harness) for 10 s with every
// section and node of the control window collapsed, and for 10 s with all
// of them open. The panels must not rebuild lists or texts per frame: the
// open run's work per iteration (work_ms) should stay within 1.2 times the
// collapsed run's.
//
// Besides the harness's counters each run reports panel_px, the height of
// the control window's content, which shows that the nodes were in fact
// open (or collapsed).
//
// Run by hand on an idle machine, from a Release build, alternating the two
// runs so that a load on the machine weighs on both alike:
//   xvfb-run -a -s "-screen 0 2900x980x24"
//   build/release/bench/viewer/app/panels_bench
//       --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
// (one command line).
#include "playback_harness.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

namespace qor::viewer::bench {
namespace {

// Every section and node of the control window, as the path of labels
// from the window down (a section header does not nest its nodes; a tree
// node nests the nodes under it). "Window Size" shows only while no device
// is open.
const std::vector<std::vector<const char*>> kNodes = {
    {"Target Device"},
    {"Device Control"},
    {"Post Filter"},
    {"Median Filter"},
    {"Bilateral Filter"},
    {"Flying Pixel Filter"},
    {"Post Process"},
    {"Distortion"},
    {"Point Cloud Conversion"},
    {"Point Cloud Conversion", "Origin Offset"},
    {"Point Cloud Conversion", "Rotation"},
    {"View Setting"},
    {"Depth Color"},
    {"Grayscale Color"},
    {"View Image"},
    {"Point Cloud"},
    {"Point Cloud", "Auxiliary line"},
    {"Point Cloud", "Point Color"},
    {"Point Cloud", "View Point"},
    {"Point Cloud", "Interleaving"},
    {"Window Size"},
    {"Snapshot Setting"},
    {"Snapshot"},
    {"Save Snapshot"},
};

// Opens or collapses every node through the control window's state
// storage, where Dear ImGui keeps what the user opened, after a few
// iterations that create the window; then draws a few more and reports
// the content's height.
std::string setPanelsOpen(benchmark::State& state, ViewerApp& app, bool open) {
    for (int i = 0; i < 3; ++i) {
        app.mainLoopIteration();
    }
    ImGuiWindow* control = ImGui::FindWindowByName("Control");
    if (control == nullptr) {
        return "no control window";
    }
    app.panels.target.openRequest = false;
    app.panels.deviceControlOpen.release();
    for (const auto& path : kNodes) {
        ImGuiID id = control->ID;
        for (const char* label : path) {
            id = ImHashStr(label, 0, id);
        }
        control->StateStorage.SetInt(id, open ? 1 : 0);
    }
    for (int i = 0; i < 3; ++i) {
        app.mainLoopIteration();
    }
    state.counters["panel_px"] = control->ContentSize.y;
    return {};
}

void BM_Panels(benchmark::State& state, bool open) {
    PlaybackRun run;
    run.setup = [&state, open](ViewerApp& app) { return setPanelsOpen(state, app, open); };
    runPlayback(state, run);
}
BENCHMARK_CAPTURE(BM_Panels, Collapsed, false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Panels, Open, true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace qor::viewer::bench

BENCHMARK_MAIN();
