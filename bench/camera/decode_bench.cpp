// Decoding one received VGA frame with depth, IR and four RAW planes into a
// frame, against a plain memcpy of the same bytes (goal: at most 2 x).
#include "camera/emulated/raw_stream.h"
#include "camera/usb/cap_base.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace qor {
namespace {

// A CapBase whose stream hooks all succeed and do nothing; framesWaiting is 0 and takeFrame
// returns NotAvailable, so no frame ever arrives through the transport, and the bench calls the
// exposed generateOutData directly on a prepared image.
class BenchCap final : public CapBase {
public:
    using CapBase::generateOutData;
    Result openDevice(unsigned short) override { return Success; }

protected:
    Result openStream(unsigned, unsigned, std::uint16_t) override { return Success; }
    Result closeStream() override { return Success; }
    Result runStream() override { return Success; }
    Result haltStream() override { return Success; }
    unsigned framesWaiting() override { return 0; }
    Result takeFrame(std::uint16_t*) override { return NotAvailable; }
};

// Holds one rendered emulated frame (frame number 1) together with a capture object that is set up
// to decode it and a Frame whose planes are sized beforehand.
struct VgaFrame {
    VgaFrame() {
        emu::StreamConfig cfg;
        cfg.mode = emu::defaultConfig().modes[0];  // 640 x 482 planes, 4 RAW
        cfg.out_kind = 3;
        cfg.invalid_upper = 0x3E80;
        cfg.invalid_lower = 0x10;
        const emu::RawStream stream(cfg);
        image.resize(stream.samples());
        stream.render(1, image.data());

        MotionInfo m;
        m.depth_scale = cfg.mode.depth_scale;
        m.invalid_upper = cfg.invalid_upper;
        m.invalid_lower = cfg.invalid_lower;
        m.ir_low_lv = cfg.mode.ir_low_lv;
        m.raw_count = 4;
        m.fps = cfg.mode.fps;
        cap.setMotionInfo(m);
        RcvImgFmts fmts{};
        // Six receive formats: index 0 takes the depth layout, index 1 the IR layout, and indices
        // 2 to 5 all take the same RAW layout.
        for (int s = 0; s < 6; ++s) {
            const emu::PlaneLayout& l = s == 0 ? cfg.mode.depth : s == 1 ? cfg.mode.ir : cfg.mode.raw;
            RcvImgFmt& f = fmts[s];
            f.width = l.width;
            f.height = l.height;
            f.pixels = 1u * l.width * l.height;
            f.active_start[0] = l.active_x;
            f.active_start[1] = l.active_y;
            f.active_w = l.active_w;
            f.active_h = l.active_h;
            // Each plane's frame-number and temperature header items point at item columns 1 and 3
            // of its layout.
            f.items[kHeaderFrameNo] = {l.item_columns[1], 0, 3};
            f.items[kHeaderTemperature] = {l.item_columns[3], 1, 1};
            // Depth and IR buffers hold only the active area, active_w × active_h. RAW buffers
            // hold every pixel, width × height. All are zero-filled.
            frame.img[s].data.assign(s < 2 ? 1u * l.active_w * l.active_h : f.pixels, 0);
        }
        cap.setRcvImgFmt(DepthIrRaw, fmts);
    }

    BenchCap cap;
    std::vector<std::uint16_t> image;
    Frame frame;
};

void BM_DecodeVgaDepthIrRaw(benchmark::State& state) {
    VgaFrame f;
    // One fixed timestamp, so every iteration decodes with identical inputs.
    const timespec now{1, 0};
    for (auto _ : state) {
        // Each iteration decodes into the same Frame.
        f.cap.generateOutData(f.image.data(), now, f.frame);
        benchmark::DoNotOptimize(f.frame.img[0].data.data());
        benchmark::ClobberMemory();
    }
    // Bytes are the 16-bit samples times 2. BM_MemcpySameBytes reports the same figure, so their
    // rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.image.size() * 2));
}
BENCHMARK(BM_DecodeVgaDepthIrRaw);

void BM_MemcpySameBytes(benchmark::State& state) {
    VgaFrame f;
    std::vector<std::uint16_t> dst(f.image.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), f.image.data(), f.image.size() * sizeof(std::uint16_t));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.image.size() * 2));
}
BENCHMARK(BM_MemcpySameBytes);

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
