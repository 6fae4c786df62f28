// The emulated camera's raw video stream and its ground truth.
//
// Every frame is one image of W x H 16-bit samples in which the planes of
// the output kind are stacked top to bottom (depth, IR, RAW 1..n), each in
// its PlaneLayout with a header: the frame number in three samples at item
// 1 of row 0 (low 12 bits, next 12 bits, top 8 bits) and the temperature in
// two samples at item 3 of row 1 (high byte, low byte). Unused high bits of
// the header samples carry noise that a decoder must mask off. The active
// area of every plane shows the emulated scene (emulated_scene.h) with its
// sensor noise: depth in the camera's raw form (mm x 16 / depth_scale; at
// the invalid limit where the signal is too dark, beyond the mode's range
// or, at the zero limit, saturated), IR, and the RAW phase samples. Any frame
// can be rebuilt from its number and the stream configuration.
#pragma once

#include "camera/emulated/firmware_config.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qor::scene {
class SceneModel;
}

namespace qor::emu {

struct StreamConfig {
    // The mode being streamed; its light_times.value are the light times in
    // effect (auto exposure's choice while it is on), its ir_dark.value and
    // raw_sat.value the thresholds set.
    EmulatedMode mode;
    // The lens record the scene is seen through (Identity's forms).
    std::uint32_t focal_len = Identity{}.focal_len;
    std::array<std::uint64_t, 9> dist = Identity{}.dist;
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
    // Builds (or shares) the scene model of `config`.
    explicit RawStream(StreamConfig config);

    // Width and height of the image of a stream of `config`, cheaply (no scene).
    static std::array<unsigned, 2> imageSize(const StreamConfig& config);

    unsigned width() const { return w; }
    unsigned height() const { return h; }
    std::size_t samples() const { return static_cast<std::size_t>(w) * h; }
    const StreamConfig& config() const { return cfg; }

    // Writes the frame with header number `number` to `dst` (samples() samples).
    void render(std::uint32_t number, std::uint16_t* dst) const;
    // The decoded planes of that frame.
    GroundTruth truth(std::uint32_t number) const;

private:
    struct Placed {
        int slot;           // 0 depth, 1 IR, 2.. RAW
        PlaneLayout layout;
        std::size_t offset;  // first sample in the image
    };

    // The planes of the kind in frame order, and the image size.
    static std::vector<Placed> place(const StreamConfig& config, unsigned& width, unsigned& height);
    void renderScene(std::uint32_t number, std::uint16_t* dst) const;
    // Millimetres (0xFFFF dark, 0 saturated) to the camera's raw depth.
    std::uint16_t toWire(std::uint16_t mm) const;
    void writeHeader(const Placed& p, std::uint32_t number, std::uint16_t* plane) const;

    StreamConfig cfg;
    std::vector<Placed> planes;
    std::shared_ptr<const scene::SceneModel> scene;
    // The raw depth sent for each millimetre value up to the mode's range
    // (invalid below it; beyond it every value is), when the kind sends depth.
    std::vector<std::uint16_t> wire;
    std::vector<std::uint16_t> base;  // frame-0 samples when the pattern is static
    unsigned w = 0;
    unsigned h = 0;
};

}  // namespace qor::emu
