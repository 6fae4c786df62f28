// Independent reference forms of the three depth filters, written for
// clarity only: whole-window copies, full sorts, double precision, 64-bit
// integer comparisons. The library's forms are checked against these.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace qor::test {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> data;

    std::uint16_t at(int x, int y) const { return data[static_cast<std::size_t>(y) * width + x]; }
    std::uint16_t& at(int x, int y) { return data[static_cast<std::size_t>(y) * width + x]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

inline bool validDepth(std::uint16_t v) { return v != 0 && v != 0xFFFF; }

// Lower median of the valid samples of the window, borders repeated.
inline Image referenceMedian(const Image& in, int ksize) {
    Image out = in;
    const int r = ksize / 2;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            if (!validDepth(in.at(x, y))) continue;
            std::vector<std::uint16_t> window;
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    const std::uint16_t v =
                        in.at(std::clamp(x + dx, 0, in.width - 1), std::clamp(y + dy, 0, in.height - 1));
                    if (validDepth(v)) window.push_back(v);
                }
            }
            std::sort(window.begin(), window.end());
            out.at(x, y) = window[(window.size() - 1) / 2];
        }
    }
    return out;
}

// Exact Gaussian weights in double precision; returns the unrounded value
// of every valid sample (invalid samples: their own value).
inline std::vector<double> referenceBilateral(const Image& in, const Image* ir, int ksize, double sigmaDepth,
                                              double sigmaIr, double sigmaSpace) {
    std::vector<double> out(in.data.begin(), in.data.end());
    const int r = ksize / 2;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            const double p = in.at(x, y);
            if (!validDepth(in.at(x, y))) continue;
            double num = 0.0;
            double den = 0.0;
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    if (!in.inside(x + dx, y + dy) || !validDepth(in.at(x + dx, y + dy))) continue;
                    const double q = in.at(x + dx, y + dy);
                    double w = std::exp(-(dx * dx + dy * dy) / (2 * sigmaSpace * sigmaSpace)) *
                               std::exp(-(q - p) * (q - p) / (2 * sigmaDepth * sigmaDepth));
                    if (ir) {
                        const double di = double(ir->at(x + dx, y + dy)) - ir->at(x, y);
                        w *= std::exp(-di * di / (2 * sigmaIr * sigmaIr));
                    }
                    num += w * q;
                    den += w;
                }
            }
            out[static_cast<std::size_t>(y) * in.width + x] = num / den;
        }
    }
    return out;
}

// A valid sample goes invalid when at least half of its (at least one)
// valid neighbours jump away by more than the threshold.
inline Image referenceFlyingPixel(const Image& in, int ksize, bool logEval, std::uint16_t threshold, bool cross) {
    Image out = in;
    const int r = ksize / 2;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            const std::int64_t p = in.at(x, y);
            if (!validDepth(in.at(x, y))) continue;
            int valid = 0;
            int far = 0;
            for (int dy = -r; dy <= r; ++dy) {
                for (int dx = -r; dx <= r; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    if (cross && dx != 0 && dy != 0) continue;
                    if (!in.inside(x + dx, y + dy) || !validDepth(in.at(x + dx, y + dy))) continue;
                    const std::int64_t q = in.at(x + dx, y + dy);
                    ++valid;
                    const std::int64_t hi = std::max(p, q);
                    const std::int64_t lo = std::min(p, q);
                    // Relative form: hi exceeds lo by more than threshold per mille.
                    const bool isFar = logEval ? hi * 1000 > lo * (1000 + threshold) : hi - lo > threshold;
                    if (isFar) ++far;
                }
            }
            if (valid > 0 && far * 2 >= valid) out.at(x, y) = 0xFFFF;
        }
    }
    return out;
}

}  // namespace qor::test
