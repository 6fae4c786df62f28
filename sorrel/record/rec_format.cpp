// Recording format: names and the plane-record layout.
#include "record/rec_format.h"

#include <cstdio>
#include <cstring>

namespace qor::recfmt {

namespace {
// Stores byte i from bits 8i to 8i+7 of the unsigned value, so a negative signed value keeps its
// two's-complement bytes; 0x01020304 as u32 becomes 04 03 02 01.
template <typename T>
void putLe(std::uint8_t* out, T value) {
    using U = std::make_unsigned_t<T>;
    auto u = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out[i] = static_cast<std::uint8_t>(u >> (8 * i));
    }
}

template <typename T>
T getLe(const std::uint8_t* in) {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // Each byte is widened to U before the shift, so for 8-byte types a shift of up to 56
        // stays within the type.
        u = static_cast<U>(u | (static_cast<U>(in[i]) << (8 * i)));
    }
    return static_cast<T>(u);
}
}  // namespace

std::string imgFileName(std::uint32_t index) {
    char name[32];
    // Index 7 gives "RecImage_00000007.raw"; even a 10-digit index keeps the name within 32 bytes.
    std::snprintf(name, sizeof(name), "%s%08u%s", kImgFilePrefix, index, kImgFileSuffix);
    return name;
}

std::string recDirName(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char name[64];
    // strftime returns 0 when the text does not fit, giving an empty name rather than a truncated
    // one.
    const std::size_t n = std::strftime(name, sizeof(name), kDirFormat, &local);
    return std::string(name, n);
}

std::uint64_t planeRecordSize(const ImageFormat& fmt) {
    if (!isPresent(fmt)) {
        return 0;
    }
    // A 640 x 480 plane of 614400 bytes with bpp 2 takes 614400 + 1280 = 615680 bytes.
    return fmt.size + static_cast<std::uint64_t>(fmt.bpp) * fmt.width;
}

std::uint64_t frameRecordSize(const ImageFormats& formats) {
    std::uint64_t s = 0;
    for (const auto& fmt : formats) {
        s += planeRecordSize(fmt);
    }
    return s;
}

void encodeFrameInfo(const FrameInfo& info, std::uint8_t* out) {
    putLe<std::uint32_t>(out + 0, info.number);
    putLe<std::int64_t>(out + 4, info.time.tv_sec);
    putLe<std::int64_t>(out + 12, static_cast<std::int64_t>(info.time.tv_nsec));
    putLe<std::uint16_t>(out + 20, info.frm_err);
    putLe<std::uint16_t>(out + 22, info.temperature);
    putLe<std::uint32_t>(out + 24, info.light_cnt);
    out[28] = info.conv_stat;
}

void decodeFrameInfo(const std::uint8_t* in, FrameInfo& info) {
    info.number = getLe<std::uint32_t>(in + 0);
    info.time.tv_sec = getLe<std::int64_t>(in + 4);
    info.time.tv_nsec = static_cast<std::int32_t>(getLe<std::uint32_t>(in + 12));
    info.frm_err = getLe<std::uint16_t>(in + 20);
    info.temperature = getLe<std::uint16_t>(in + 22);
    info.light_cnt = getLe<std::uint32_t>(in + 24);
    info.conv_stat = in[28];
}

const char* slotName(std::size_t slot) {
    // Slot k is taken as the ImageKind of value k.
    return imageKindName(static_cast<ImageKind>(slot));
}

}  // namespace qor::recfmt
