// Bilateral filter.
//
// Rule, for ksize k in {3, 5}, r = k / 2:
//  - a sample that is not valid (0 or 0xFFFF) is left as it is;
//  - a valid sample p at (x, y) becomes
//        round( sum(w_q * D_q) / sum(w_q) )
//    over the samples q at (x + dx, y + dy), |dx|, |dy| <= r, that lie on the
//    plane and are valid (p itself included, with weight 1), where
//        w_q = Ws(dx, dy) * Wd(|D_q - D_p|) [* Wi(|I_q - I_p|)]
//        Ws = exp(-(dx^2 + dy^2) / (2 sigma_space^2))
//        Wd(d) = exp(-d^2 / (2 sigma_depth^2)),  Wi(d) = exp(-d^2 / (2 sigma_ir^2))
//    and the IR factor is used only when an IR plane of the same size is
//    present. Weights are single-precision values from tables; a weight
//    below 2^-30 (a difference beyond 6.45 sigma) counts as 0. Sums are
//    single precision, taken row by row, left to right; round() adds 0.5 and
//    truncates. The result lies between the smallest and largest valid
//    sample of the window, so it is valid itself.
#include "bilateral_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qor::smoothing {

namespace {

// Gaussian table over absolute differences 0 .. cut-1, then one 0 entry.
std::vector<float> gaussTable(double sigma) {
    const double cut = std::ceil(sigma * std::sqrt(2.0 * 30.0 * std::log(2.0)));
    const int n = static_cast<int>(std::min(cut, 65535.0));
    std::vector<float> table(static_cast<std::size_t>(n) + 1, 0.0f);
    for (int d = 0; d < n; ++d) {
        table[d] = static_cast<float>(std::exp(-static_cast<double>(d) * d / (2.0 * sigma * sigma)));
    }
    return table;
}

inline float lookup(const std::vector<float>& table, int diff) {
    const std::size_t last = table.size() - 1;
    return table[std::min(static_cast<std::size_t>(std::abs(diff)), last)];
}

}  // namespace

BilateralFilter::BilateralFilter(const BilateralParams& params)
    : radius(params.ksize / 2), depthW(gaussTable(params.sigma_depth)), irW(gaussTable(params.sigma_ir)) {
    const int k = 2 * radius + 1;
    spaceW.resize(static_cast<std::size_t>(k) * k);
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const double s2 = params.sigma_space * params.sigma_space;
            spaceW[(dy + radius) * k + dx + radius] = static_cast<float>(std::exp(-(dx * dx + dy * dy) / (2.0 * s2)));
        }
    }
}

void BilateralFilter::applyPlain(const Plane& depth, const std::uint16_t* ir, const RowBand& out) const {
    const int k = 2 * radius + 1;
    const int w = depth.width;
    for (int y = out.y0; y < out.y1; ++y) {
        for (int x = 0; x < w; ++x) {
            const long at = static_cast<long>(y) * w + x;
            const std::uint16_t p = depth.data[at];
            if (!isValid(p)) {
                out.dst[at] = p;
                continue;
            }
            float num = 0.0f;
            float den = 0.0f;
            for (int dy = -radius; dy <= radius; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= depth.height) continue;
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int xx = x + dx;
                    if (xx < 0 || xx >= w) continue;
                    const long qAt = static_cast<long>(yy) * w + xx;
                    const std::uint16_t q = depth.data[qAt];
                    if (!isValid(q)) continue;
                    float weight = spaceW[(dy + radius) * k + dx + radius] * lookup(depthW, q - p);
                    if (ir) {
                        weight = weight * lookup(irW, ir[qAt] - ir[at]);
                    }
                    num += weight * static_cast<float>(q);
                    den += weight;
                }
            }
            out.dst[at] = static_cast<std::uint16_t>(num / den + 0.5f);
        }
    }
}

void BilateralFilter::applyFast(const Plane& depth, const std::uint16_t* ir, const RowBand& out) const {
    const Simd simd = simdLevel();
    if (out.y0 >= out.y1) {
        return;
    }
    if (simd == Simd::Avx512 && depth.width >= 16) {
        radius == 1 ? applyAvx512<1>(depth, ir, out) : applyAvx512<2>(depth, ir, out);
    } else if (simd >= Simd::Avx2 && depth.width >= 8) {
        radius == 1 ? applyAvx2<1>(depth, ir, out) : applyAvx2<2>(depth, ir, out);
    } else {
        applyPlain(depth, ir, out);
    }
}

}  // namespace qor::smoothing
