// The renderers' one-pass draw against straightforward separate loops: the
// pass itself (vector and portable forms) on random runs, its division on
// the quotients where rounding could go wrong, and whole renderers over
// several averaging periods, in Default and Double size, with OpenCV's
// nearest-neighbour resize as the reference for scaling.
#include "render/color_table.h"
#include "render/draw_depth.h"
#include "render/draw_gray.h"
#include "render/draw_pass.h"
#include "render/gray_table.h"
#include "render_fixtures.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace qor {
namespace {

using testing_render::plane;
using testing_render::planeFormat;

constexpr std::uint16_t kInvalid = 0xFFFF;

std::vector<std::uint32_t> randomTable(std::mt19937& rng) {
    std::vector<std::uint32_t> t(0x10000);
    for (auto& e : t) {
        e = static_cast<std::uint32_t>(rng());
    }
    return t;
}

// Samples with plenty of 0 (no distance) and 0xFFFF (invalid) among them.
std::vector<std::uint16_t> randomSamples(std::mt19937& rng, std::size_t n) {
    std::vector<std::uint16_t> s(n);
    for (auto& v : s) {
        const unsigned pick = rng() % 8;
        v = pick == 0 ? 0 : pick == 1 ? kInvalid : static_cast<std::uint16_t>(rng());
    }
    return s;
}

// The inputs and outputs of one run, with `pad` words in front so that the
// run starts at any alignment.
struct RunBuffers {
    std::vector<std::uint16_t> current;
    std::vector<std::uint32_t> rgba;
    std::vector<std::uint32_t> sum;
    std::vector<std::uint16_t> count;
    std::vector<std::uint16_t> averaged;
};

struct RunCase {
    std::size_t count = 0;
    std::size_t pad = 0;
    bool depth = false;
    bool closing = false;
    bool table = true;
    bool stream = false;
    std::uint32_t frames = 1;
};

// What the pass replaces: copy, lookup, sum (and count), average, in
// separate loops written as plainly as possible.
void referenceRun(const RunCase& c, const std::uint16_t* in, const std::uint32_t* table, RunBuffers& b) {
    const std::size_t p = c.pad;
    for (std::size_t i = 0; i < c.count; ++i) {
        b.current[p + i] = in[i];
    }
    if (c.table) {
        for (std::size_t i = 0; i < c.count; ++i) {
            b.rgba[p + i] = table[in[i]];
        }
    }
    for (std::size_t i = 0; i < c.count; ++i) {
        const std::uint16_t v = in[i];
        if (!c.depth) {
            b.sum[p + i] += v;
        } else if (v != 0 && v != kInvalid) {
            b.sum[p + i] += v;
            ++b.count[p + i];
        }
    }
    if (!c.closing) {
        return;
    }
    for (std::size_t i = 0; i < c.count; ++i) {
        if (!c.depth) {
            b.averaged[p + i] = static_cast<std::uint16_t>(b.sum[p + i] / c.frames);
        } else {
            const std::uint16_t n = b.count[p + i];
            b.averaged[p + i] = n == 0 ? kInvalid : static_cast<std::uint16_t>(b.sum[p + i] / n);
            b.count[p + i] = 0;
        }
        b.sum[p + i] = 0;
    }
}

// Runs `pass` and the reference on copies of `start` and compares every
// buffer, padding included.
void expectSameAsReference(const std::function<void(const DrawRun&)>& pass, const RunCase& c,
                           const std::vector<std::uint16_t>& in, const std::vector<std::uint32_t>& table,
                           const RunBuffers& start) {
    RunBuffers expected = start;
    referenceRun(c, in.data(), table.data(), expected);
    RunBuffers got = start;
    const std::size_t p = c.pad;
    DrawRun run;
    run.samples = in.data();
    run.count = c.count;
    run.current = got.current.data() + p;
    run.table = c.table ? table.data() : nullptr;
    run.rgba = got.rgba.data() + p;
    run.streamPicture = c.stream;
    run.sum = got.sum.data() + p;
    run.validCount = c.depth ? got.count.data() + p : nullptr;
    run.averaged = c.closing ? got.averaged.data() + p : nullptr;
    run.frames = c.frames;
    pass(run);
    const auto where = ::testing::Message() << "count " << c.count << " pad " << c.pad << " depth " << c.depth
                                            << " closing " << c.closing << " table " << c.table << " stream "
                                            << c.stream << " frames " << c.frames;
    EXPECT_EQ(got.current, expected.current) << where;
    EXPECT_EQ(got.rgba, expected.rgba) << where;
    EXPECT_EQ(got.sum, expected.sum) << where;
    EXPECT_EQ(got.count, expected.count) << where;
    EXPECT_EQ(got.averaged, expected.averaged) << where;
}

RunBuffers randomBuffers(std::mt19937& rng, std::size_t n) {
    RunBuffers b;
    b.current.resize(n);
    b.rgba.resize(n);
    b.sum.resize(n);
    b.count.resize(n);
    b.averaged.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        b.current[i] = static_cast<std::uint16_t>(rng());
        b.rgba[i] = static_cast<std::uint32_t>(rng());
        // Sums of a few frames, and sums near the top of the 32-bit range
        // that the frame's samples make wrap.
        b.sum[i] = rng() % 4 == 0 ? static_cast<std::uint32_t>(rng()) : static_cast<std::uint32_t>(rng() % 2000000);
        const unsigned pick = rng() % 8;
        b.count[i] = pick == 0 ? 0 : pick == 1 ? 0xFFFF : static_cast<std::uint16_t>(rng() % 40);
        b.averaged[i] = static_cast<std::uint16_t>(rng());
    }
    return b;
}

