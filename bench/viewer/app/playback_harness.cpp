/*
 * Plays a recording in a full ViewerApp for `run.length` of wall time and turns what happened into
 * benchmark counters. The app builds its pipelines through a factory that wraps each one in
 * CountingPipeline, so frames shown and positions skipped are counted as they pass. PlaybackRun's
 * hooks run at fixed points: `setup` once after playback starts, `beforeIteration` before each
 * main-loop iteration, and `report` after the timed loop while the app is still open. Each
 * benchmark iteration builds and tears down its own app and window.
 */
#include "playback_harness.h"

#include "device/plfw_pipeline.h"
#include "sample_writer.h"
#include "thread_cpu.h"

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <optional>

namespace qor::viewer::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Counts what reaches the application: frames, and the positions the
// playback device skipped between them (frames dropped on the way).
class CountingPipeline final : public DevicePipeline {
public:
    // `result` is set by the wrapped pipeline's constructor.
    CountingPipeline(CameraType type, const void* param, Result& result) : inner(type, param, result) {}

    Result getCamDeviceList(std::vector<ConnDevice>& list) override { return inner.getCamDeviceList(list); }
    Result setCamProperty(unsigned short id, const void* value) override { return inner.setCamProperty(id, value); }
    Result getCamProperty(unsigned short id, void* value) override { return inner.getCamProperty(id, value); }
    Result addPlProc(std::shared_ptr<EvtThread>& proc, std::size_t size, unsigned short& id) override {
        return inner.addPlProc(proc, size, id);
    }
    Result wakeupPl(unsigned short devId, bool mode, std::function<void(unsigned short, Result)> cb) override {
        return inner.wakeupPl(devId, mode, std::move(cb));
    }
    Result shutdownPl() override { return inner.shutdownPl(); }
    Result startCapture() override {
        // Forgets the previous position, so the first frame of a new run is not compared with the
        // last frame of the old one.
        last.reset();  // a new run starts at position 0
        return inner.startCapture();
    }
    Result stopCapture() override { return inner.stopCapture(); }
    Result getEvent(unsigned short& procId, FrameData** frame, bool wait) override {
        const Result r = inner.getEvent(procId, frame, wait);
        // Only successful events that carry a frame for proc 0 are counted; all others pass
        // through unchanged.
        if (r == Success && *frame != nullptr && procId == 0) {
            const std::uint32_t position = (*frame)->play_time.current;
            // A gap counts the positions skipped: last 10 and position 13 add 2. A repeat, a step
            // of one or a jump back (a restart) adds nothing.
            if (last && position > *last + 1) {
                dropped += position - *last - 1;
            }
            last = position;
            ++shown;
        }
        return r;
    }
    Result releaseBuf(FrameData** frame) override { return inner.releaseBuf(frame); }
    Result notifyEvent(unsigned short procId, unsigned char code, void* payload) override {
        return inner.notifyEvent(procId, code, payload);
    }

    std::uint64_t dropped = 0;
    std::uint64_t shown = 0;

private:
    PlFwPipeline inner;
    std::optional<std::uint32_t> last;
};

}  // namespace

