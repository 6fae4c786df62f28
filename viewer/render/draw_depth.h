// The depth renderer: depth samples (mm) in false colour through the shared
// ColorTable. Its averages and snapshot statistics use only valid samples
// (0 < v < 0xFFFF): 0 means "no distance", 0xFFFF "invalid".
#pragma once

#include "render/color_table.h"
#include "render/draw_image.h"

#include <memory>

namespace qor {

class DrawDepth : public DrawImage {
public:
    explicit DrawDepth(std::shared_ptr<ColorTable> table);
    ~DrawDepth() override = default;

    void setImageFormat(const ImageFormat& format) override;
    // Also forgets the sample counts and ends a snapshot.
    void clear() override;
    void beginSnapshot(std::uint8_t frames) override;

protected:
    void colorize(const std::uint16_t* samples, std::size_t count, std::uint32_t* out) override;
    // Sums and counts the valid samples of each pixel.
    void sumSamples(std::size_t begin, std::size_t end) override;
    // Averages the valid samples of each pixel; 0xFFFF where there was none.
    void closePeriod() override;
    // Mean and deviation of the valid samples; a pixel without one shows 0
    // when more than half the frames said "no distance", else 0xFFFF.
    void accumulateSnapshot(const std::uint16_t* samples, bool last) override;

private:
    std::shared_ptr<ColorTable> colors;
    std::vector<std::uint16_t> validCount;  // pixels: valid samples in the sums
    std::vector<std::uint8_t> zeroCount;    // pixels: snapshot frames that were 0
};

}  // namespace qor
