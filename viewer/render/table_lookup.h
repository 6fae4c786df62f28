// The inner loop of the colour and grey tables: one 65536-entry RGBA table
// load per 16-bit sample.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qor {

inline void lookupSamples(const std::uint32_t* table, const std::uint16_t* samples, std::size_t count,
                          std::uint32_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = table[samples[i]];
    }
}

}  // namespace qor
