// The library beside its peers on one VGA frame of the synthetic sample
// recording (frame 0 of tools/sample's scene: floor, wall, box, sphere, with
// its invalid pixels), one thread each:
// - point cloud in camera coordinates: PcdConv against PCL's
//   RangeImagePlanar::setDepthImage and Open3D's CreateFromDepthImage;
// - point cloud in world coordinates: against PCL's cloud plus
//   transformPointCloud;
// - distortion correction: DistCrct against cv::remap (nearest neighbour)
//   through the same lens's float maps and through 16-bit fixed maps;
// - median 3x3 and 5x5 and bilateral 5x5 against cv::medianBlur and
//   cv::bilateralFilter (on a float copy);
// - the chain median 3x3 -> correction -> point cloud against
//   medianBlur -> remap -> RangeImagePlanar.
// OpenCV is a dependency of the library itself, so its cases are always
// built; the PCL and Open3D cases only with -DSORREL_BENCH_PEERS=ON
// (scripts/install-bench-peers.sh installs them).
//
// Run the cases interleaved, so that project and peer see the same load:
//   peers_bench --benchmark_repetitions=6 --benchmark_enable_random_interleaving=true
//               --benchmark_report_aggregates_only=true
#include "bilateral_filter.h"
#include "lens/dist_crct.h"
#include "lens/pcd_conv.h"
#include "median_filter.h"
#include "sample_scene.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#if SORREL_BENCH_PCL
#include <pcl/common/transforms.h>
#include <pcl/point_cloud.h>
#include <pcl/point_types.h>
#include <pcl/range_image/range_image_planar.h>
#endif
#if SORREL_BENCH_OPEN3D
#include <open3d/camera/PinholeCameraIntrinsic.h>
#include <open3d/geometry/Image.h>
#include <open3d/geometry/PointCloud.h>
#include <omp.h>
#endif

#include <malloc.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace qor {
namespace {

// The sample frame and its lens, made once.
struct SampleFrame {
    SampleFrame() {
        sample::SceneParam param;  // 640 x 480
        const sample::SampleScene scene(param);
        scene.render(0, frame);
        const Record::RecInfoParam info = scene.describe();
        lens = info.lens_info;
        fov = info.fov;
        format = info.formats[Depth];
        cam = scene.camera();
        depth = frame.img[Depth].data;
        ir = frame.img[Ir].data;
    }
    int width() const { return format.width; }
    int height() const { return format.height; }
    std::size_t pixels() const { return format.pixels; }

    Frame frame;
    LensInfo lens;
    CamFov fov;
    ImageFormat format;
    sample::SceneCamera cam;
    std::vector<std::uint16_t> depth;
    std::vector<std::uint16_t> ir;
};

const SampleFrame& sampleFrame() {
    static const SampleFrame f;
    return f;
}

// The world placement of the world-coordinate cases: origin in mm, angles
// in degrees.
const PosOrgRotation kPlacement{{10, -20, 30}, {5.0f, 10.0f, 15.0f}};

void setPixels(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sampleFrame().pixels()));
}

// ---- point clouds ----------------------------------------------------------

