// The depth filters on a VGA 16-bit plane, one thread unless stated, and
// OpenCV's median and bilateral filters on the same image (bilateral on its
// 32-bit float copy) for comparison.
#include "bilateral_filter.h"
#include "filter_chain.h"
#include "flying_pixel_filter.h"
#include "median_filter.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace qor::smoothing {
namespace {

// VGA size: every benchmark here filters or copies one 640 x 480 plane of 16-bit samples.
constexpr int kW = 640;
constexpr int kH = 480;

// A tilted plane from 800 to 3200 mm with a box in front and +-30 mm of
// noise; `invalidPercent` of the samples are 0 or 0xFFFF.
std::vector<std::uint16_t> depthScene(int invalidPercent) {
    // The fixed seed makes every benchmark, and every run, see the same scene, so their timings
    // compare.
    std::mt19937 gen(7);
    std::vector<std::uint16_t> d(kW * kH);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // The depth rises along x + y: 800 at (0, 0) and 800 + 1118 * 2400 / 1120 = 3195 at
            // (639, 479), in integer arithmetic.
            int v = 800 + (x + y) * 2400 / (kW + kH);
            // The box covers x 201..399 and y 151..329 at 600 mm, giving the filters hard edges as
            // well as a smooth slope.
            if (x > 200 && x < 400 && y > 150 && y < 330) v = 600;
            // gen() % 61 is 0..60, so the noise is -30..+30 and v stays within 570..3225, which
            // fits in 16 bits.
            v += static_cast<int>(gen() % 61) - 30;
            // gen() % 100 is 0..99, so with 5 about one sample in twenty is made invalid. The
            // extra draw happens only for such samples, so scenes with different percentages drift
            // apart after their first invalid sample.
            if (static_cast<int>(gen() % 100) < invalidPercent) v = (gen() & 1) ? 0xFFFF : 0;
            d[y * kW + x] = static_cast<std::uint16_t>(v);
        }
    }
    return d;
}

std::vector<std::uint16_t> irScene() {
    std::mt19937 gen(8);
    std::vector<std::uint16_t> ir(kW * kH);
    // IR values lie in 200..999; the seed differs from the depth scene's.
    for (auto& v : ir) v = static_cast<std::uint16_t>(200 + gen() % 800);
    return ir;
}

void setBytes(benchmark::State& state) {
    // Counts one input plane per iteration, 640 * 480 * 2 = 614400 bytes, the same for every
    // benchmark, so their bytes_per_second compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kW * kH * 2);
}

