// Finding the camera's vendor extension unit in its USB configuration
// descriptors, and the GUID in the byte order the descriptor holds it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::uvc {

using Guid = std::array<std::uint8_t, 16>;

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (hex digits, any case) into
// USB byte order: the first three fields little-endian, the last eight
// bytes as written. False for anything else.
bool parseGuid(std::string_view text, Guid& usbOrder);

struct ExtensionUnit {
    std::uint8_t unitId = 0;
    std::vector<std::uint8_t> controls;  // bmControls, bit k-1 set: selector k exists
};

enum class FindResult {
    Found,
    NotFound,
    Malformed,  // a descriptor would run past the blob or has a zero length
};

// Walks the configuration descriptor blob (as sysfs "descriptors" gives it)
// for a VC_EXTENSION_UNIT of a VideoControl interface whose GUID equals
// `guid`. Every length is checked before it is used.
FindResult findExtensionUnit(const std::string& blob, const Guid& guid, ExtensionUnit& unit);

}  // namespace qor::uvc
