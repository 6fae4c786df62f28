// Grey table of the IR and RAW renderers and the point-cloud view.
#include "render/gray_table.h"

#include "common/log.h"

#include <cmath>

namespace qor {

namespace {

constexpr std::size_t kEntries = 0x10000;

// The gain-scaled sample as a table index: trunc(v x gain), 0 .. 0xFFFF.
std::uint16_t gained(std::uint32_t v, float gain) {
    const float c = static_cast<float>(v) * gain;
    if (!(c > 0.0f)) {
        return 0;  // also a gain that is not a number
    }
    return c >= 65535.0f ? 0xFFFF : static_cast<std::uint16_t>(c);
}

}  // namespace

// Level i / 257 maps 0..65535 onto 0..255 (65535 / 257 = 255), and alpha 0xFF sits in the top
// byte.
GrayTable::GrayTable() : gammaCurve(kEntries), greys(kEntries), combined(kEntries) {
    for (std::uint32_t i = 0; i < kEntries; ++i) {
        const std::uint32_t level = i / 257;
        greys[i] = 0xFF000000u | level << 16 | level << 8 | level;
    }
    // setGamma(1.0) builds the identity curve and the first folded table; until then combined
    // holds only zeros.
    setGamma(1.0f);
}

void GrayTable::setGain(float gain) {
    std::lock_guard lock(mtx);
    gainValue = gain;
    fold();
}

void GrayTable::setGamma(float gamma) {
    // The check runs before the lock is taken, so a refused gamma leaves the curve, the stored
    // value and the table untouched.
    if (!(gamma > 0.0f) || !std::isfinite(gamma)) {
        VIEWER_LOG("Invalid gamma : %f\n", static_cast<double>(gamma));
        return;
    }
    std::lock_guard lock(mtx);
    const double exponent = 1.0 / static_cast<double>(gamma);
    for (std::size_t i = 0; i < kEntries; ++i) {
        // Example: gamma 2 gives exponent 0.5, and i = 16384 gives about 0.5 x 65535, roughly
        // 32767.8, truncated to 32767.
        const double v = std::pow(static_cast<double>(i) / 65535.0, exponent) * 65535.0;
        gammaCurve[i] = v >= 65535.0 ? 0xFFFF : static_cast<std::uint16_t>(v);
    }
    gammaValue = gamma;
    fold();
}

float GrayTable::gain() const {
    std::lock_guard lock(mtx);
    return gainValue;
}

float GrayTable::gamma() const {
    std::lock_guard lock(mtx);
    return gammaValue;
}

void GrayTable::fold() {
    for (std::uint32_t i = 0; i < kEntries; ++i) {
        // Composes gain, then curve, then grey for every possible sample, so a lookup needs one
        // load per sample. It runs under the caller's lock.
        combined[i] = greys[gammaCurve[gained(i, gainValue)]];
    }
}

void GrayTable::lookup(const std::uint16_t* samples, std::size_t count, std::uint32_t* out) const {
    std::lock_guard lock(mtx);
    lookupSamples(combined.data(), samples, count, out);
}

std::uint32_t GrayTable::lookup(std::uint16_t sample) const {
    std::lock_guard lock(mtx);
    return combined[sample];
}

LockedTable GrayTable::lockEntries() const {
    // The lock moves into the result, so the mutex stays held, and the entries unchanged, while
    // the LockedTable lives.
    return LockedTable{std::unique_lock(mtx), combined.data()};
}

}  // namespace qor
