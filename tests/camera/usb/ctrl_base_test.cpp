// The extension-unit exchange: controls and sizes, busy re-reads, the echo
// check, the flag table and transport failures.
#include "raw_ctrl.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace qor {
namespace {

using test::RawCtrl;
using usb::XuCmd;
using usb::XuFlg;

// The table expects the request control chosen by send size (8 on selector 1, 16 on 5, 46 on 3)
// and the response control by receive size (8 on 2, or on 1 when withData is false; 16 on 6; 46 on
// 4). The answer echoes 0x55 with flag 0, so every exchange succeeds.
TEST(CtrlExchange, PicksControlsBySizeAndFramesTheRequest) {
    struct Case {
        unsigned char send, recv;
        bool withData;
        std::uint8_t reqSel, rspSel;
    };
    const Case cases[] = {
        {8, 8, true, 1, 2}, {8, 16, true, 1, 6}, {8, 46, true, 1, 4}, {16, 8, false, 5, 1}, {46, 46, true, 3, 4},
        {8, 8, false, 1, 1},
    };
    for (const Case& c : cases) {
        RawCtrl ctrl;
        ctrl.answer({0x55, 0});
        // Bytes 0 and 1 start as 0xEE to show that the command code and the zero byte are written
        // over them, while byte 2 must go out as given.
        std::uint8_t buf[46] = {0xEE, 0xEE, 7};
        EXPECT_EQ(ctrl.sendExtensionUnit(XuCmd::GetMode, c.send, c.recv, c.withData, buf), Success);
        ASSERT_EQ(ctrl.xfers.size(), 2u);
        EXPECT_TRUE(ctrl.xfers[0].write);
        EXPECT_EQ(ctrl.xfers[0].selector, c.reqSel);
        EXPECT_EQ(ctrl.xfers[0].size, c.send);
        EXPECT_EQ(ctrl.xfers[0].bytes[0], 0x55);  // command code
        EXPECT_EQ(ctrl.xfers[0].bytes[1], 0);     // byte 1 always 0 in a request
        EXPECT_EQ(ctrl.xfers[0].bytes[2], 7);     // parameters untouched
        EXPECT_FALSE(ctrl.xfers[1].write);
        EXPECT_EQ(ctrl.xfers[1].selector, c.rspSel);
        EXPECT_EQ(ctrl.xfers[1].size, c.recv);
    }
}

// Only 8, 16 and 46 map to a control; 12 to send or 32 to receive is refused before any transfer,
// with the size in the log.
TEST(CtrlExchange, RefusesSizesOutsideTheThreeControls) {
    std::uint8_t buf[46] = {};
    {
        RawCtrl ctrl;
        test::LogCapture log;
        EXPECT_EQ(ctrl.sendExtensionUnit(XuCmd::GetMode, 12, 8, true, buf), InvalidArgument);
        EXPECT_NE(log.text().find("invalid send size=12\n"), std::string::npos);
        EXPECT_TRUE(ctrl.xfers.empty());
    }
    {
        RawCtrl ctrl;
        test::LogCapture log;
        EXPECT_EQ(ctrl.sendExtensionUnit(XuCmd::GetMode, 8, 32, true, buf), InvalidArgument);
        EXPECT_NE(log.text().find("invalid recv size=32\n"), std::string::npos);
        EXPECT_TRUE(ctrl.xfers.empty());
    }
}

// The response echoes 0x57 where GetMode sent 0x55, so the answer is rejected and mode keeps its
// 9.
TEST(CtrlExchange, EchoMismatchFails) {
    RawCtrl ctrl;
    ctrl.answer({0x57, 0, 4});
    test::LogCapture log;
    unsigned char mode = 9;
    EXPECT_EQ(ctrl.getMode(mode), Failed);
    EXPECT_EQ(mode, 9);  // outputs untouched on failure
    EXPECT_NE(log.text().find("Command not match : send=0x55 recv=0x57\n"), std::string::npos);
}

// Each flag maps to its Result and is logged by name, in decimal and with SetMode's code 0x56; a
// flag outside the table is Unknown error and Failed. XuFlg::Ok returns Success and logs nothing.
TEST(CtrlExchange, FlagTableMapsEveryFlag) {
    struct Case {
        std::uint8_t flag;
        Result result;
        const char* text;
    };
    const Case cases[] = {
        {0x89, Failed, "Sensor Hardware Error"},
        {0x8A, Failed, "FPGA Hardware Error"},
        {0x91, Unsupported, "Sensor/FPGA Version Error"},
        {0x92, Unsupported, "USB Peripheral Controller Firmware Version Error"},
        {0x93, Unsupported, "Sensor/FPGA and USB Peripheral Controller Firmware Version Error"},
        {0x99, Failed, "Invalid XU Communication"},
        {0x9A, Failed, "Invalid XU Request"},
        {0xA1, Unsupported, "Firmware-Map Version Error"},
        {0xA2, Failed, "Invalid Camera Parameter"},
        {0xA9, InvalidState, "Invalid Command for Current FW state"},
        {0xAA, OutOfRange, "Invalid param"},
        {0xAB, Failed, "Busy"},
        {0x42, Failed, "Unknown error"},
    };
    for (const Case& c : cases) {
        RawCtrl ctrl;
        test::LogCapture log;
        EXPECT_EQ(ctrl.isReqCmdSucceed(XuCmd::SetMode, XuCmd::SetMode, static_cast<XuFlg>(c.flag)), c.result);
        const std::string expected =
            std::string("Receive invalid Flag (") + c.text + ":flg=" + std::to_string(c.flag) + ", id=0x56)\n";
        EXPECT_NE(log.text().find(expected), std::string::npos) << expected;
    }
    RawCtrl ctrl;
    test::LogCapture log;
    EXPECT_EQ(ctrl.isReqCmdSucceed(XuCmd::SetMode, XuCmd::SetMode, XuFlg::Ok), Success);
    EXPECT_EQ(log.text(), "");
}

// Two busy answers cause two waits, together at least 190 ms, and the third answer is then
// accepted although its echo 0x13 does not match 0x56.
TEST(CtrlExchange, BusySetModeWaitsAndIgnoresTheEchoAfterReReads) {
    RawCtrl ctrl;
    ctrl.answer({0x00, 0xAB});
    ctrl.answer({0x00, 0xAB});
    ctrl.answer({0x13, 0x00});  // wrong echo, but after a busy re-read it is not compared
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ctrl.setMode(2), Success);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(ctrl.waits, 2u);
    EXPECT_GE(took, std::chrono::milliseconds(190));
    EXPECT_EQ(ctrl.xfers.size(), 4u);  // write, read, two re-reads
}

