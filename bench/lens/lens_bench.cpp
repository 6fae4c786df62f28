// Lens conversion costs on VGA planes:
// - distortion correction against a bare nearest-neighbour remap through the
//   32-bit float maps of the same lens (pinhole and table model);
// - point clouds (camera, world) against a loop that only reads the depth
//   plane and writes the points (the memory floor);
// - the whole lens stage per frame (depth and IR corrected, point cloud with
//   IR attached).
#include "lens/dist_crct.h"
#include "lens/pcd_conv.h"
#include "pipeline/frame_data_internal.h"

#include <sorrel/lens_conv_thread.h>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace qor {
namespace {

// Sensor and plane size shared by every case.
constexpr std::uint16_t kW = 640, kH = 480;

// Sign-magnitude fixed point: bit 63 holds the sign, and the magnitude is scaled by 2^47. For
// example, 0.5 becomes 2^46 = 70368744177664, and -0.21 becomes bit 63 set plus round(0.21 ×
// 2^47).
std::uint64_t fixed64(double v) {
    const std::uint64_t sign = v < 0 ? (std::uint64_t{1} << 63) : 0;
    return sign | static_cast<std::uint64_t>(std::llround(std::fabs(v) * 140737488355328.0));
}

LensInfo vgaLens() {
    LensInfo l;
    l.sens_w = kW;
    l.sens_h = kH;
    l.focal_len = 520u << 20;
    l.thin_w = 1;
    l.thin_h = 1;
    const double v[9] = {520.5, 518.25, 322.75, 236.5, -0.21, 0.043, 0.0012, -0.0007, -0.004};
    for (int i = 0; i < 9; ++i) {
        l.dist[i] = fixed64(v[i]);
    }
    return l;
}

// The whole plane is active at 2 bytes per pixel, so size = 307200 × 2 = 614400 bytes.
ImageFormat vgaFormat() {
    ImageFormat f;
    f.width = kW;
    f.height = kH;
    f.active_w = kW;
    f.active_h = kH;
    f.pixels = std::uint32_t{kW} * kH;
    f.bpp = 2;
    f.size = f.pixels * 2ull;
    return f;
}

// Every 13th sample is 0, and the others are 500 + n % 3000, which stays within 500 to 3499. For
// example, n = 13 gives 0 and n = 14 gives 514.
std::vector<std::uint16_t> depthPattern() {
    std::vector<std::uint16_t> d(std::size_t{kW} * kH);
    for (std::size_t n = 0; n < d.size(); ++n) {
        d[n] = n % 13 == 0 ? 0 : static_cast<std::uint16_t>(500 + n % 3000);
    }
    return d;
}

// true gives the field of view used by the table-model cases, false the one used by the pinhole
// cases.
CamFov fovOf(bool table) { return table ? CamFov{9000, 6800} : CamFov{9000, 6700}; }

// setFormat is never called here; only the float maps computed by setLensPrm are used.
void BM_RemapFloatBare(benchmark::State& state) {
    DistCrct d;
    d.setLensPrm(vgaLens(), fovOf(false));
    const auto in = depthPattern();
    // The Mat wraps the pattern without copying. The const_cast is there only because the Mat
    // constructor takes a non-const pointer, and src is only read.
    const cv::Mat src(kH, kW, CV_16UC1, const_cast<std::uint16_t*>(in.data()));
    cv::Mat dst(kH, kW, CV_16UC1);
    for (auto _ : state) {
        cv::remap(src, dst, d.mapXf(), d.mapYf(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

// The same remap through maps converted once to 16-bit fixed point.
void BM_RemapFixedBare(benchmark::State& state) {
    DistCrct d;
    d.setLensPrm(vgaLens(), fovOf(false));
    cv::Mat fixedXY, unused;
    // With nearest-neighbour conversion, the integer x,y pairs all go into fixedXY, and the second
    // output stays unused.
    cv::convertMaps(d.mapXf(), d.mapYf(), fixedXY, unused, CV_16SC2, true);
    const auto in = depthPattern();
    const cv::Mat src(kH, kW, CV_16UC1, const_cast<std::uint16_t*>(in.data()));
    cv::Mat dst(kH, kW, CV_16UC1);
    for (auto _ : state) {
        cv::remap(src, dst, fixedXY, cv::noArray(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

// The table model's canvas path written with the float maps: fill copy,
// plane copy, remap, shrink.
void BM_TableFloatBare(benchmark::State& state) {
    DistCrct d;
    d.setLensPrm(vgaLens(), fovOf(true));
    const auto in = depthPattern();
    const cv::Mat src(kH, kW, CV_16UC1, const_cast<std::uint16_t*>(in.data()));
    // The 0xFFFF fill is built once and copied into the canvas on every iteration, so the border
    // around the pasted plane is reset each time.
    const cv::Mat fill(d.canvasHeight(), d.canvasWidth(), CV_16UC1, cv::Scalar(0xFFFF));
    cv::Mat canvas(fill.size(), CV_16UC1), remapped(fill.size(), CV_16UC1), dst(kH, kW, CV_16UC1);
    for (auto _ : state) {
        fill.copyTo(canvas);
        // The 640 x 480 plane is pasted at the canvas offset reported by DistCrct.
        src.copyTo(canvas(cv::Rect(d.canvasOffsetX(), d.canvasOffsetY(), kW, kH)));
        cv::remap(canvas, remapped, d.mapXf(), d.mapYf(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
        // The canvas-sized remap result is shrunk back to 640 x 480.
        cv::resize(remapped, dst, dst.size(), 0, 0, cv::INTER_NEAREST);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_DistCrct(benchmark::State& state) {
    const bool table = state.range(0) != 0;
    DistCrct d;
    d.setLensPrm(vgaLens(), fovOf(table));
    d.setFormat(vgaFormat());
    const auto in = depthPattern();
    std::vector<std::uint16_t> out(in.size());
    for (auto _ : state) {
        // The input and output buffers are allocated once and reused on every call.
        d.execute(in.data(), true, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_PcdFloor(benchmark::State& state) {
    const auto in = depthPattern();
    std::vector<Point3d> out(in.size());
    for (auto _ : state) {
        for (std::size_t n = 0; n < in.size(); ++n) {
            // Converting each sample to float and writing it into three fields of a point is the
            // least per-pixel work a conversion must do.
            const float z = in[n];
            out[n] = Point3d{0, z, z, z};
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_Pcd(benchmark::State& state) {
    const bool world = state.range(0) != 0;
    PcdConv p;
    p.setLensPrm(vgaLens());
    p.setFormat(vgaFormat());
    // The placement affects only the world-coordinate run.
    p.setPosOrgRotation(PosOrgRotation{{10, -20, 30}, {5, 10, 15}});
    const auto in = depthPattern();
    std::vector<Point3d> out(in.size());
    for (auto _ : state) {
        if (world) {
            p.exeWldCord(in.data(), out.data());
        } else {
            p.exeCamCord(in.data(), out.data());
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

// Makes the stage's protected handlers public, so the bench can drive the lens stage by direct
// calls.
class StageProbe : public LensConvThread {
public:
    using LensConvThread::LensConvThread;
    using LensConvThread::recvChgFmt;
    using LensConvThread::recvChgProp;
    using LensConvThread::recvImage;
    using LensConvThread::recvUserEvent;
};

void BM_LensStageFrame(benchmark::State& state) {
    const bool table = state.range(0) != 0;
    StageProbe stage(true, true);
    CameraProperty prop;
    prop.lens = vgaLens();
    prop.fov = fovOf(table);
    ImageFormats formats{};
    formats[Depth] = vgaFormat();
    formats[Ir] = vgaFormat();
    // Property, format and the user event are all sent before the loop, so every timed frame runs
    // with the same settings.
    stage.recvChgProp(prop);
    stage.recvChgFmt(formats);
    std::uint8_t attach = 1;
    stage.recvUserEvent(4, &attach);
    FrameDataInternal frame(nullptr);
    frame.resize(formats, true);
    const auto depth = depthPattern();
    for (auto _ : state) {
        // Both planes are refilled with the depth pattern outside the timed region. Each timed
        // recvImage then starts from the same input, whatever the previous call left in the frame.
        state.PauseTiming();
        std::copy(depth.begin(), depth.end(), frame.img[Depth].data.begin());
        std::copy(depth.begin(), depth.end(), frame.img[Ir].data.begin());
        state.ResumeTiming();
        if (stage.recvImage(frame) != Success) {
            state.SkipWithError("recvImage failed");
            break;
        }
    }
    // Items here count frames, not pixels.
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RemapFloatBare);
BENCHMARK(BM_RemapFixedBare);
BENCHMARK(BM_TableFloatBare);
BENCHMARK(BM_DistCrct)->ArgName("table")->Arg(0)->Arg(1);
BENCHMARK(BM_PcdFloor);
BENCHMARK(BM_Pcd)->ArgName("world")->Arg(0)->Arg(1);
BENCHMARK(BM_LensStageFrame)->ArgName("table")->Arg(0)->Arg(1);

}  // namespace
}  // namespace qor

// OpenCV's own worker threads would make the remap comparison one of thread
// counts: every case runs on one thread.
int main(int argc, char** argv) {
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    // Unknown options end the run with status 1 before any case runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
