// A QorEsUsb over the emulator, built the way the library builds it.
#pragma once

#include "camera/emulated/emu_cap.h"
#include "camera/emulated/emu_ctrl.h"
#include "camera/emulated/emulator.h"
#include "camera/usb/qor_es_usb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace qor::test {

// Each test builds an emulator and a QorEsUsb with make() and then calls open(). The helpers read
// the firmware's command log and the device's properties.
class UsbDeviceTest : public testing::Test {
protected:
    void make(emu::FirmwareConfig cfg = emu::defaultConfig(), OpInfo op = OpInfo{}) {
        emu = std::make_shared<emu::Emulator>(std::move(cfg));
        // With the manual clock, frames appear only when a test pushes them, so frame counts are
        // exact.
        emu->setClock(emu::Emulator::Clock::Manual);
        // r starts as Failed, so the check passes only if the constructor reports Success.
        Result r = Failed;
        // propMutex is handed to the device, and tests lock the same mutex to wait for its
        // property access.
        dev = std::make_unique<QorEsUsb>(op, &propMutex, std::make_unique<emu::EmuCtrl>(emu),
                                         std::make_unique<emu::EmuCap>(emu), r);
        ASSERT_EQ(r, Success);
    }

    Result open() {
        std::vector<ConnDevice> list;
        // The list result is ignored, and openDevice(0) opens the first device.
        dev->getDeviceList(list);
        return dev->openDevice(0);
    }

    // Commands sent with `code` since the log was last cleared.
    std::size_t sent(std::uint8_t code) const {
        std::size_t n = 0;
        for (const auto& c : emu->firmware().commands()) n += c.code == code ? 1 : 0;
        return n;
    }

    // What the device reports about its current mode.
    struct ModeState {
        // The mode starts at 0xFF and the kind at RawOnly, so a getter that writes nothing shows
        // up as a wrong value.
        std::uint8_t mode = 0xFF;
        ImgOutKind kind = RawOnly;
        ImageFormats formats{};
        LensInfo lens;
    };
    ModeState modeState() {
        ModeState s;
        // EXPECT is used instead of ASSERT, so all four reads run even if one fails.
        EXPECT_EQ(dev->getProperty(CMD_MODE, Opened, &s.mode), Success);
        EXPECT_EQ(dev->getProperty(CMD_IMG_KINDS, Opened, &s.kind), Success);
        EXPECT_EQ(dev->getProperty(CMD_IMG_FORMAT, Opened, &s.formats), Success);
        EXPECT_EQ(dev->getProperty(CMD_LENS_INFO, Opened, &s.lens), Success);
        return s;
    }

    // A frame sized to the device's current formats.
    void sizeFrame(Frame& frame) {
        ImageFormats fmts{};
        ASSERT_EQ(dev->getProperty(CMD_IMG_FORMAT, Opened, &fmts), Success);
        // Each plane's buffer is sized to its pixel count, so planes with no pixels get empty
        // buffers.
        for (std::size_t s = 0; s < kImageKinds; ++s) frame.img[s].data.assign(fmts[s].pixels, 0);
    }

    // Waits (bounded) until `pred` holds.
    template <typename Pred>
    static bool eventually(Pred pred) {
        // The deadline is 5 seconds, and the predicate is checked every millisecond. The result is
        // false only if the predicate still fails after the deadline.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void TearDown() override {
        // The device is closed only if make() built one.
        if (dev) dev->closeDevice();
    }

    // Both mutexes are recursive, so the same thread can lock them again.
    std::recursive_mutex propMutex;
    std::recursive_mutex devMutex;
    std::shared_ptr<emu::Emulator> emu;
    std::unique_ptr<QorEsUsb> dev;
};

}  // namespace qor::test
