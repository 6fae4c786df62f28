// The whole viewer playing a recording in a real window for a while, as the
// viewer benchmarks measure it: frames through the four stages
// (post-filters, lens conversion, recorder, drawing) into the main window,
// the recording started again whenever it ends.
//
// Reported as counters: frames the pipeline dropped by its drop rule (gaps
// in the frames' playback positions), frames shown and their rate, and the
// main loop's time per iteration: all of it (paced) and the work before
// pacing (events, drawing, texture uploads, buffer swap); drawn_fps is the
// rate of frames the main window drew and presented (the others were the
// same picture again). CPU time per
// iteration, by thread: the main thread (main_cpu_ms), Mesa's llvmpipe
// rasteriser threads of both the main window and the point-cloud view
// (gl_cpu_ms), the point-cloud view's render thread (render_cpu_ms) and all
// others, the pipeline's stages among them (other_cpu_ms); cpu_pct is the
// whole process's CPU time in percent of one core. rss_mb is the resident
// size at the end of the run.
//
// Needs a display (xvfb-run). With SORREL_SAMPLE=<recording directory> the
// benchmarks play that recording instead of the sample (640 x 480, 90
// frames, written into a temporary directory).
#pragma once

#include "app/viewer_app.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace qor::viewer::bench {

struct PlaybackRun {
    std::chrono::seconds length{10};
    // Called once the recording plays, before the measured loop; a
    // non-empty answer says why the benchmark cannot run.
    std::function<std::string(ViewerApp&)> setup;
    // Called before every measured iteration (a mouse move, say).
    std::function<void(ViewerApp&)> beforeIteration;
    // Called after the measured loop with its length in seconds, for the
    // benchmark's own counters.
    std::function<void(ViewerApp&, benchmark::State&, double)> report;
};

// Plays the sample (or SORREL_SAMPLE) for run.length; false, with the
// benchmark skipped and the reason given, when it cannot.
bool runPlayback(benchmark::State& state, const PlaybackRun& run);

}  // namespace qor::viewer::bench
