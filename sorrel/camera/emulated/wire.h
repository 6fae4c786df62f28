// Little-endian packing of the extension-unit records, and the response
// flags of the firmware model.
#pragma once

#include <cstdint>

namespace qor::emu {

// Response flags the firmware model answers with (byte 1 of a response).
inline constexpr std::uint8_t kInvalidComm = 0x99;    // request on the wrong control
inline constexpr std::uint8_t kFlagInvalidXu = 0x9A;  // "Invalid XU Request": size/control mismatch
inline constexpr std::uint8_t kInvalidState = 0xA9;   // command not allowed in the current state
inline constexpr std::uint8_t kInvalidParam = 0xAA;   // value outside its range
inline constexpr std::uint8_t kBusy = 0xAB;

}  // namespace qor::emu

namespace qor::emu::wire {

inline void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, static_cast<std::uint16_t>(v));
    put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

inline void put64(std::uint8_t* p, std::uint64_t v) {
    put32(p, static_cast<std::uint32_t>(v));
    put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

inline std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(get16(p)) | (static_cast<std::uint32_t>(get16(p + 2)) << 16);
}

}  // namespace qor::emu::wire
