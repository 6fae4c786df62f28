// Identity of the supported camera: the model names it is listed under, its
// USB vendor and product ids and the GUID of its vendor extension unit.
// These constants are the one place the identity is kept.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qor::usb {

inline constexpr std::array<std::string_view, 2> kModelNames{"R42K", "HXLD2250B-QR7"};

inline constexpr std::uint16_t kVendorId = 0x2E1A;
inline constexpr std::uint16_t kProductId = 0x4C01;

// Extension-unit GUID in its usual text form.
inline constexpr std::string_view kXuGuid = "5A1D2F3C-6B7E-4C81-9A0D-3E5F7B9C1D2E";

}  // namespace qor::usb
