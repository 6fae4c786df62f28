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
    // Also forgets the sample counts of a collection cut short.
    void endSnapshot() override;

protected:
    LockedTable lockTable() override;
    // The running average takes valid samples only; 0xFFFF where there was
    // none in a period.
    std::uint16_t* validCounts() override;
    // Mean and deviation of the valid samples; a pixel without one shows 0
    // when more than half the frames said "no distance", else 0xFFFF.
    void accumulateSnapshot(const std::uint16_t* samples, bool last) override;

private:
    std::shared_ptr<ColorTable> colors;
    std::vector<std::uint16_t> validCount;  // pixels (sized with the other buffers): valid samples in the sums
    std::vector<std::uint8_t> zeroCount;    // pixels: snapshot frames that were 0
};

}  // namespace qor
