// Small depth images with edges, invalid samples, zeros and borders, and a
// helper to make random ones.
#pragma once

#include "reference_filters.h"

#include <random>
#include <string>

namespace qor::test {

// Pairs an image with the name that identifies it in the table built by imageTable().
struct ImageCase {
    std::string name;
    Image image;
};

// `invalidPercent` of the samples become 0 or 0xFFFF (half each).
inline Image randomImage(int width, int height, std::uint32_t seed, std::uint16_t lo, std::uint16_t hi,
                         int invalidPercent) {
    // Seeding with `seed` makes every call with the same arguments produce the same image, so each
    // case repeats exactly from run to run.
    std::mt19937 gen(seed);
    Image img{width, height, std::vector<std::uint16_t>(static_cast<std::size_t>(width) * height)};
    for (auto& v : img.data) {
        // A roll of 0..99 is compared with invalidPercent. With 30, rolls 0..29 make the sample
        // invalid, so about 30% of samples are invalid, and 0 leaves every sample valid.
        const int roll = static_cast<int>(gen() % 100);
        if (roll < invalidPercent) {
            v = (gen() & 1) ? 0xFFFF : 0;
        } else {
            // `hi - lo + 1u` is unsigned and counts the allowed values, so lo must not exceed hi.
            // For lo 300 and hi 6000 that is 5701 values, 300..6000 inclusive. With lo 1 and hi
            // 0xFFFE, a valid sample never equals 0 or 0xFFFF.
            v = static_cast<std::uint16_t>(lo + gen() % (hi - lo + 1u));
        }
    }
    return img;
}

// Width comes from the last row, so all rows must be the same length for `data` to form a grid of
// width x height.
inline Image fromRows(std::initializer_list<std::initializer_list<std::uint16_t>> rows) {
    Image img;
    img.height = static_cast<int>(rows.size());
    for (const auto& row : rows) {
        img.width = static_cast<int>(row.size());
        img.data.insert(img.data.end(), row.begin(), row.end());
    }
    return img;
}

// Foreground at 1000 mm on the left, a band of mixed samples at 2000 mm,
// background at 4000 mm on the right, with +-20 mm of noise.
inline Image edgeImage(int width, int height, std::uint32_t seed) {
    std::mt19937 gen(seed);
    Image img{width, height, std::vector<std::uint16_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Only column width/2 gets the 2000 mm band. Width 12 gives columns 0..5 at 1000,
            // column 6 at 2000 and 7..11 at 4000. Width 23 gives 0..10, then 11, then 12..22.
            const int base = x < width / 2 ? 1000 : x == width / 2 ? 2000 : 4000;
            // `gen() % 41` adds 0..40, so each sample lies in base-20..base+20.
            img.at(x, y) = static_cast<std::uint16_t>(base - 20 + static_cast<int>(gen() % 41));
        }
    }
    return img;
}

inline std::vector<ImageCase> imageTable() {
    std::vector<ImageCase> t;
    t.push_back({"edge", edgeImage(12, 9, 1)});
    Image holes = edgeImage(23, 17, 2);
    // Every seventh sample becomes invalid, alternating by index parity: index 0 gets 0, index 7
    // gets 0xFFFF and index 14 gets 0. In 23-wide rows the holes move across columns from row to
    // row.
    for (std::size_t i = 0; i < holes.data.size(); i += 7) holes.data[i] = (i % 2) ? 0xFFFF : 0;
    t.push_back({"edgeWithHoles", holes});
    t.push_back({"randomInvalid", randomImage(20, 15, 3, 300, 6000, 30)});
    // No invalid samples, yet the values span almost the whole 16-bit range, next to both invalid
    // codes.
    t.push_back({"fullRangeClean", randomImage(19, 13, 4, 1, 0xFFFE, 0)});
    t.push_back({"extremes", fromRows({{1, 0xFFFE, 0, 0xFFFF, 1, 2, 0xFFFD, 1000},
                                      {0xFFFE, 0xFFFE, 1, 0, 0xFFFF, 0xFFFE, 1, 2},
                                      {0, 0, 0xFFFF, 0xFFFF, 1, 1, 0xFFFE, 0},
                                      {7, 0xFFFF, 3, 0xFFFE, 0, 5, 1, 0xFFFD}})});
    t.push_back({"oneSample", fromRows({{1234}})});
    t.push_back({"oneRow", fromRows({{900, 0, 950, 4000, 0xFFFF, 1000, 1010}})});
    t.push_back({"oneColumn", fromRows({{900}, {0xFFFF}, {4000}, {950}, {0}, {960}})});
    t.push_back({"twoByTwo", fromRows({{1000, 0xFFFF}, {1200, 5000}})});
    // Holds only 0 and 0xFFFF, so no sample is valid.
    t.push_back({"allInvalid", fromRows({{0, 0xFFFF, 0}, {0xFFFF, 0, 0xFFFF}})});
    // One valid sample, enclosed by a ring of 0xFFFF and a border of 0.
    t.push_back({"isolatedCentre", fromRows({{0, 0, 0, 0, 0},
                                            {0, 0xFFFF, 0xFFFF, 0xFFFF, 0},
                                            {0, 0xFFFF, 1500, 0xFFFF, 0},
                                            {0, 0xFFFF, 0xFFFF, 0xFFFF, 0},
                                            {0, 0, 0, 0, 0}})});
    // Wide enough for the vector paths, widths not multiples of their lanes.
    t.push_back({"wideInvalid", randomImage(53, 19, 5, 500, 4000, 10)});
    t.push_back({"wideClean", randomImage(37, 11, 6, 1, 0xFFFE, 0)});
    // 70% invalid with values limited to 800..900 leaves few valid neighbours around each sample.
    t.push_back({"wideSparse", randomImage(40, 9, 7, 800, 900, 70)});
    return t;
}

}  // namespace qor::test
