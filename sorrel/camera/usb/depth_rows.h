// Row kernels of frame decoding: raw depth samples to millimetres, and the
// low-signal cut that invalidates depth pixels whose IR is too weak.
//
// The rule for a raw sample v: v >= upper -> 0xFFFF; else v <= lower -> 0;
// else p = v x scale; p >= 0xFFFF0 -> 0xFFFF, else p / 16. The cut: a depth
// sample that is not 0 becomes 0xFFFF where the IR sample under it is below
// the IR level.
//
// Each kernel has a portable form and an AVX2 form (16 samples at a time,
// in 16-bit lanes) with the same results, chosen at run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor::decode {

struct DepthRule {
    std::uint16_t upper = 0xFFFF;  // raw depth at or above: invalid (0xFFFF)
    std::uint16_t lower = 0;       // raw depth at or below: 0
    std::uint8_t scale = 16;       // mm = raw x scale / 16
    std::uint16_t irLevel = 0;     // IR below this invalidates the depth pixel
};

// `n` raw depth samples to millimetres.
void depthRow(const DepthRule& rule, const std::uint16_t* raw, std::uint16_t* depth, std::size_t n);
// The cut on `n` samples, in place.
void cutRow(const DepthRule& rule, const std::uint16_t* ir, std::uint16_t* depth, std::size_t n);
// Depth and IR of one row together: depth converted, IR copied, then cut
// (the same as depthRow, a copy and cutRow, in one pass).
void depthIrRow(const DepthRule& rule, const std::uint16_t* rawDepth, const std::uint16_t* rawIr,
                std::uint16_t* depth, std::uint16_t* ir, std::size_t n);

// Whether the AVX2 forms run: the processor has AVX2 and they are not
// switched off (tests switch them off to check the portable forms).
bool avx2Enabled();
void disableAvx2(bool off);

}  // namespace qor::decode
