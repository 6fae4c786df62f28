// Frame passing through a pipeline of pass-through stages: throughput with
// VGA depth + IR frames, and the latency each hop adds.
#include "scripted_camera.h"
#include "test_pipeline.h"

#include <sorrel/sorrel.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace qor {
namespace {

class PassStage : public EvtThread {
public:
    std::uint8_t getMaxQueuingFrames() override { return 8; }
};

std::unique_ptr<PlFw> buildPipeline(int stages, std::chrono::microseconds interval) {
    test::ScriptedCamera::Script script;
    script.interval = interval;
    script.fillPlanes = false;  // measure the framework, not a pattern generator
    auto pl = test::makePipeline(std::make_unique<test::ScriptedCamera>(script));
    for (int i = 0; i < stages; ++i) {
        std::shared_ptr<EvtThread> s = std::make_shared<PassStage>();
        unsigned short id = 0;
        pl->addPlProc(s, 0, id);
    }
    pl->wakeupPl(0, false, nullptr);
    pl->startCapture();
    return pl;
}

// CPU time of the whole process (every thread), microseconds.
double processCpuUs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// Frames per second reaching the application through `stages` hops when
// the camera delivers a frame every `interval` microseconds; "lost" counts
// the frames that went missing on the way (gaps in the frame numbers), and
// "cpu_us_per_frame" the CPU time of all the pipeline's threads per frame
// delivered, so that a faster rate bought with busy waiting shows.
void BM_PipelineThroughput(benchmark::State& state) {
    const int stages = static_cast<int>(state.range(0));
    auto pl = buildPipeline(stages, std::chrono::microseconds(state.range(1)));
    const double cpuBefore = processCpuUs();
    std::uint32_t prev = 0;
    bool first = true;
    std::int64_t lost = 0;
    for (auto _ : state) {
        unsigned short proc = 0;
        FrameData* frame = nullptr;
        if (pl->getEvent(proc, &frame, true) != Success) {
            state.SkipWithError("getEvent failed");
            break;
        }
        const std::uint32_t n = frame->img[Depth].info.number;
        if (!first) {
            lost += n - prev - 1;
        }
        prev = n;
        first = false;
        pl->releaseBuf(&frame);
    }
    const double cpuUs = processCpuUs() - cpuBefore;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lost"] = static_cast<double>(lost);
    state.counters["cpu_us_per_frame"] = cpuUs / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    pl->stopCapture();
    pl->shutdownPl();
}
BENCHMARK(BM_PipelineThroughput)
    ->ArgNames({"stages", "interval_us"})
    ->Args({4, 100})
    ->Args({4, 50})
    ->Args({4, 45})
    ->Args({4, 40})
    ->Args({4, 0})
    ->Iterations(20000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

double nowUs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// Capture-to-application latency at a low rate (queues empty), median and
// 99th percentile, in microseconds. The difference between 4 stages and 0
// stages, divided by 4, is the cost of one hop.
void BM_PipelineLatency(benchmark::State& state) {
    auto pl = buildPipeline(static_cast<int>(state.range(0)), std::chrono::microseconds(2000));
    std::vector<double> latencies;
    latencies.reserve(1 << 16);
    for (auto _ : state) {
        unsigned short proc = 0;
        FrameData* frame = nullptr;
        if (pl->getEvent(proc, &frame, true) != Success) {
            state.SkipWithError("getEvent failed");
            break;
        }
        const auto& t = frame->img[Depth].info.time;
        latencies.push_back(nowUs() - (static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3));
        pl->releaseBuf(&frame);
    }
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        state.counters["median_us"] = latencies[latencies.size() / 2];
        state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    }
    pl->stopCapture();
    pl->shutdownPl();
}
BENCHMARK(BM_PipelineLatency)->Arg(0)->Arg(4)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The floor under the pipeline's latency: the same number of hand-offs
// (camera, four relays, application) through bare message queues between
// plain threads, at the same low rate, so that every receiver sleeps when
// the next message comes. The pipeline's per-hop figure above less this
// one's is what the stage framework adds to a thread wake-up.
void BM_QueueChainLatency(benchmark::State& state) {
    const int relays = static_cast<int>(state.range(0));
    std::vector<MsgQue> queues(static_cast<std::size_t>(relays) + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < relays; ++i) {
        threads.emplace_back([&queues, i] {
            MsgData m;
            while (queues[i].recv(m) == Success) {
                queues[i + 1].send(m);
            }
        });
    }
    std::vector<double> latencies;
    latencies.reserve(1 << 16);
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::microseconds(2000));
        const double sent = nowUs();
        queues[0].send(MsgData{makeEvent(Image), nullptr, Success});
        MsgData m;
        queues.back().recv(m);
        latencies.push_back(nowUs() - sent);
    }
    for (int i = 0; i < relays; ++i) {
        queues[i].cancel();
    }
    for (auto& t : threads) {
        t.join();
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_us"] = latencies[latencies.size() / 2];
    state.counters["per_hop_us"] = latencies[latencies.size() / 2] / (relays + 1);
}
BENCHMARK(BM_QueueChainLatency)->Arg(4)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One queue hop between two threads: send, wake the receiver, receive.
void BM_QueueHop(benchmark::State& state) {
    MsgQue ping, pong;
    std::thread echo([&] {
        MsgData m;
        while (ping.recv(m) == Success) pong.send(m);
    });
    MsgData m{makeEvent(Image), nullptr, Success};
    for (auto _ : state) {
        ping.send(m);
        pong.recv(m);
    }
    ping.cancel();
    echo.join();
    state.SetLabel("round trip = 2 hops");
}
BENCHMARK(BM_QueueHop)->UseRealTime();

// What returning one VGA depth + IR frame to the pool costs at least: the
// pool clears every returned frame.
void BM_ClearVgaDepthIr(benchmark::State& state) {
    std::vector<std::uint16_t> depth(640 * 480), ir(640 * 480);
    for (auto _ : state) {
        std::memset(depth.data(), 0, depth.size() * 2);
        std::memset(ir.data(), 0, ir.size() * 2);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearVgaDepthIr);

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
