// The emulated camera firmware behind the vendor extension unit.
//
// It works at the level a USB video-class driver offers: six controls
// (selectors 1-6) of 8, 46, 46, 16 and 16 bytes (1, 2: 8; 3, 4: 46; 5, 6:
// 16) that are written (SET_CUR) and read (GET_CUR). A request written to
// control 1, 3 or 5 is answered from the configuration and the state the
// earlier commands changed; the answer is read from the response control of
// the command (2, 4 or 6), a setter's from control 1. Every request that
// reaches the firmware is recorded. Faults can be scripted for the next
// command. All members are safe to call from several threads.
#pragma once

#include "camera/emulated/firmware_config.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace qor::emu {

// Outcome of one control transfer.
enum class XferStatus {
    Ok,
    Timeout,     // the device did not answer in time
    WrongSize,   // size differs from the control's size
    NoControl,   // no such selector
};

// One request as it reached the firmware: the command code and all bytes.
struct CommandRecord {
    std::uint8_t code = 0;
    std::uint8_t selector = 0;
    std::vector<std::uint8_t> bytes;
};

class FirmwareModel {
public:
    static constexpr std::size_t kMaxControl = 46;

    explicit FirmwareModel(FirmwareConfig config = defaultConfig());

    // Size in bytes of control `selector`, 0 when there is none.
    static std::uint16_t controlSize(std::uint8_t selector);

    XferStatus setCur(std::uint8_t selector, const std::uint8_t* data, std::size_t size);
    XferStatus getCur(std::uint8_t selector, std::uint8_t* data, std::size_t size);

    // ---- scripted faults, each for the next command written ----
    // Its response carries `flag` in byte 1; with `code` >= 0 the fault
    // waits for the next command with that code, letting `after` of them
    // pass first.
    void failNext(std::uint8_t flag, int code = -1, unsigned after = 0);
    // Its response reads busy (0xAB) `times` times before the answer.
    void busyNext(unsigned times);
    // Its response echoes `code` instead of the command.
    void wrongEchoNext(std::uint8_t code);
    // The next control read (or, with `onWrite`, write) times out.
    void timeoutNext(bool onWrite = false);

    // ---- what reached the firmware ----
    std::vector<CommandRecord> commands() const;
    std::size_t commandCount() const;
    void clearCommands();

    // ---- state ----
    FirmwareConfig state() const;
    // The current mode's description; the first mode when the id is unknown.
    EmulatedMode currentMode() const;
    // What the current mode's frames are taken with (cheap enough for every
    // frame): the light times in effect (auto exposure's choice while it is
    // on) and the IR dark and RAW saturation thresholds set.
    struct Exposure {
        std::uint32_t light_times = 0;
        std::uint32_t ir_dark = 0;
        std::uint32_t raw_sat = 0;
        bool operator==(const Exposure&) const = default;
    };
    Exposure exposure() const;
    std::uint8_t outKind() const;
    void setModState(std::uint8_t state);
    void setProcMode(std::uint8_t mode);
    void setAELightTimes(std::uint32_t value);
    void setFirmVersion(Version v);
    // Replaces the mode with the same id, or adds it.
    void updateMode(const EmulatedMode& mode);
    // Stream on/off as the video function reports it (module state 3 while on).
    void setStreaming(bool on);

private:
    using Frame = std::array<std::uint8_t, kMaxControl>;

    // What a transfer of `size` bytes on `selector` meets before the
    // firmware sees it: no such control, a wrong size, or an armed timeout
    // (which it disarms); Ok otherwise. Called with the lock held.
    XferStatus checkTransfer(std::uint8_t selector, std::size_t size, bool& timeoutArmed);
    void handle(const Frame& req, std::uint8_t selector);
    std::uint8_t answer(const Frame& req, Frame& rsp);
    std::uint8_t answerIdentity(std::uint8_t code, Frame& rsp);
    std::uint8_t answerMode(const Frame& req, Frame& rsp);
    std::uint8_t answerSetting(const Frame& req, Frame& rsp);
    EmulatedMode* findMode(std::uint8_t id);
    bool allowed(std::uint8_t code) const;

    mutable std::mutex mtx;
    FirmwareConfig cfg;
    std::vector<CommandRecord> log;

    // Pending response.
    Frame response{};
    std::uint8_t responseSelector = 0;
    bool streaming = false;
    std::uint8_t stateBeforeStream = 1;

    // Faults for the next command.
    std::uint8_t nextFlag = 0;
    int nextFlagCode = -1;
    unsigned nextFlagAfter = 0;
    unsigned nextBusy = 0;
    bool nextEcho = false;
    std::uint8_t nextEchoCode = 0;
    unsigned busyLeft = 0;
    bool timeoutRead = false;
    bool timeoutWrite = false;
};

}  // namespace qor::emu