void BM_PcdCamera(benchmark::State& state) {
    const SampleFrame& f = sampleFrame();
    PcdConv conv;
    conv.setLensPrm(f.lens);
    conv.setFormat(f.format);
    std::vector<Point3d> out(f.pixels());
    for (auto _ : state) {
        conv.exeCamCord(f.depth.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_PcdCamera);

void BM_PcdWorld(benchmark::State& state) {
    const SampleFrame& f = sampleFrame();
    PcdConv conv;
    conv.setLensPrm(f.lens);
    conv.setFormat(f.format);
    conv.setPosOrgRotation(kPlacement);
    std::vector<Point3d> out(f.pixels());
    for (auto _ : state) {
        conv.exeWldCord(f.depth.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_PcdWorld);

#if SORREL_BENCH_PCL
void pclDepth(pcl::RangeImagePlanar& image, const SampleFrame& f) {
    image.setDepthImage(f.depth.data(), f.width(), f.height(), static_cast<float>(f.cam.cx),
                        static_cast<float>(f.cam.cy), static_cast<float>(f.cam.focal),
                        static_cast<float>(f.cam.focal));
}

void BM_PeerPclCamera(benchmark::State& state) {
    const SampleFrame& f = sampleFrame();
    pcl::RangeImagePlanar image;
    for (auto _ : state) {
        pclDepth(image, f);
        benchmark::DoNotOptimize(image.points.data());
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_PeerPclCamera);

// The same rotation and shift as kPlacement (x, then y, then z), as one
// affine transform.
Eigen::Affine3f placementTransform() {
    constexpr float kDeg = 0.017453292519943295f;
    Eigen::Affine3f t = Eigen::Affine3f::Identity();
    t.translate(Eigen::Vector3f(kPlacement.origin.x, kPlacement.origin.y, kPlacement.origin.z));
    t.rotate(Eigen::AngleAxisf(kPlacement.rotation.z * kDeg, Eigen::Vector3f::UnitZ()));
    t.rotate(Eigen::AngleAxisf(kPlacement.rotation.y * kDeg, Eigen::Vector3f::UnitY()));
    t.rotate(Eigen::AngleAxisf(kPlacement.rotation.x * kDeg, Eigen::Vector3f::UnitX()));
    return t;
}

void BM_PeerPclWorld(benchmark::State& state) {
    const SampleFrame& f = sampleFrame();
    pcl::RangeImagePlanar image;
    pcl::PointCloud<pcl::PointWithRange> world;
    const Eigen::Affine3f t = placementTransform();
    for (auto _ : state) {
        pclDepth(image, f);
        pcl::transformPointCloud(image, world, t);
        benchmark::DoNotOptimize(world.points.data());
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_PeerPclWorld);
#endif

#if SORREL_BENCH_OPEN3D
void BM_PeerOpen3dCamera(benchmark::State& state) {
    const SampleFrame& f = sampleFrame();
    open3d::geometry::Image depth;
    depth.Prepare(f.width(), f.height(), 1, 2);
    std::memcpy(depth.data_.data(), f.depth.data(), f.pixels() * sizeof(std::uint16_t));
    const open3d::camera::PinholeCameraIntrinsic intrinsic(f.width(), f.height(), f.cam.focal, f.cam.focal, f.cam.cx,
                                                           f.cam.cy);
    // Millimetres in, millimetres out; 0xFFFF lies beyond the cut-off.
    for (auto _ : state) {
        auto cloud = open3d::geometry::PointCloud::CreateFromDepthImage(depth, intrinsic, Eigen::Matrix4d::Identity(),
                                                                        1.0, 65534.0);
        benchmark::DoNotOptimize(cloud->points_.data());
    }
    setPixels(state);
}
BENCHMARK(BM_PeerOpen3dCamera);
#endif

// ---- distortion correction -------------------------------------------------

void BM_DistCrct(benchmark::State& state) {
    const SampleFrame& f = sampleFrame();
    DistCrct d;
    d.setLensPrm(f.lens, f.fov);
    d.setFormat(f.format);
    std::vector<std::uint16_t> out(f.pixels());
    for (auto _ : state) {
        d.execute(f.depth.data(), true, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_DistCrct);

void BM_PeerCvRemapFloat(benchmark::State& state) {
    const SampleFrame& f = sampleFrame();
    DistCrct d;
    d.setLensPrm(f.lens, f.fov);
    const cv::Mat src(f.height(), f.width(), CV_16UC1, const_cast<std::uint16_t*>(f.depth.data()));
    cv::Mat dst(f.height(), f.width(), CV_16UC1);
    for (auto _ : state) {
        cv::remap(src, dst, d.mapXf(), d.mapYf(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_PeerCvRemapFloat);

void BM_PeerCvRemapFixed(benchmark::State& state) {
    const SampleFrame& f = sampleFrame();
    DistCrct d;
    d.setLensPrm(f.lens, f.fov);
    cv::Mat fixedXY, unused;
    cv::convertMaps(d.mapXf(), d.mapYf(), fixedXY, unused, CV_16SC2, true);
    const cv::Mat src(f.height(), f.width(), CV_16UC1, const_cast<std::uint16_t*>(f.depth.data()));
    cv::Mat dst(f.height(), f.width(), CV_16UC1);
    for (auto _ : state) {
        cv::remap(src, dst, fixedXY, cv::noArray(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_PeerCvRemapFixed);

// ---- depth filters ---------------------------------------------------------

void BM_Median(benchmark::State& state) {
    const SampleFrame& f = sampleFrame();
    std::vector<std::uint16_t> out(f.pixels());
    const smoothing::Plane src{f.depth.data(), f.width(), f.height()};
    for (auto _ : state) {
        smoothing::medianFast(src, static_cast<int>(state.range(0)), smoothing::RowBand{out.data(), 0, f.height()});
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_Median)->ArgName("k")->Arg(3)->Arg(5);

void BM_PeerCvMedianBlur(benchmark::State& state) {
    const SampleFrame& f = sampleFrame();
    const cv::Mat src(f.height(), f.width(), CV_16UC1, const_cast<std::uint16_t*>(f.depth.data()));
    cv::Mat dst(f.height(), f.width(), CV_16UC1);
    for (auto _ : state) {
        cv::medianBlur(src, dst, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_PeerCvMedianBlur)->ArgName("k")->Arg(3)->Arg(5);

// Comparable settings: sigma_depth 500 mm, sigma_space 1 pixel; no IR
// guidance (OpenCV has none).
void BM_Bilateral(benchmark::State& state) {
    const SampleFrame& f = sampleFrame();
    std::vector<std::uint16_t> out(f.pixels());
    const smoothing::BilateralFilter filter(BilateralParams{5, 500.0, 100.0, 1.0});
    const smoothing::Plane src{f.depth.data(), f.width(), f.height()};
    for (auto _ : state) {
        filter.applyFast(src, state.range(0) ? f.ir.data() : nullptr, smoothing::RowBand{out.data(), 0, f.height()});
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_Bilateral)->ArgName("ir")->Arg(0)->Arg(1);

void BM_PeerCvBilateralFloat(benchmark::State& state) {
    const SampleFrame& f = sampleFrame();
    const cv::Mat src16(f.height(), f.width(), CV_16UC1, const_cast<std::uint16_t*>(f.depth.data()));
    cv::Mat src;
    src16.convertTo(src, CV_32F);
    cv::Mat dst(f.height(), f.width(), CV_32F);
    for (auto _ : state) {
        cv::bilateralFilter(src, dst, 5, 500.0, 1.0);
        benchmark::DoNotOptimize(dst.data);
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_PeerCvBilateralFloat);

// ---- the chain -------------------------------------------------------------

// Median 3x3, distortion correction, point cloud in camera coordinates.
void BM_Chain(benchmark::State& state) {
    const SampleFrame& f = sampleFrame();
    DistCrct d;
    d.setLensPrm(f.lens, f.fov);
    d.setFormat(f.format);
    PcdConv conv;
    conv.setLensPrm(f.lens);
    conv.setFormat(f.format);
    std::vector<std::uint16_t> filtered(f.pixels()), corrected(f.pixels());
    std::vector<Point3d> points(f.pixels());
    const smoothing::Plane src{f.depth.data(), f.width(), f.height()};
    for (auto _ : state) {
        smoothing::medianFast(src, 3, smoothing::RowBand{filtered.data(), 0, f.height()});
        d.execute(filtered.data(), true, corrected.data());
        conv.exeCamCord(corrected.data(), points.data());
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_Chain);

#if SORREL_BENCH_PCL
void BM_PeerChainCvPcl(benchmark::State& state) {
    const SampleFrame& f = sampleFrame();
    DistCrct d;
    d.setLensPrm(f.lens, f.fov);
    const cv::Mat src(f.height(), f.width(), CV_16UC1, const_cast<std::uint16_t*>(f.depth.data()));
    cv::Mat filtered(f.height(), f.width(), CV_16UC1), corrected(f.height(), f.width(), CV_16UC1);
    pcl::RangeImagePlanar image;
    for (auto _ : state) {
        cv::medianBlur(src, filtered, 3);
        cv::remap(filtered, corrected, d.mapXf(), d.mapYf(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
        image.setDepthImage(corrected.ptr<std::uint16_t>(), f.width(), f.height(), static_cast<float>(f.cam.cx),
                            static_cast<float>(f.cam.cy), static_cast<float>(f.cam.focal),
                            static_cast<float>(f.cam.focal));
        benchmark::DoNotOptimize(image.points.data());
        benchmark::ClobberMemory();
    }
    setPixels(state);
}
BENCHMARK(BM_PeerChainCvPcl);
#endif

}  // namespace
}  // namespace qor

// Every peer on one thread: the comparison is one of code, not of thread
// counts. The peers allocate their outputs on every call (PCL's points,
// Open3D's clouds, several MB); the allocator keeps such blocks in its heap
// instead of mapping fresh pages each time, so that their times do not
// depend on the allocator's state (a fresh mapping costs a page fault per
// 4 KiB page, which would dominate and vary with the order of the cases).
int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    cv::setNumThreads(1);
#if SORREL_BENCH_OPEN3D
    omp_set_num_threads(1);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