void BM_MedianFast(benchmark::State& state) {
    const auto in = depthScene(static_cast<int>(state.range(1)));
    std::vector<std::uint16_t> out(in.size());
    const Plane src{in.data(), kW, kH};
    for (auto _ : state) {
        medianFast(src, static_cast<int>(state.range(0)), RowBand{out.data(), 0, kH});
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
}
// range(0) is the kernel size and range(1) the invalid percentage passed to depthScene.
BENCHMARK(BM_MedianFast)->ArgNames({"k", "invalid%"})->Args({3, 0})->Args({5, 0})->Args({3, 5})->Args({5, 5});

void BM_MedianPlain(benchmark::State& state) {
    const auto in = depthScene(0);
    std::vector<std::uint16_t> out(in.size());
    const Plane src{in.data(), kW, kH};
    for (auto _ : state) {
        medianPlain(src, static_cast<int>(state.range(0)), RowBand{out.data(), 0, kH});
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
}
BENCHMARK(BM_MedianPlain)->ArgName("k")->Arg(5);

void BM_CvMedianBlur(benchmark::State& state) {
    // OpenCV's thread count is a global setting, so this also holds for every benchmark that runs
    // after this one.
    cv::setNumThreads(1);
    auto in = depthScene(0);
    // The Mat wraps the vector's buffer without copying; the Mat constructor takes a non-const
    // pointer, which is why `in` is not const.
    const cv::Mat src(kH, kW, CV_16UC1, in.data());
    cv::Mat dst;
    for (auto _ : state) {
        cv::medianBlur(src, dst, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(dst.data);
    }
    setBytes(state);
}
BENCHMARK(BM_CvMedianBlur)->ArgName("k")->Arg(3)->Arg(5);

// Comparable settings: sigma_depth 500 mm, sigma_space 1 pixel.
void BM_BilateralFast(benchmark::State& state) {
    const auto in = depthScene(0);
    const auto ir = irScene();
    std::vector<std::uint16_t> out(in.size());
    BilateralParams p;
    p.ksize = static_cast<std::uint8_t>(state.range(0));
    const BilateralFilter filter(p);
    const Plane src{in.data(), kW, kH};
    for (auto _ : state) {
        // A nonzero range(1) passes the IR plane; otherwise nullptr runs the filter on depth
        // alone.
        filter.applyFast(src, state.range(1) ? ir.data() : nullptr, RowBand{out.data(), 0, kH});
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
}
BENCHMARK(BM_BilateralFast)->ArgNames({"k", "ir"})->Args({3, 0})->Args({5, 0})->Args({5, 1});

void BM_BilateralPlain(benchmark::State& state) {
    const auto in = depthScene(0);
    std::vector<std::uint16_t> out(in.size());
    const BilateralFilter filter(BilateralParams{5, 500.0, 100.0, 1.0});
    const Plane src{in.data(), kW, kH};
    for (auto _ : state) {
        filter.applyPlain(src, nullptr, RowBand{out.data(), 0, kH});
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
}
BENCHMARK(BM_BilateralPlain);

void BM_CvBilateralFloat(benchmark::State& state) {
    cv::setNumThreads(1);
    auto in = depthScene(0);
    cv::Mat src16(kH, kW, CV_16UC1, in.data());
    cv::Mat src;
    // The conversion keeps millimetre values, so sigmaColor 500 below means 500 mm. It happens
    // once, outside the timed loop.
    src16.convertTo(src, CV_32F);
    cv::Mat dst;
    for (auto _ : state) {
        cv::bilateralFilter(src, dst, static_cast<int>(state.range(0)), 500.0, 1.0);
        benchmark::DoNotOptimize(dst.data);
    }
    setBytes(state);
}
BENCHMARK(BM_CvBilateralFloat)->ArgName("d")->Arg(3)->Arg(5);

void BM_FlyingPixelFast(benchmark::State& state) {
    // Five percent invalid samples, so the filter meets 0 and 0xFFFF values.
    const auto in = depthScene(5);
    std::vector<std::uint16_t> out(in.size());
    FlyingPixelParams p;
    p.ksize = static_cast<std::uint8_t>(state.range(0));
    p.fast_proc = state.range(1) != 0;
    p.log_eval = state.range(2) != 0;
    const Plane src{in.data(), kW, kH};
    for (auto _ : state) {
        flyingPixelFast(src, p, RowBand{out.data(), 0, kH});
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
}
BENCHMARK(BM_FlyingPixelFast)
    ->ArgNames({"k", "fast_proc", "log_eval"})
    ->Args({3, 1, 1})
    ->Args({3, 0, 1})
    ->Args({3, 1, 0})
    ->Args({5, 0, 1});

void BM_Memcpy(benchmark::State& state) {
    const auto in = depthScene(0);
    std::vector<std::uint16_t> out(in.size());
    for (auto _ : state) {
        // The plain copy of one plane is the floor that each filter's bytes_per_second can be
        // compared with.
        std::memcpy(out.data(), in.data(), in.size() * sizeof(std::uint16_t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setBytes(state);
}
BENCHMARK(BM_Memcpy);

// The whole stage work for one frame (median 5, bilateral 5 with IR,
// flying pixel), on one or two threads.
void BM_ChainThreads(benchmark::State& state) {
    const auto in = depthScene(5);
    const auto ir = irScene();
    FilterChain chain(true, true, true);
    SmoothingParams p;
    p.median.ksize = 5;
    p.bilateral.ksize = 5;
    chain.setParams(p);
    std::vector<std::uint16_t> depth;
    for (auto _ : state) {
        // Restores the unfiltered scene untimed before each run, because apply writes into
        // `depth`; without this, later iterations would filter already-filtered data.
        state.PauseTiming();
        depth = in;
        state.ResumeTiming();
        chain.apply(depth, ir.data(), kW, kH, static_cast<unsigned>(state.range(0)));
        benchmark::DoNotOptimize(depth.data());
    }
    setBytes(state);
}
// Real time, because with two threads the main thread's CPU time would miss the work done by the
// other thread.
BENCHMARK(BM_ChainThreads)->ArgName("threads")->Arg(1)->Arg(2)->UseRealTime();

}  // namespace
}  // namespace qor::smoothing

BENCHMARK_MAIN();