const std::pair<const char*, std::function<void(const DrawRun&)>> kPasses[] = {
    {"drawRun", drawRun},
    {"drawRunPortable", drawRunPortable},
};

TEST(DrawPass, RandomRunsMatchSeparateLoops) {
    std::mt19937 rng(20240611);
    const auto table = randomTable(rng);
    for (const auto& [name, pass] : kPasses) {
        SCOPED_TRACE(name);
        // Lengths around the vector width and the portable block, at every
        // alignment of the outputs.
        for (const std::size_t count : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 2047u, 2048u, 2049u, 5003u}) {
            for (std::size_t pad = 0; pad < 8; pad += count > 100 ? 3 : 1) {
                for (int kind = 0; kind < 16; ++kind) {
                    RunCase c;
                    c.count = count;
                    c.pad = pad;
                    c.depth = (kind & 1) != 0;
                    c.closing = (kind & 2) != 0;
                    c.table = (kind & 4) == 0;
                    c.stream = (kind & 8) != 0;
                    c.frames = 1 + static_cast<std::uint32_t>(rng() % 327);
                    const auto in = randomSamples(rng, count);
                    expectSameAsReference(pass, c, in, table, randomBuffers(rng, count + pad + 3));
                }
            }
        }
    }
}

// The closing averages divide 32-bit sums by a frame count (1 .. 327) or a
// valid-sample count (1 .. 65535); the quotients most at risk of rounding
// are those just below, at and above a whole number, and the largest sums.
TEST(DrawPass, AveragesAreExactIntegerQuotients) {
    std::mt19937 rng(7);
    const auto table = randomTable(rng);
    const std::uint32_t divisors[] = {1, 2, 3, 7, 10, 15, 200, 255, 327, 4097, 32767, 65534, 65535};
    for (const auto& [name, pass] : kPasses) {
        SCOPED_TRACE(name);
        for (const bool depth : {false, true}) {
            for (const std::uint32_t d : divisors) {
                if (!depth && d > 327) {
                    continue;  // frame counts stay below 328
                }
                // Target sums after the frame: multiples of d and their
                // neighbours, from 0 to the top of the range.
                std::vector<std::uint32_t> targets;
                for (const std::uint64_t q : {0ull, 1ull, 2ull, 65535ull, 65536ull, 4294967295ull / d - 1, 4294967295ull / d}) {
                    for (const std::int64_t delta : {-1ll, 0ll, 1ll}) {
                        const std::int64_t x = static_cast<std::int64_t>(q * d) + delta;
                        if (x >= 0 && x <= 0xFFFFFFFFll) {
                            targets.push_back(static_cast<std::uint32_t>(x));
                        }
                    }
                }
                targets.push_back(0xFFFFFFFFu);
                RunCase c;
                c.count = targets.size();
                c.depth = depth;
                c.closing = true;
                c.frames = d;
                // A valid sample each, with the sum before it set so that the
                // frame brings the sum to its target.
                std::vector<std::uint16_t> in(c.count);
                RunBuffers start = randomBuffers(rng, c.count + 3);
                for (std::size_t i = 0; i < c.count; ++i) {
                    in[i] = static_cast<std::uint16_t>(1 + rng() % 0xFFFD);
                    start.sum[i] = targets[i] - in[i];
                    start.count[i] = static_cast<std::uint16_t>(d - 1);
                }
                expectSameAsReference(pass, c, in, table, start);
            }
        }
    }
}