// The test expects every read to answer busy: getMode waits kBusyRetries times over one request,
// one read and kBusyRetries re-reads, then fails with the busy flag, 171, in the log.
TEST(CtrlExchange, BusyGivesUpAfterTheLastReRead) {
    RawCtrl ctrl;
    ctrl.answer({0x55, 0xAB});
    test::LogCapture log;
    unsigned char mode = 0;
    EXPECT_EQ(ctrl.getMode(mode), Failed);
    EXPECT_EQ(ctrl.waits, CtrlBase::kBusyRetries);
    EXPECT_EQ(ctrl.xfers.size(), 2u + CtrlBase::kBusyRetries);
    EXPECT_NE(log.text().find("Receive invalid Flag (Busy:flg=171, id=0x55)"), std::string::npos);
}

// A failed request write returns its own result, Timeout here, and no response is read; a failed
// read returns Failed the same way.
TEST(CtrlExchange, TransportFailuresKeepTheirResult) {
    std::uint8_t buf[46] = {};
    {
        RawCtrl ctrl;
        ctrl.writeResult = Timeout;
        test::LogCapture log;
        EXPECT_EQ(ctrl.sendExtensionUnit(XuCmd::GetMode, 8, 8, true, buf), Timeout);
        EXPECT_NE(log.text().find("send Extension Unit failed(request)\n"), std::string::npos);
        EXPECT_EQ(ctrl.xfers.size(), 1u);
    }
    {
        RawCtrl ctrl;
        ctrl.readResult = Failed;
        test::LogCapture log;
        EXPECT_EQ(ctrl.sendExtensionUnit(XuCmd::GetMode, 8, 8, true, buf), Failed);
        EXPECT_NE(log.text().find("send Extension Unit failed(response)\n"), std::string::npos);
    }
}

// isUsbConnected sends command 0x01 on selector 1 and reads on selector 2; a failed write makes it
// false.
TEST(CtrlExchange, ConnectedWhenTheRequestCanBeWritten) {
    RawCtrl ok;
    ok.answer({0x01, 0, 1});
    EXPECT_TRUE(ok.isUsbConnected());
    EXPECT_EQ(ok.xfers[0].selector, 1);
    EXPECT_EQ(ok.xfers[0].bytes[0], 0x01);
    EXPECT_EQ(ok.xfers[1].selector, 2);
    RawCtrl gone;
    gone.writeResult = Failed;
    EXPECT_FALSE(gone.isUsbConnected());
}

// Byte-level answers whose layout is easy to get wrong.
TEST(CtrlCommandBytes, HwKindHasTheHighHalfFirst) {
    RawCtrl ctrl;
    // Bytes 2 and 3 hold the high 16 bits and bytes 4 and 5 the low, each little endian: 0x0001
    // and 0x0002 make 65538.
    ctrl.answer({0x10, 0, 0x01, 0x00, 0x02, 0x00});
    unsigned int kind = 0;
    ASSERT_EQ(ctrl.getHwKind(kind), Success);
    EXPECT_EQ(kind, 1u * 65536u + 2u);
}

