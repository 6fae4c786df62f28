// The C++ side of the Python frame-loop comparison (frame_loop_bench.py runs
// both and gives their ratio): a recording played through a playback
// pipeline as fast as it plays, every frame taken as a lease and each of
// its six planes touched, as the Python loop takes them as arrays. Linked
// against the shared library, as the Python module is.
//
//   frame_loop_bench --recording=DIR [google benchmark options]
//
// Counters: fps (frames per second from the first frame to the last) and
// cpu_ms_per_frame (CPU time of the whole process, library threads
// included, per frame).
#include <sorrel/sorrel.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path recording;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_PlaybackLoop(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double fps = 0;
    double cpuPerFrame = 0;
    for (auto _ : state) {
        const qor::PlayBack::ConfigParam config{recording};
        qor::Result r = qor::Failed;
        qor::PlFw pl(qor::CameraType::Playback, &config, r);
        if (r != qor::Success || pl.wakeupPl(0, false, nullptr) != qor::Success || pl.startCapture() != qor::Success) {
            state.SkipWithError("the recording does not play");
            return;
        }
        std::uint64_t frames = 0;
        std::uint64_t touched = 0;
        Clock::time_point first;
        Clock::time_point last;
        double cpuFirst = 0;
        auto stream = qor::frames(pl);
        for (qor::FrameLease& frame : stream) {
            if (frames++ == 0) {
                first = Clock::now();
                cpuFirst = cpuSeconds();
            }
            for (const qor::ImageData& plane : frame->img) {
                if (!plane.data.empty()) {
                    touched += plane.data.front() + plane.data.back();
                }
            }
            last = Clock::now();
        }
        const double cpu = cpuSeconds() - cpuFirst;
        benchmark::DoNotOptimize(touched);
        if (stream.result() != qor::EndOfData || frames < 2) {
            state.SkipWithError("the recording did not play to its end");
            return;
        }
        fps = static_cast<double>(frames - 1) / std::chrono::duration<double>(last - first).count();
        cpuPerFrame = cpu * 1000.0 / static_cast<double>(frames - 1);
        pl.shutdownPl();
    }
    state.counters["fps"] = fps;
    state.counters["cpu_ms_per_frame"] = cpuPerFrame;
}
BENCHMARK(BM_PlaybackLoop)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // --recording=DIR is this program's own option; the rest go to the benchmark library.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        constexpr const char* option = "--recording=";
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0) {
            recording = argv[i] + std::strlen(option);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (recording.empty()) {
        std::fprintf(stderr, "usage: frame_loop_bench --recording=DIR [benchmark options]\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