// A straightforward model of a renderer: copy, OpenCV resize for Double
// size, one lookup per picture pixel, running sums and averages.
struct RendererModel {
    std::function<std::uint32_t(std::uint16_t)> lookup;
    bool depth = false;
    ImageFormat format;
    int scale = 1;
    int frames = 1;

    std::vector<std::uint16_t> current;
    std::vector<std::uint32_t> rgba;
    std::vector<std::uint32_t> sum;
    std::vector<std::uint16_t> count;
    std::vector<std::uint16_t> averaged;
    int counter = 0;

    void start() {
        const std::size_t n = format.pixels;
        current.assign(n, 0);
        rgba.assign(n * scale * scale, 0xFF000000);
        sum.assign(n, 0);
        count.assign(n, 0);
        averaged.assign(n, 0);
    }

    void draw(const std::vector<std::uint16_t>& samples) {
        for (std::size_t i = 0; i < current.size(); ++i) {
            current[i] = i < samples.size() ? samples[i] : 0;
        }
        std::vector<std::uint16_t> shown = current;
        if (scale >= 2) {
            const cv::Mat src(format.height, format.width, CV_16UC1, current.data());
            cv::Mat dst;
            cv::resize(src, dst, cv::Size(format.width * scale, format.height * scale), 0, 0, cv::INTER_NEAREST);
            shown.assign(dst.ptr<std::uint16_t>(), dst.ptr<std::uint16_t>() + dst.total());
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            rgba[i] = lookup(shown[i]);
        }
        for (std::size_t i = 0; i < current.size(); ++i) {
            const std::uint16_t v = current[i];
            if (!depth || (v != 0 && v != kInvalid)) {
                sum[i] += v;
                ++count[i];
            }
        }
        if (++counter < frames) {
            return;
        }
        for (std::size_t i = 0; i < current.size(); ++i) {
            if (depth) {
                averaged[i] = count[i] == 0 ? kInvalid : static_cast<std::uint16_t>(sum[i] / count[i]);
            } else {
                averaged[i] = static_cast<std::uint16_t>(sum[i] / static_cast<std::uint32_t>(frames));
            }
            sum[i] = 0;
            count[i] = 0;
        }
        counter = 0;
    }
};

void expectRendererMatchesModel(DrawImage& renderer, RendererModel& model, std::uint16_t w, std::uint16_t h) {
    std::mt19937 rng(w * 1000u + h + static_cast<unsigned>(model.scale) * 7);
    model.format = planeFormat(w, h);
    model.frames = 3;
    model.start();
    renderer.setScale(static_cast<std::uint16_t>(model.scale));
    renderer.setAverageFrames(600);  // 6.00 fps: periods of 3 frames
    renderer.setImageFormat(model.format);
    for (int frame = 0; frame < 7; ++frame) {
        // Frame 4 is short: the rest of the plane counts as 0.
        auto samples = randomSamples(rng, frame == 4 ? model.format.pixels / 3 : model.format.pixels);
        renderer.draw(plane(samples));
        model.draw(samples);
        SCOPED_TRACE(::testing::Message() << w << "x" << h << " scale " << model.scale << " frame " << frame);
        std::lock_guard lock(renderer.mutex());
        ASSERT_EQ(renderer.rgba(), model.rgba);
        ASSERT_EQ(renderer.samples(), model.current);
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                ASSERT_EQ(renderer.valueAt(x, y), model.averaged[y * w + x]) << x << "," << y;
            }
        }
    }
}

TEST(DrawPass, RenderersMatchTheStraightforwardModel) {
    auto colors = std::make_shared<ColorTable>();
    colors->setRange({300, 60000});
    auto greys = std::make_shared<GrayTable>();
    greys->setGain(1.7f);
    greys->setGamma(2.2f);
    // A VGA-like plane and an odd one whose rows end off the vector width.
    const std::pair<std::uint16_t, std::uint16_t> sizes[] = {{160, 120}, {37, 5}};
    for (const int scale : {1, 2, 3}) {
        for (const auto& [w, h] : sizes) {
            DrawDepth depth(colors);
            RendererModel depthModel;
            depthModel.lookup = [&](std::uint16_t v) { return colors->lookup(v); };
            depthModel.depth = true;
            depthModel.scale = scale;
            expectRendererMatchesModel(depth, depthModel, w, h);

            DrawGray ir(greys);
            RendererModel irModel;
            irModel.lookup = [&](std::uint16_t v) { return greys->lookup(v); };
            irModel.scale = scale;
            expectRendererMatchesModel(ir, irModel, w, h);
        }
    }
}

}  // namespace
}  // namespace qor
