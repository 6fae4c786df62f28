// The per-sample work of a renderer's draw, done in one pass over a run of
// samples: copy into the current samples, the table lookup into the picture
// and the running sum (and, for depth, the valid-sample count); on the frame
// that closes an averaging period also the averages, with the sums and
// counts returned to 0. One pass reads every sample once and touches every
// output once, which is what bounds the drawing stage: it is memory-bound,
// and separate passes re-read the same planes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor {

struct DrawRun {
    const std::uint16_t* samples = nullptr;  // the frame's samples of the run
    std::size_t count = 0;                   // samples in the run
    std::uint16_t* current = nullptr;        // out: count samples, a copy of `samples`

    // 65536 RGBA entries, or null: the picture is left as it is.
    const std::uint32_t* table = nullptr;
    std::uint32_t* rgba = nullptr;  // out: count RGBA words, table[samples[i]]
    // The picture goes straight to memory, past the caches (it is written
    // now and read once by the texture upload of another thread). Only for
    // pictures larger than the caches; a scratch row must stay cached.
    bool streamPicture = false;

    std::uint32_t* sum = nullptr;  // in/out: count running sums
    // Depth: count valid-sample counts (in/out); only samples with
    // 0 < v < 0xFFFF are summed and counted. Null: every sample is summed.
    std::uint16_t* validCount = nullptr;

    // Set on the frame that closes the averaging period: averaged[i] =
    // sum / frames (without counts) or sum / count (0xFFFF when the count is
    // 0), integer division of the sums that include this frame, kept as its
    // low 16 bits; the sums and counts return to 0.
    std::uint16_t* averaged = nullptr;
    std::uint32_t frames = 1;  // the averaging length N, >= 1
};

// Runs one pass over `run` (see DrawRun). Every output is the same as
// that of separate copy, lookup, sum and average loops, bit for bit.
void drawRun(const DrawRun& run);
// The same without processor-specific instructions (what drawRun does on a
// processor without AVX2).
void drawRunPortable(const DrawRun& run);

}  // namespace qor
