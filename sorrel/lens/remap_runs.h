// A nearest-neighbour resampling, stored as runs of consecutive samples.
//
// Distortion correction selects, for every output sample, one input sample
// (or a fill value). Along an output row the selected input samples are
// mostly consecutive: away from the image corners the correction moves a
// whole stretch of a row by the same offset. Stored as runs — "the next
// `len` output samples are input samples src, src + 1, ..." or "are fill" —
// a plane is resampled with block copies instead of one look-up per sample.
// The result is exactly that of the per-sample table the runs were made
// from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor {

class RemapRuns {
public:
    // Table codes of output samples that have no input sample.
    static constexpr std::int32_t kFillCode = -1;  // the caller's fill value
    static constexpr std::int32_t kZeroCode = -2;  // 0

    // Makes the runs of `table`: one entry per output sample, the index of
    // its input sample (0 .. n - 1) or one of the codes. `n` is also the
    // number of input samples.
    void build(const std::vector<std::int32_t>& table);
    void clear();
    // Output samples covered; 0 after clear().
    std::size_t samples() const { return count; }

    // Resamples `in` (samples() samples) into `out` (as many; must not
    // overlap `in`); `fill` goes where the table holds kFillCode.
    void apply(const std::uint16_t* in, std::uint16_t fill, std::uint16_t* out) const;

private:
    // A run of `len` output samples. `src` >= 0: input samples src, src + 1,
    // ...; otherwise a table code. `wide`: the run may be copied in whole
    // blocks of kBlock samples, reading and writing past its end (the
    // following runs overwrite what it wrote there); false only for runs
    // whose blocks would pass the end of the planes.
    struct Run {
        std::int32_t src;
        std::uint16_t len;
        bool wide;
    };
    std::vector<Run> runs;
    std::size_t count = 0;
};

}  // namespace qor