TEST(CtrlCommandBytes, DepthInvalidHasTheLowerLimitFirst) {
    RawCtrl ctrl;
    // Bytes 2 and 3 give lower as 0x0010 and bytes 4 and 5 give upper as 0x3E80, both little
    // endian.
    ctrl.answer({0x18, 0, 0x10, 0x00, 0x80, 0x3E});
    unsigned short upper = 0;
    unsigned short lower = 0;
    ASSERT_EQ(ctrl.getDepthInvalid(upper, lower), Success);
    EXPECT_EQ(lower, 0x10);
    EXPECT_EQ(upper, 0x3E80);
}

TEST(CtrlCommandBytes, ModeEnablesAreBoundedByTheResponse) {
    RawCtrl four;
    // Byte 2 counts the flags that follow from byte 3; with the four flags 1, 0, 1, 1 the enabled
    // modes are 0, 2 and 3, and the 1 at byte 7 is ignored.
    four.answer({0x19, 0, 4, 1, 0, 1, 1, 1});
    std::vector<unsigned char> modes;
    ASSERT_EQ(four.getModeEnables(modes), Success);
    EXPECT_EQ(modes, (std::vector<unsigned char>{0, 2, 3}));

    RawCtrl huge;
    RawCtrl::Bytes b(46, 1);
    b[0] = 0x19;
    b[1] = 0;
    b[2] = 200;  // more than the 43 flags the response holds
    huge.answer(b);
    // The count is cut to the 43 flags after the three header bytes of a 46-byte response; with
    // all flags set that gives modes 0 to 42.
    ASSERT_EQ(huge.getModeEnables(modes), Success);
    EXPECT_EQ(modes.size(), 43u);
    EXPECT_EQ(modes.back(), 42);
}

TEST(CtrlCommandBytes, TriggerTypeOutsideOneToThreeIsStandalone) {
    // Only wire values 1 to 3 name a type; 2 is Slave.
    for (const std::uint8_t wire : {0, 4, 7, 255}) {
        RawCtrl ctrl;
        ctrl.answer({0x24, 0, wire});
        ExtTriggerType t = Master;
        ASSERT_EQ(ctrl.getExtTrgType(t), Success);
        EXPECT_EQ(t, Standalone) << int(wire);
    }
    RawCtrl slave;
    slave.answer({0x24, 0, 2});
    ExtTriggerType t = Standalone;
    ASSERT_EQ(slave.getExtTrgType(t), Success);
    EXPECT_EQ(t, Slave);
}

TEST(CtrlCommandBytes, ModeDescriptionStopsAtZeroOrTheEnd) {
    RawCtrl ctrl;
    // 46 bytes less the two header bytes leave 44 characters.
    RawCtrl::Bytes b(46, 'x');
    b[0] = 0x5D;
    b[1] = 0;
    ctrl.answer(b);  // no terminating zero: all 44 characters
    std::string text;
    ASSERT_EQ(ctrl.getModeDescription(1, text), Success);
    EXPECT_EQ(text, std::string(44, 'x'));
}

TEST(CtrlCommandBytes, ModeInfoChecksTheEchoedModeAndValidity) {
    ModeInfo info;
    info.fps = 1234;
    unsigned char scale = 7;
    LightTimesInfo lt{1, 2, 3};
    SignalThresholdInfo raw{4, 5, 6};
    SignalThresholdInfo dark{7, 8, 9};
    {
        RawCtrl ctrl;
        // The echoed mode 3 matches, but byte 3, 0, marks the mode invalid.
        ctrl.answer({0x50, 0, 3, 0, 1, 1, 1, 1});
        test::LogCapture log;
        EXPECT_EQ(ctrl.getModeInfo(3, info, scale, lt, raw, dark), InvalidArgument);
        EXPECT_NE(log.text().find("Mode 3 is invalid\n"), std::string::npos);
    }
    {
        RawCtrl ctrl;
        // Byte 3 is 1, but the echoed mode 4 differs from the 3 asked for.
        ctrl.answer({0x50, 0, 4, 1, 1, 1, 1, 1});
        test::LogCapture log;
        EXPECT_EQ(ctrl.getModeInfo(3, info, scale, lt, raw, dark), Failed);
        EXPECT_NE(log.text().find("Receive mode is failed (send:3, receive:4)\n"), std::string::npos);
    }
    // Neither failure changes any output.
    EXPECT_EQ(info.fps, 1234);
    EXPECT_EQ(scale, 7);
    EXPECT_EQ(lt.max, 2u);
    EXPECT_EQ(raw.value, 6);
    EXPECT_EQ(dark.min, 7);
}

}  // namespace
}  // namespace qor
