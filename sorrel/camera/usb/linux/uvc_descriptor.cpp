/*
 * Parses GUID text into the descriptor's byte order and walks a USB configuration descriptor blob
 * for one vendor extension unit. The walk moves from descriptor to descriptor by bLength. It
 * remembers whether the last interface descriptor was a VideoControl one, because extension units
 * are only looked for inside that interface. Each length is checked against the bytes that remain
 * before any field is read.
 */
#include "camera/usb/linux/uvc_descriptor.h"

#include <cstring>

namespace qor::uvc {

namespace {

constexpr std::uint8_t kDescInterface = 0x04;
constexpr std::uint8_t kCsInterface = 0x24;
constexpr std::uint8_t kVcExtensionUnit = 0x06;
// Class and subclass sit at offsets 5 and 6 of an interface descriptor.
constexpr std::uint8_t kClassVideo = 0x0E;
constexpr std::uint8_t kSubclassVideoControl = 0x01;
// bLength .. bNrInPins of an extension unit, bytes.
constexpr std::size_t kXuFixedHead = 22;

// -1 marks a character that is not a hex digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool parseGuid(std::string_view text, Guid& out) {
    // With the dashes at these four positions, exactly 32 hex digits remain.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
        return false;
    }
    std::array<std::uint8_t, 16> bytes{};  // in text order
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            continue;
        }
        const int hi = hexValue(text[i]);
        // Two digits make one byte and i skips the second one below; "1f" gives 1 x 16 + 15 = 31.
        const int lo = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        if (hi < 0 || lo < 0) {
            return false;
        }
        bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
        ++i;
    }
    // Data1 (4 bytes), Data2, Data3 (2 bytes each) are little-endian on the wire.
    out = {bytes[3], bytes[2], bytes[1], bytes[0], bytes[5], bytes[4], bytes[7], bytes[6],
           bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]};
    // Example: text starting 00112233-4455-6677 gives 33 22 11 00 55 44 77 66, then bytes 8 to 15
    // unchanged.
    return true;
}

FindResult findExtensionUnit(const std::string& blob, const Guid& guid, ExtensionUnit& unit) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(blob.data());
    const std::size_t size = blob.size();
    bool inVideoControl = false;
    std::size_t i = 0;
    while (i < size) {
        // One trailing byte cannot hold bLength and bDescriptorType.
        if (size - i < 2) {
            return FindResult::Malformed;
        }
        const std::size_t len = b[i];
        // A length below 2 would stall the walk, and a length past the end would read outside the
        // blob.
        if (len < 2 || len > size - i) {
            return FindResult::Malformed;
        }
        const std::uint8_t type = b[i + 1];
        if (type == kDescInterface) {
            // Each interface descriptor resets the flag, so units after a non-VideoControl
            // interface are skipped.
            inVideoControl = len >= 7 && b[i + 5] == kClassVideo && b[i + 6] == kSubclassVideoControl;
        } else if (type == kCsInterface && inVideoControl && len >= 3 && b[i + 2] == kVcExtensionUnit) {
            if (len < kXuFixedHead + 1) {
                return FindResult::Malformed;
            }
            // bNrInPins at offset 21 counts the baSourceID bytes before bControlSize. With 1 pin,
            // bControlSize is at 23, and 2 control bytes then need a length of at least 23 + 1 + 2
            // + 1 = 27.
            const std::size_t pins = b[i + 21];
            const std::size_t sizeAt = kXuFixedHead + pins;  // bControlSize
            if (sizeAt >= len) {
                return FindResult::Malformed;
            }
            const std::size_t ctrlBytes = b[i + sizeAt];
            if (sizeAt + 1 + ctrlBytes + 1 > len) {  // bmControls and iExtension
                return FindResult::Malformed;
            }
            // The GUID takes offsets 4 to 19, inside the 23 bytes checked above.
            if (std::memcmp(b + i + 4, guid.data(), guid.size()) == 0) {
                unit.unitId = b[i + 3];
                unit.controls.assign(b + i + sizeAt + 1, b + i + sizeAt + 1 + ctrlBytes);
                return FindResult::Found;
            }
        }
        i += len;
    }
    return FindResult::NotFound;
}

}  // namespace qor::uvc
