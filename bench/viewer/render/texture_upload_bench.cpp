// Uploading a VGA depth picture into an image window's texture, per new
// picture, in a hidden GLFW window's OpenGL 3.0 context:
//
// - Recreate: the whole texture re-created with glTexImage2D from the
//   renderer's picture while holding the renderer's mutex (the image
//   windows' former way);
// - SubImage: ImageTexture, the viewer's way: the picture taken through the
//   renderer's hand-off (an exchange of buffers under the mutex), then
//   glTexSubImage2D into storage allocated once;
// - Pbo: the picture copied under the mutex into a mapped pixel buffer
//   object (two in turn), then glTexSubImage2D from it.
//
// Each iteration ends with glFinish, so the GL's share of the work counts.
// lock_us is how long the main thread holds the renderer's mutex per
// upload (the drawing stage waits that long at most); draw_us is the
// drawing stage's time per frame for this renderer, which with the
// hand-off includes copying the finished picture. Needs a display
// (xvfb-run); run the three side by side:
//   xvfb-run -a -s "-screen 0 2900x980x24" build/dev/bench/viewer/render/viewer_gl_bench
//       --benchmark_filter=Upload
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// (one command line).
#define GL_GLEXT_PROTOTYPES 1
#include "render/color_table.h"
#include "render/draw_depth.h"
#include "render/image_texture.h"
#include "gl_context.h"
#include "sample_scene.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>

namespace qor {
namespace {

using Clock = std::chrono::steady_clock;

// The depth renderer holding the sample scene's VGA picture; next() draws
// the frame again, which makes a new picture as the drawing stage does.
class Picture {
public:
    Picture() {
        sample::SceneParam p;
        const sample::SampleScene scene(p);
        Frame frame;
        scene.render(0, frame);
        plane = frame.img[Depth];
        format = scene.describe().formats[Depth];
        colors->setRange({500, 5000});
        renderer.setImageFormat(format);
        renderer.draw(plane);
    }
    // Draws the frame again, timed into `drawn`.
    void next() {
        const auto start = Clock::now();
        renderer.draw(plane);
        drawn += Clock::now() - start;
        ++draws;
    }
    GLsizei width() const { return static_cast<GLsizei>(format.width); }
    GLsizei height() const { return static_cast<GLsizei>(format.height); }

    Clock::duration drawn{};
    std::uint64_t draws = 0;

    std::shared_ptr<ColorTable> colors = std::make_shared<ColorTable>();
    DrawDepth renderer{colors};
    ImageFormat format;

private:
    ImageData plane;
};

void report(benchmark::State& state, Clock::duration locked, const Picture& pic) {
    const auto n = static_cast<double>(state.iterations());
    state.counters["lock_us"] = std::chrono::duration<double, std::micro>(locked).count() / n;
    state.counters["draw_us"] =
        std::chrono::duration<double, std::micro>(pic.drawn).count() / static_cast<double>(pic.draws);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 640 * 480 * 4);
}

void BM_UploadRecreate(benchmark::State& state) {
    const GlContext* gl = glContextOrSkip(state);
    if (gl == nullptr) {
        return;
    }
    Picture pic;
    Clock::duration locked{};
    for (auto _ : state) {
        state.PauseTiming();
        pic.next();
        state.ResumeTiming();
        {
            const std::lock_guard lock(pic.renderer.mutex());
            const auto start = Clock::now();
            glBindTexture(GL_TEXTURE_2D, gl->texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pic.width(), pic.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         pic.renderer.rgba().data());
            glBindTexture(GL_TEXTURE_2D, 0);
            locked += Clock::now() - start;
        }
        glFinish();
    }
    report(state, locked, pic);
}
BENCHMARK(BM_UploadRecreate)->Unit(benchmark::kMicrosecond);

void BM_UploadSubImage(benchmark::State& state) {
    const GlContext* gl = glContextOrSkip(state);
    if (gl == nullptr) {
        return;
    }
    Picture pic;
    ImageTexture texture;
    std::vector<std::uint32_t> other;
    std::uint64_t otherVersion = 0;
    Clock::duration locked{};
    for (auto _ : state) {
        state.PauseTiming();
        pic.next();
        state.ResumeTiming();
        texture.update(gl->texture, pic.renderer, pic.format);
        glFinish();
        state.PauseTiming();
        // How long the hand-off holds the mutex: the same exchange, timed
        // apart on the next picture.
        pic.next();
        const auto start = Clock::now();
        pic.renderer.takePicture(other, otherVersion);
        locked += Clock::now() - start;
        state.ResumeTiming();
    }
    report(state, locked, pic);
    state.counters["uploads"] = static_cast<double>(texture.uploads());
}
BENCHMARK(BM_UploadSubImage)->Unit(benchmark::kMicrosecond);

void BM_UploadPbo(benchmark::State& state) {
    const GlContext* gl = glContextOrSkip(state);
    if (gl == nullptr) {
        return;
    }
    Picture pic;
    const GLsizei w = pic.width();
    const GLsizei h = pic.height();
    const auto bytes = static_cast<GLsizeiptr>(w) * h * 4;
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    for (const GLuint b : buffers) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, b);
        glBufferData(GL_PIXEL_UNPACK_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    }
    glBindTexture(GL_TEXTURE_2D, gl->texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    Clock::duration locked{};
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pic.next();
        state.ResumeTiming();
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffers[turn]);
        void* mapped = glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, bytes,
                                        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        {
            const std::lock_guard lock(pic.renderer.mutex());
            const auto start = Clock::now();
            std::memcpy(mapped, pic.renderer.rgba().data(), static_cast<std::size_t>(bytes));
            locked += Clock::now() - start;
        }
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glFinish();
        turn = 1 - turn;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteBuffers(2, buffers);
    report(state, locked, pic);
}
BENCHMARK(BM_UploadPbo)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qor

