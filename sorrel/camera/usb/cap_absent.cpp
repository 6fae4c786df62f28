/*
 * Capture for a platform without camera access: opening a device logs and returns NotAvailable,
 * every hook that would deliver data returns NotAvailable or zero frames, and the close and halt
 * hooks return Success.
 */
#include "camera/usb/cap_absent.h"

#include "pipeline/log.h"

namespace qor {

CapAbsent::~CapAbsent() {
    shutdownStream();
}

Result CapAbsent::openDevice(unsigned short slot) {
    SORREL_LOG("video device %u is not available\n", slot);
    return NotAvailable;
}

Result CapAbsent::openStream(unsigned, unsigned, std::uint16_t) { return NotAvailable; }
Result CapAbsent::closeStream() { return Success; }
Result CapAbsent::runStream() { return NotAvailable; }
Result CapAbsent::haltStream() { return Success; }
unsigned CapAbsent::framesWaiting() { return 0; }
Result CapAbsent::takeFrame(std::uint16_t*) { return NotAvailable; }

}  // namespace qor