bool runPlayback(benchmark::State& state, const PlaybackRun& run) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return false;
    }
    const auto work = std::filesystem::temp_directory_path() / "viewer-bench";
    std::filesystem::create_directories(work);
    // Changes the working directory of the whole process, not just of this run.
    std::filesystem::current_path(work);  // imgui.ini goes here
    std::filesystem::path recording;
    // SORREL_SAMPLE names an existing recording; otherwise a sample is written into the work
    // directory and its path is stored in `recording`.
    if (const char* given = std::getenv("SORREL_SAMPLE")) {
        recording = given;
    } else if (sample::writeSample(sample::SceneParam{}, work, recording) != Success) {
        state.SkipWithError("cannot write the sample recording");
        return false;
    }

    // Points at the most recent Playback pipeline the factory made; the app owns it through the
    // returned unique_ptr.
    CountingPipeline* counting = nullptr;
    auto factory = [&counting](CameraType type, const void* param, Result& result) {
        auto pl = std::make_unique<CountingPipeline>(type, param, result);
        if (type == CameraType::Playback) {
            counting = pl.get();
        }
        return std::unique_ptr<DevicePipeline>(std::move(pl));
    };

    for (auto _ : state) {
        ViewerApp app(factory);
        app.paths.playback = recording;
        if (!app.init_device() || glfwInit() != GLFW_TRUE || !app.createWindow()) {
            state.SkipWithError("no window");
            return false;
        }
        app.playRecording(recording);
        const std::string refused = run.setup ? run.setup(app) : std::string();
        if (!refused.empty()) {
            state.SkipWithError(refused.c_str());
            app.closeDevice();
            app.destroyWindow();
            glfwTerminate();
            return false;
        }
        std::uint64_t iterations = 0;
        std::chrono::nanoseconds workTime{0};
        // The baselines are taken after `setup`, so the iterations that `setup` drives are left
        // out of every counter.
        const std::uint64_t drawnBefore = app.window.framesDrawn;
        const qor::bench::ThreadCpu cpuBefore = qor::bench::readThreadCpu();
        const auto start = Clock::now();
        const auto end = start + run.length;
        while (Clock::now() < end) {
            if (run.beforeIteration) {
                run.beforeIteration(app);
            }
            if (!app.mainLoopIteration()) {
                break;
            }
            ++iterations;
            workTime += app.window.lastIterationWork;
            // At the end of the recording, dismisses the notice and restarts capture so that
            // playback fills the whole run.
            if (app.state.device() == DeviceStatus::Stopped) {
                app.notice.open = false;  // "Reached End of record file": play again
                app.startCapture();
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const qor::bench::ThreadCpu cpuAfter = qor::bench::readThreadCpu();
        state.counters["rss_mb"] = qor::bench::residentMb();
        // Divides by a fresh clock reading taken after the CPU and RSS reads, so its time span is
        // slightly longer than `seconds`.
        state.counters["drawn_fps"] = static_cast<double>(app.window.framesDrawn - drawnBefore) /
                                      std::chrono::duration<double>(Clock::now() - start).count();
        if (run.report) {
            run.report(app, state, seconds);
        }
        app.closeDevice();
        app.destroyWindow();
        glfwTerminate();

        // Read after closeDevice but while `app`, which owns the pipeline, is still in scope.
        state.counters["dropped"] = static_cast<double>(counting->dropped);
        state.counters["shown"] = static_cast<double>(counting->shown);
        state.counters["shown_fps"] = static_cast<double>(counting->shown) / seconds;
        state.counters["iter_ms"] = seconds * 1000.0 / static_cast<double>(iterations);
        state.counters["work_ms"] =
            std::chrono::duration<double, std::milli>(workTime).count() / static_cast<double>(iterations);
        // Turns seconds of CPU into milliseconds per iteration: 2.5 s over 2000 iterations gives
        // 2.5 * 0.5 = 1.25 ms.
        const double perIteration = 1000.0 / static_cast<double>(iterations);
        state.counters["main_cpu_ms"] = (cpuAfter.main - cpuBefore.main) * perIteration;
        state.counters["gl_cpu_ms"] = (cpuAfter.llvmpipe - cpuBefore.llvmpipe) * perIteration;
        state.counters["render_cpu_ms"] = (cpuAfter.render - cpuBefore.render) * perIteration;
        state.counters["other_cpu_ms"] = (cpuAfter.other - cpuBefore.other) * perIteration;
        const double total = (cpuAfter.main - cpuBefore.main) + (cpuAfter.llvmpipe - cpuBefore.llvmpipe) +
                             (cpuAfter.render - cpuBefore.render) + (cpuAfter.other - cpuBefore.other);
        // This is a percentage of one core, so busy threads can push it past 100: 15 s of CPU in
        // 10 s gives 150.
        state.counters["cpu_pct"] = total * 100.0 / seconds;
    }
    return true;
}

}  // namespace qor::viewer::bench
