// Identity of the supported camera: the model names it is listed under, its
// USB vendor and product ids and the GUID of its vendor extension unit.
// The ids and the GUID are build settings (SORREL_USB_VENDOR_ID,
// SORREL_USB_PRODUCT_ID, SORREL_XU_GUID); this header is the one place the
// code reads them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#if !defined(SORREL_USB_VENDOR_ID) || !defined(SORREL_USB_PRODUCT_ID) || !defined(SORREL_XU_GUID)
#error "link the sorrel_usb_identity target for the camera identity settings"
#endif

namespace qor::usb {

inline constexpr std::array<std::string_view, 2> kModelNames{"R42K", "HXLD2250B-QR7"};

inline constexpr std::uint16_t kVendorId = SORREL_USB_VENDOR_ID;
inline constexpr std::uint16_t kProductId = SORREL_USB_PRODUCT_ID;

// Extension-unit GUID in its usual text form.
inline constexpr std::string_view kXuGuid = SORREL_XU_GUID;

}  // namespace qor::usb
