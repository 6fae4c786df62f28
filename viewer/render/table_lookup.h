// What the colour and grey tables share: a view of a table's entries held
// under the table's mutex, and the lookup loop (one 65536-entry RGBA table
// load per 16-bit sample).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace qor {

// A lookup table's 65536 RGBA entries, readable while the view lives: it
// holds the table's mutex. Null entries: there is no table.
struct LockedTable {
    std::unique_lock<std::mutex> lock;
    const std::uint32_t* entries = nullptr;
};

inline void lookupSamples(const std::uint32_t* table, const std::uint16_t* samples, std::size_t count,
                          std::uint32_t* out) {
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = table[samples[i]];
    }
}

}  // namespace qor
