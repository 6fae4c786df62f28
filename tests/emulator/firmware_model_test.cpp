// The emulated firmware at the control level: sizes, selectors, state
// gating and scripted faults.
#include "camera/emulated/firmware_model.h"

#include <gtest/gtest.h>

#include <array>

namespace qor::emu {
namespace {

using Bytes = std::array<std::uint8_t, 46>;

// Reads a selector's current value at its fixed control size into a zeroed 46-byte buffer, sized
// for the largest control, and expects the transfer itself to succeed.
Bytes read(FirmwareModel& fw, std::uint8_t sel) {
    Bytes b{};
    EXPECT_EQ(fw.getCur(sel, b.data(), FirmwareModel::controlSize(sel)), XferStatus::Ok);
    return b;
}

// The given bytes fill the front of a zeroed buffer, so every unlisted argument byte goes out as 0
// at the selector's full control size.
XferStatus write(FirmwareModel& fw, std::uint8_t sel, std::initializer_list<std::uint8_t> bytes) {
    Bytes b{};
    std::copy(bytes.begin(), bytes.end(), b.begin());
    return fw.setCur(sel, b.data(), FirmwareModel::controlSize(sel));
}

TEST(FirmwareModel, ControlsHaveFixedSizes) {
    FirmwareModel fw;
    // Selectors 0 and 7 report size 0, and the largest controls take 46 bytes.
    const std::uint16_t sizes[] = {0, 8, 8, 46, 46, 16, 16, 0};
    for (std::uint8_t sel = 0; sel < 8; ++sel) EXPECT_EQ(FirmwareModel::controlSize(sel), sizes[sel]);
    Bytes b{};
    EXPECT_EQ(fw.setCur(1, b.data(), 16), XferStatus::WrongSize);
    EXPECT_EQ(fw.getCur(4, b.data(), 8), XferStatus::WrongSize);
    EXPECT_EQ(fw.setCur(9, b.data(), 8), XferStatus::NoControl);
    // A wrong size or an unknown selector is turned away before any command is counted.
    EXPECT_EQ(fw.commandCount(), 0u);  // nothing reached the firmware
}

// Byte 1 of a read carries the status and byte 0 the echoed command; a command sent on selector 1
// answers on selector 2.
TEST(FirmwareModel, AnswersOnTheCommandsResponseControlOnly) {
    FirmwareModel fw;
    ASSERT_EQ(write(fw, 1, {0x01}), XferStatus::Ok);
    EXPECT_EQ(read(fw, 2)[1], 0);
    EXPECT_EQ(read(fw, 4)[1], 0x99);  // wrong response control
    ASSERT_EQ(write(fw, 3, {0x01}), XferStatus::Ok);
    EXPECT_EQ(read(fw, 2)[1], 0x99);  // request on the wrong control
    ASSERT_EQ(write(fw, 1, {0x77}), XferStatus::Ok);
    EXPECT_EQ(read(fw, 1)[1], 0x9A);  // unknown command
}

TEST(FirmwareModel, StateGatesCommands) {
    FirmwareConfig cfg = defaultConfig();
    cfg.mod_state = 0;
    FirmwareModel fw(cfg);
    ASSERT_EQ(write(fw, 1, {0x10}), XferStatus::Ok);
    EXPECT_EQ(read(fw, 2)[1], 0xA9);  // standby answers only the state query
    // Standby still accepts command 0x01.
    ASSERT_EQ(write(fw, 1, {0x01}), XferStatus::Ok);
    EXPECT_EQ(read(fw, 2)[1], 0);
    fw.setModState(1);
    ASSERT_EQ(write(fw, 1, {0x55}), XferStatus::Ok);
    EXPECT_EQ(read(fw, 2)[1], 0xA9);  // power-up processing mode: identity only
    // After this 0xE1 write with argument bytes 0 and 1, the 0x55 that was refused just before
    // answers with status 0.
    ASSERT_EQ(write(fw, 1, {0xE1, 0, 1}), XferStatus::Ok);
    EXPECT_EQ(read(fw, 1)[1], 0);
    ASSERT_EQ(write(fw, 1, {0x55}), XferStatus::Ok);
    EXPECT_EQ(read(fw, 2)[1], 0);
    // Streaming moves mod_state to 3, and stopping returns it to 1.
    fw.setStreaming(true);
    EXPECT_EQ(fw.state().mod_state, 3);
    ASSERT_EQ(write(fw, 1, {0x56, 0, 2}), XferStatus::Ok);
    EXPECT_EQ(read(fw, 1)[1], 0xA9);  // no mode change while streaming
    fw.setStreaming(false);
    EXPECT_EQ(fw.state().mod_state, 1);
}

TEST(FirmwareModel, ScriptedFaultsHitTheNextCommand) {
    FirmwareConfig cfg = defaultConfig();
    // proc_mode 1 lets 0x55 pass without the 0xE1 step.
    cfg.proc_mode = 1;
    FirmwareModel fw(cfg);
    fw.failNext(0x89, 0x57);  // waits for its command
    ASSERT_EQ(write(fw, 1, {0x55}), XferStatus::Ok);
    EXPECT_EQ(read(fw, 2)[1], 0);
    ASSERT_EQ(write(fw, 1, {0x57}), XferStatus::Ok);
    EXPECT_EQ(read(fw, 2)[1], 0x89);
    ASSERT_EQ(write(fw, 1, {0x57}), XferStatus::Ok);
    EXPECT_EQ(read(fw, 2)[1], 0);

    // Two reads report busy (0xAB); the third gives the echo and status 0.
    fw.busyNext(2);
    ASSERT_EQ(write(fw, 1, {0x55}), XferStatus::Ok);
    EXPECT_EQ(read(fw, 2)[1], 0xAB);
    EXPECT_EQ(read(fw, 2)[1], 0xAB);
    const Bytes done = read(fw, 2);
    EXPECT_EQ(done[0], 0x55);
    EXPECT_EQ(done[1], 0);

    fw.wrongEchoNext(0x57);
    ASSERT_EQ(write(fw, 1, {0x55}), XferStatus::Ok);
    EXPECT_EQ(read(fw, 2)[0], 0x57);

    // With true the next write times out; with no argument the next read does.
    fw.timeoutNext(true);
    Bytes b{0x55};
    EXPECT_EQ(fw.setCur(1, b.data(), 8), XferStatus::Timeout);
    fw.timeoutNext();
    ASSERT_EQ(write(fw, 1, {0x55}), XferStatus::Ok);
    EXPECT_EQ(fw.getCur(2, b.data(), 8), XferStatus::Timeout);
    EXPECT_EQ(read(fw, 2)[1], 0);  // only once
}

}  // namespace
}  // namespace qor::emu
