// Conversions of the camera's fixed-point lens values to float.
//
// Both sum their bits one by one in single precision, in a fixed order, so
// that every build produces the same floats from the same lens record (the
// float result is generally not the nearest float of the exact value).
#pragma once

#include <cstdint>

namespace qor {

// 64-bit sign-magnitude value: bit 63 sign (1 = negative), bits 47-62 the
// integer part (0 .. 65535), bits 0-46 the fraction (value x 2^47). The
// integer bits are added first (bit 47 upwards), then the fraction bits from
// bit 0 upwards, each bit's weight formed in double and rounded to float
// before it is added; the sum is negated last.
float convFixed64Float(std::uint64_t raw);

// Unsigned 32-bit value: bits 20-31 the integer part (0 .. 4095), bits 0-19
// the fraction (value x 2^20). Integer bits are added from bit 20 upwards,
// then the fraction bits from bit 0 upwards, all in single precision.
float convFixed32Float(std::uint32_t raw);

}  // namespace qor
