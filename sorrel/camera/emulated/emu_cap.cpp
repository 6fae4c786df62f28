/*
 * Adapts an Emulator to the CapBase capture interface. openStream accepts only the image size that
 * the emulator's current configuration sends and stores it. runStream passes that size to
 * startStream, and closeStream clears it. Counting and taking frames go straight to the emulator.
 */
#include "camera/emulated/emu_cap.h"

#include "pipeline/log.h"

namespace qor::emu {

EmuCap::EmuCap(std::shared_ptr<Emulator> emulator) : emu(std::move(emulator)) {
    emu->setFrameListener([this] { frameArrived(); });
}

// The listener captures this, so it is cleared first to keep it from running during teardown.
EmuCap::~EmuCap() {
    emu->setFrameListener(nullptr);
    shutdownStream();
}

Result EmuCap::openDevice(unsigned short slot) {
    if (slot != 0) {
        SORREL_LOG("video device %u is not available\n", slot);
        return Failed;
    }
    return Success;
}

Result EmuCap::openStream(unsigned w, unsigned h, std::uint16_t) {
    const auto [sentW, sentH] = RawStream::imageSize(emu->streamConfig());
    if (sentW != w || sentH != h) {
        SORREL_LOG("Failed to open stream(w:%u, h:%u), camera sends %ux%u\n", w, h, sentW, sentH);
        return Failed;
    }
    width = w;
    height = h;
    return Success;
}

Result EmuCap::closeStream() {
    emu->stopStream();
    width = height = 0;
    return Success;
}

Result EmuCap::runStream() {
    return emu->startStream(width, height) ? Success : Failed;
}

Result EmuCap::haltStream() {
    emu->stopStream();
    return Success;
}

unsigned EmuCap::framesWaiting() {
    return emu->framesWaiting();
}

Result EmuCap::takeFrame(std::uint16_t* dst) {
    // A false from the emulator means no frame waits, so it is reported as NotAvailable rather
    // than Failed.
    return emu->takeFrame(dst) ? Success : NotAvailable;
}

}  // namespace qor::emu
