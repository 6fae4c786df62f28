// Grey lookup for IR and RAW samples: each sample is multiplied by the gain,
// saturated at 0xFFFF, passed through a gamma curve and shown as an opaque
// grey (level = curve / 257). The gamma curve is a 65536-entry table that is
// rebuilt only when the gamma changes; gain, curve and grey are folded into
// one 65536-entry RGBA table, so a lookup costs one load per sample.
//
// Thread-safe: every operation runs under the table's own mutex. A renderer
// may call it while holding its own mutex, never the other way round.
#pragma once

#include "render/table_lookup.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qor {

class GrayTable {
public:
    // Gain 1.0, gamma 1.0.
    GrayTable();

    // Multiplier, the viewer offers 0.1-50.0. A negative product counts as 0.
    void setGain(float gain);
    // Exponent 1/gamma of the curve, the viewer offers 0.1-5.0. A gamma that
    // is not a positive number is refused (logged, the table unchanged).
    void setGamma(float gamma);
    float gain() const;
    float gamma() const;

    // out[i] = the RGBA grey of samples[i] (bytes R, G, B, A in memory).
    void lookup(const std::uint16_t* samples, std::size_t count, std::uint32_t* out) const;
    std::uint32_t lookup(std::uint16_t sample) const;
    // The folded entries (gain, curve and grey in one), under the table's
    // mutex while the view lives.
    LockedTable lockEntries() const;

private:
    mutable std::mutex mtx;
    float gainValue = 1.0f;
    float gammaValue = 1.0f;
    std::vector<std::uint16_t> gammaCurve;  // 65536 entries
    std::vector<std::uint32_t> greys;       // 65536 entries, (i / 257) grey
    std::vector<std::uint32_t> combined;    // 65536 entries: greys[curve[gain x i]]

    // Recomputes `combined` from the gain, the curve and the greys.
    void fold();
};

}  // namespace qor
