// False-colour lookup for depth samples (mm): a 65536-entry RGBA table that
// runs from dark red (near) through yellow and green to blue (far) over the
// set range, white for 0 (no measurement) and black for 0xFFFF (invalid).
//
// RGBA entries are 32-bit words holding the bytes R, G, B, A in memory (so
// 0xFF00007F read as a little-endian word is R 0x7F, G 0, B 0, A 0xFF).
// Thread-safe: every operation runs under the table's own mutex. A renderer
// may call it while holding its own mutex, never the other way round.
#pragma once

#include "render/table_lookup.h"

#include <sorrel/properties.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qor {

class ColorTable {
public:
    // The nine key colours of the range, near to far.
    static constexpr std::array<std::uint32_t, 9> kKeys = {0xFF00007F, 0xFF0000FF, 0xFF007FFF, 0xFF00FFFF, 0xFF7FFFFF,
                                                           0xFF7FFF7F, 0xFFFFFF00, 0xFFFF7F00, 0xFFFF0000};

    // All entries opaque black until the first setRange.
    ColorTable();

    // Rebuilds the table for depths min..max (mm); a max of 0xFFFF is taken
    // as 0xFFFE. Nothing happens when the range equals the stored one.
    void setRange(RangeU16 range);
    RangeU16 range() const;

    // A colour bar of width x height pixels over `range` (every row equal).
    void makeBar(RangeU16 range, int width, int height, std::vector<std::uint32_t>& out) const;

    // out[i] = the entry of samples[i], for `count` samples.
    void lookup(const std::uint16_t* samples, std::size_t count, std::uint32_t* out) const;
    std::uint32_t lookup(std::uint16_t sample) const;
    // The entries, under the table's mutex while the view lives.
    LockedTable lockEntries() const;

private:
    mutable std::mutex mtx;
    RangeU16 stored{};
    bool ranged = false;  // setRange ran at least once
    std::vector<std::uint32_t> table;
};

}  // namespace qor
