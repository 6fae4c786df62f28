// The emulated camera's raw video stream and its ground truth.
//
// Every frame is one image of W x H 16-bit samples in which the planes of
// the output kind are stacked top to bottom (depth, IR, RAW 1..n), each in
// its PlaneLayout with a header: the frame number in three samples at item
// 1 of row 0 (low 12 bits, next 12 bits, top 8 bits) and the temperature in
// two samples at item 3 of row 1 (high byte, low byte). Unused high bits of
// the header samples carry noise that a decoder must mask off. The sample
// values follow a pattern of (plane, x, y, frame number), so any frame can
// be rebuilt from its number.
#pragma once

#include "camera/emulated/firmware_config.h"

#include <array>
#include <cstdint>
#include <vector>

namespace qor::emu {

struct StreamConfig {
    EmulatedMode mode;               // the mode being streamed
    std::uint8_t out_kind = 2;   // 0 depth, 1 IR, 2 depth + IR, 3 + RAW, 4 RAW only
    std::uint16_t invalid_upper = 0xFFFF;  // raw depth at or above: invalid
    std::uint16_t invalid_lower = 0;       // raw depth at or below: zero
    std::uint16_t temperature = 0x1234;    // header temperature word
    // The samples are those of frame 0 in every frame; only the headers
    // change. Rendering is then a copy (for benchmarks and long runs).
    bool static_pattern = false;
};

// What a correct decoder makes of one frame, plane by plane in frame order
// (depth, IR, RAW G1..G4); planes the kind lacks are empty.
struct GroundTruth {
    std::array<std::vector<std::uint16_t>, 6> planes;
    std::uint32_t number = 0;
    std::uint16_t temperature = 0;
};

class RawStream {
public:
    explicit RawStream(StreamConfig config);

    unsigned width() const { return w; }
    unsigned height() const { return h; }
    std::size_t samples() const { return static_cast<std::size_t>(w) * h; }
    const StreamConfig& config() const { return cfg; }

    // Writes the frame with header number `number` to `dst` (samples() samples).
    void render(std::uint32_t number, std::uint16_t* dst) const;
    // The decoded planes of that frame.
    GroundTruth truth(std::uint32_t number) const;

    // Raw sample values before the header is written (exposed for tests).
    static std::uint16_t rawDepth(unsigned x, unsigned y, std::uint32_t number, std::uint16_t upper);
    static std::uint16_t rawIr(unsigned x, unsigned y, std::uint32_t number);
    static std::uint16_t rawRaw(unsigned plane, unsigned x, unsigned y, std::uint32_t number);

private:
    struct Placed {
        int slot;           // 0 depth, 1 IR, 2.. RAW
        PlaneLayout layout;
        std::size_t offset;  // first sample in the image
    };

    void renderPlane(const Placed& p, std::uint32_t number, std::uint16_t* plane) const;
    void writeHeader(const Placed& p, std::uint32_t number, std::uint16_t* plane) const;

    StreamConfig cfg;
    std::vector<Placed> planes;
    std::vector<std::uint16_t> base;  // frame-0 samples when the pattern is static
    unsigned w = 0;
    unsigned h = 0;
};

}  // namespace qor::emu
