// A transport double that answers every control read with canned bytes and
// records what was written and read, for byte-exact protocol checks.
#pragma once

#include "camera/usb/ctrl_base.h"

#include <array>
#include <cstring>
#include <deque>
#include <vector>

namespace qor::test {

class RawCtrl final : public CtrlBase {
public:
    using Bytes = std::vector<std::uint8_t>;

    struct Xfer {
        bool write;
        std::uint8_t selector;
        std::uint16_t size;
        Bytes bytes;
    };

    // Queues one response; the last one is repeated when the queue runs dry.
    void answer(Bytes b) { responses.push_back(std::move(b)); }

    Result getDeviceList(std::vector<ConnDevice>&) override { return Success; }
    Result openDevice(unsigned short) override { return Success; }
    Result openUsbDevice(unsigned short, unsigned int& c) override {
        c = 0;
        return Success;
    }
    Result closeDevice() override { return Success; }

    using CtrlBase::isReqCmdSucceed;

    std::vector<Xfer> xfers;
    Result writeResult = Success;
    Result readResult = Success;
    unsigned waits = 0;

protected:
    Result writeControl(std::uint8_t sel, std::uint16_t size, const std::uint8_t* data) override {
        xfers.push_back({true, sel, size, Bytes(data, data + size)});
        return writeResult;
    }
    Result readControl(std::uint8_t sel, std::uint16_t size, std::uint8_t* data) override {
        xfers.push_back({false, sel, size, {}});
        if (readResult != Success) {
            return readResult;
        }
        Bytes b = responses.empty() ? Bytes{} : responses.front();
        if (responses.size() > 1) {
            responses.pop_front();
        }
        b.resize(size, 0);
        std::memcpy(data, b.data(), size);
        return Success;
    }
    void waitForModuleBusy(usb::XuCmd cmd) override {
        ++waits;
        CtrlBase::waitForModuleBusy(cmd);
    }

private:
    std::deque<Bytes> responses;
};

}  // namespace qor::test
