// The point-cloud view's frame, in a hidden 1612 x 600 window (image
// window 1 of the Default size): the sample scene's VGA cloud (about
// 300,000 points), new every frame (a recording playing), or the same cloud
// turned a little every frame (an orbit), drawn
//
// - DrawList: projected and sorted far to near on the CPU and drawn as
//   circles on the window's draw list (the fallback, and the former way);
// - Gpu: drawn by the GPU as dots with a depth test on the view's render
//   thread (pcd_render_thread.h); the frame waits for its picture, so that
//   each frame counts the whole drawing of one cloud;
// - Cpu: the same dots rasterised by the render thread itself into the
//   picture (pcd_splat.h), the choice under a software GL.
//
// Each frame is rendered by Dear ImGui's OpenGL 3 back-end and finished
// (glFinish). CPU time per frame: main_cpu_ms of the calling thread (under
// llvmpipe it also runs the GL's vertex stage of what it draws),
// render_cpu_ms of the render thread, gl_cpu_ms of llvmpipe's rasteriser
// threads. Needs a display; run side by side:
//   xvfb-run -a -s "-screen 0 2900x980x24" build/dev/bench/viewer/render/viewer_gl_bench
//       --benchmark_filter=PcdView
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// (one command line).
#include "gl_context.h"
#include "pcd_scene.h"
#include "render/pcd_view.h"
#include "thread_cpu.h"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

namespace qor {
namespace {

constexpr float kWindowX = 956.0f;
constexpr float kWindowW = 656.0f;
constexpr float kWindowH = 516.0f;

enum class Path { DrawList, Gpu, Cpu };
enum class Change { NewCloud, Orbit };

// Dear ImGui with its OpenGL 3 back-end on a hidden main window.
class ImGuiFrame {
public:
    ImGuiFrame() {
        ImGui::CreateContext();
        ImGui_ImplOpenGL3_Init("#version 130");
        ImGui::GetIO().DisplaySize = ImVec2(1612.0f, 600.0f);
        ImGui::GetIO().IniFilename = nullptr;
    }
    ~ImGuiFrame() {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui::DestroyContext();
    }
    ImGuiFrame(const ImGuiFrame&) = delete;
    ImGuiFrame& operator=(const ImGuiFrame&) = delete;

    // One frame around `content`, drawn inside image window 1.
    template <typename F>
    void draw(F content) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(kWindowX, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(kWindowW, kWindowH));
        ImGui::Begin("Point Cloud", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove);
        content();
        ImGui::End();
        ImGui::Render();
        glViewport(0, 0, 1612, 600);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glFinish();
    }
};

void BM_PcdView(benchmark::State& state, Path path, Change change) {
    const GlContext* gl = glContextOrSkip(state);
    if (gl == nullptr) {
        return;
    }
    ImGuiFrame frame;
    PcdScene scene(0.0f);  // every valid point kept
    scene.pcd.drawPoints(scene.cloud);
    auto& cam = scene.pcd.camera();
    cam.setViewGeometry(kWindowX, 0.0f, kWindowW, kWindowH);
    PcdViewState view;
    view.gpu.setDots(path == Path::Cpu ? PcdDots::Cpu : PcdDots::Gpu);
    const bool threaded = path != Path::DrawList;
    const auto content = [&] {
        if (threaded) {
            showPcdView(scene.pcd, view, kWindowX, 0.0f, kWindowW, kWindowH, false);
        } else {
            preparePcdView(scene.pcd, view, PcdMouse{}, false);
            drawPcdView(ImGui::GetWindowDrawList(), view);
        }
    };
    // A frame of the GPU path waits until the render thread has drawn what
    // it asked for (the picture wakes the event wait).
    const auto finish = [&](std::uint64_t pictures) {
        while (threaded && view.gpu.draws() < pictures && !view.gpu.failedForGood()) {
            glfwWaitEventsTimeout(0.1);
        }
    };
    frame.draw(content);  // shaders and buffers made outside the measurement
    finish(1);

    const bench::ThreadCpu before = bench::readThreadCpu();
    for (auto _ : state) {
        state.PauseTiming();
        if (change == Change::NewCloud) {
            scene.pcd.recolor();  // the drawing stage's next cloud
        } else {
            cam.orbit(2.0f, 0.0f);
        }
        state.ResumeTiming();
        const std::uint64_t pictures = view.gpu.draws() + 1;
        frame.draw(content);
        finish(pictures);
    }
    const bench::ThreadCpu after = bench::readThreadCpu();
    if (threaded && view.gpu.draws() == 0) {
        state.SkipWithError("the GL cannot draw the points");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["main_cpu_ms"] = (after.main - before.main) * 1000.0 / n;
    state.counters["gl_cpu_ms"] = (after.llvmpipe - before.llvmpipe) * 1000.0 / n;
    state.counters["render_cpu_ms"] = (after.render - before.render) * 1000.0 / n;
    state.counters["peak_rss_mb"] = bench::peakResidentMb();
    std::vector<Point3d> points;
    scene.pcd.copyColoredPoints(points);
    state.counters["points"] = static_cast<double>(points.size());
    view.gpu.release();
}
BENCHMARK_CAPTURE(BM_PcdView, DrawListNewCloud, Path::DrawList, Change::NewCloud)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PcdView, GpuNewCloud, Path::Gpu, Change::NewCloud)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PcdView, CpuNewCloud, Path::Cpu, Change::NewCloud)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PcdView, DrawListOrbit, Path::DrawList, Change::Orbit)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PcdView, GpuOrbit, Path::Gpu, Change::Orbit)->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PcdView, CpuOrbit, Path::Cpu, Change::Orbit)->Iterations(60)->Unit(benchmark::kMillisecond);


}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
