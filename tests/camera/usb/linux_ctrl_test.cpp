// The Linux transport: descriptor walking, GUID conversion, the errno
// table, enumeration rules and the extension-unit exchange, all through the
// fake kernel device.
#include "fake_kernel.h"

#include "camera/usb/linux/ctrl_linux.h"
#include "camera/usb/linux/uvc_descriptor.h"
#include "camera/usb/usb_identity.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace qor {
namespace {

using emu::FakeCameraSetup;
using emu::FakeKernel;

// This is the textual GUID 5A1D2F3C-6B7E-4C81-... in USB byte order. The first three groups are
// byte-reversed (5A1D2F3C becomes 3C 2F 1D 5A, 6B7E becomes 7E 6B, 4C81 becomes 81 4C), and the
// last eight bytes keep their order.
const uvc::Guid kGuid = {0x3C, 0x2F, 0x1D, 0x5A, 0x7E, 0x6B, 0x81, 0x4C,
                         0x9A, 0x0D, 0x3E, 0x5F, 0x7B, 0x9C, 0x1D, 0x2E};

TEST(UvcGuid, TextToUsbByteOrder) {
    uvc::Guid g{};
    ASSERT_TRUE(uvc::parseGuid("5A1D2F3C-6B7E-4C81-9A0D-3E5F7B9C1D2E", g));
    EXPECT_EQ(g, kGuid);
    ASSERT_TRUE(uvc::parseGuid("5a1d2f3c-6b7e-4c81-9a0d-3e5f7b9c1d2e", g));
    EXPECT_EQ(g, kGuid);
    // Rejected in turn: empty text, no hyphens, one digit short, one digit too many, an underscore
    // in place of the last hyphen, and a non-hex first character.
    for (const char* bad : {"", "5A1D2F3C6B7E4C819A0D3E5F7B9C1D2E", "5A1D2F3C-6B7E-4C81-9A0D-3E5F7B9C1D2",
                            "5A1D2F3C-6B7E-4C81-9A0D-3E5F7B9C1D2EE", "5A1D2F3C-6B7E-4C81-9A0D_3E5F7B9C1D2E",
                            "GA1D2F3C-6B7E-4C81-9A0D-3E5F7B9C1D2E"}) {
        EXPECT_FALSE(uvc::parseGuid(bad, g)) << bad;
    }
}

TEST(UvcDescriptor, FindsTheUnitAndRejectsMalformedBlobs) {
    const std::string good = emu::uvcDescriptorBlob(kGuid, 7, 0x3F);
    // The unit's offset lets the cases below patch its fields relative to its start.
    const std::size_t xu = good.find(std::string("\x1A\x24\x06", 3));
    ASSERT_NE(xu, std::string::npos);
    struct Case {
        const char* name;
        std::string blob;
        uvc::FindResult result;
    };
    // Returns a copy of the valid blob with one byte replaced, so each case breaks a single field.
    auto patched = [&](std::size_t at, std::uint8_t v) {
        std::string b = good;
        b[at] = static_cast<char>(v);
        return b;
    };
    uvc::Guid other = kGuid;
    other[0] ^= 1;
    std::string outsideVc = good;
    outsideVc[17 + 6] = 0x02;  // the interface becomes VideoStreaming
    // A wrong GUID or a unit outside VideoControl yields only NotFound, and an empty blob also
    // counts as NotFound. Any length or count that would read past a descriptor or the blob yields
    // Malformed, even a single trailing byte after a blob whose unit does not match.
    const Case cases[] = {
        {"valid", good, uvc::FindResult::Found},
        {"other GUID", emu::uvcDescriptorBlob(other, 7, 0x3F), uvc::FindResult::NotFound},
        {"unit outside a VideoControl interface", outsideVc, uvc::FindResult::NotFound},
        {"zero bLength", patched(9, 0), uvc::FindResult::Malformed},
        {"bLength past the end", patched(xu, 200), uvc::FindResult::Malformed},
        {"truncated blob", good.substr(0, xu + 20), uvc::FindResult::Malformed},
        {"unit shorter than its head", patched(xu, 20) + std::string(6, '\0'), uvc::FindResult::Malformed},
        {"bNrInPins past the unit", patched(xu + 21, 9), uvc::FindResult::Malformed},
        {"bControlSize past the unit", patched(xu + 23, 5), uvc::FindResult::Malformed},
        {"one dangling byte", emu::uvcDescriptorBlob(other, 7, 0x3F) + std::string(1, 0x09), uvc::FindResult::Malformed},
        {"empty", "", uvc::FindResult::NotFound},
    };
    for (const Case& c : cases) {
        uvc::ExtensionUnit unit;
        EXPECT_EQ(uvc::findExtensionUnit(c.blob, kGuid, unit), c.result) << c.name;
        if (c.result == uvc::FindResult::Found) {
            // 7 and 0x3F are the unit id and the control mask passed to uvcDescriptorBlob.
            EXPECT_EQ(unit.unitId, 7);
            EXPECT_EQ(unit.controls, std::vector<std::uint8_t>{0x3F});
        }
    }
}

TEST(CtrlLinuxErrno, OneTable) {
    struct Case {
        int err;
        Result result;
    };
    // ETIMEDOUT, EBUSY and EAGAIN map to Timeout. The other five listed values map to Failed.
    for (const Case c : {Case{ETIMEDOUT, Timeout}, Case{EBUSY, Timeout}, Case{EAGAIN, Timeout},
                         Case{ENODEV, Failed}, Case{ENOBUFS, Failed}, Case{ENOENT, Failed}, Case{EIO, Failed},
                         Case{EPIPE, Failed}}) {
        EXPECT_EQ(resultFromErrno(c.err), c.result) << c.err;
    }
}

class CtrlLinuxTest : public testing::Test {
protected:
    std::shared_ptr<emu::Emulator> camera() {
        auto e = std::make_shared<emu::Emulator>();
        e->firmware().setProcMode(1);
        return e;
    }
    // Each controller built here reads the fixture's fake sysfs and device roots.
    CtrlLinux makeCtrl() { return CtrlLinux(kernel, FakeKernel::kSysfs, FakeKernel::kDev); }

    FakeKernel kernel;
};

// Five video functions are added at nodes 0, 2, 4, 6 and 10. Only the R42K at node 0 and the
// HXLD2250B-QR7 at node 10 pass the model and product-id checks.
TEST_F(CtrlLinuxTest, EnumerationRules) {
    FakeCameraSetup a;
    a.node = 0;
    a.emulator = camera();
    FakeCameraSetup blank = a;
    blank.node = 2;
    blank.product = "R42K ";  // trailing blank: another model
    FakeCameraSetup otherPid = a;
    otherPid.node = 4;
    otherPid.idProduct = "ffff";
    FakeCameraSetup webcam = a;
    webcam.node = 6;
    webcam.product = "Integrated Webcam";
    FakeCameraSetup b = a;
    b.node = 10;
    b.product = "HXLD2250B-QR7";
    b.idVendor = "2E1A";  // hexadecimal in either case
    b.serial = "SN 0042";
    kernel.addCamera(a);
    kernel.addCamera(blank);
    kernel.addCamera(otherPid);
    kernel.addCamera(webcam);
    kernel.addCamera(b);

    CtrlLinux ctrl = makeCtrl();
    std::vector<ConnDevice> list;
    ASSERT_EQ(ctrl.getDeviceList(list), Success);
    ASSERT_EQ(list.size(), 2u);  // metadata nodes are not listed
    // List ids are dense positions, 0 and 1, not node numbers.
    EXPECT_EQ(list[0].id, 0);
    EXPECT_EQ(list[0].name, "R42K");
    EXPECT_EQ(list[1].id, 1);
    EXPECT_EQ(list[1].name, "HXLD2250B-QR7");
    // Each names its USB device (the fifth the kernel got) and its serial.
    EXPECT_EQ(list[0].usb_path, "1-1");
    EXPECT_EQ(list[0].serial, "");
    EXPECT_EQ(list[1].usb_path, "1-5");
    EXPECT_EQ(list[1].serial, "SN 0042");
    // 99 is a sentinel: the open must overwrite it with 10, the video node of list entry 1.
    unsigned int capIndex = 99;
    ASSERT_EQ(ctrl.openUsbDevice(1, capIndex), Success);
    EXPECT_EQ(capIndex, 10u);
    {
        test::LogCapture log;
        // Id 3 lies past the two listed devices.
        EXPECT_EQ(ctrl.openUsbDevice(3, capIndex), NotAvailable);
        EXPECT_NE(log.text().find("device is not found\n"), std::string::npos);
    }
    EXPECT_EQ(kernel.openFds(), 0u);  // a failed open leaves nothing open
}

TEST_F(CtrlLinuxTest, NoCameraIsReportedPlainly) {
    CtrlLinux ctrl = makeCtrl();
    // Prefilled with one entry to show that a failed listing empties the list.
    std::vector<ConnDevice> list{ConnDevice{}};
    test::LogCapture log;
    EXPECT_EQ(ctrl.getDeviceList(list), NotAvailable);
    EXPECT_TRUE(list.empty());
    EXPECT_NE(log.text().find("device is not found\n"), std::string::npos);
}

TEST_F(CtrlLinuxTest, OpenChecksTheUnitAndItsControls) {
    struct Case {
        const char* name;
        std::function<void(FakeCameraSetup&)> change;
        const char* log;
    };
    // Each case breaks one thing. Listing still succeeds, but open fails, logs its own reason plus
    // the common initialize error, and leaves no descriptor open. In the last case the mask 0x1F
    // lacks bit 5 of the 0x3F used by the other blobs, so the query fails with errno 2.
    const Case cases[] = {
        {"wrong GUID", [](FakeCameraSetup& s) {
             uvc::Guid g = kGuid;
             // Flipping every bit of the last byte gives a GUID the lookup cannot match.
             g[15] ^= 0xFF;
             s.descriptors = emu::uvcDescriptorBlob(g, 4, 0x3F);
         }, "Extension unit not found"},
        {"malformed descriptors", [](FakeCameraSetup& s) { s.descriptors = std::string("\x09\x02\x00", 3); },
         "Malformed USB descriptors"},
        {"control size mismatch", [](FakeCameraSetup& s) { s.controlSizes[4] = 48; },
         "Extension unit control 4 has 48 bytes, expected 46"},
        {"selector missing", [](FakeCameraSetup& s) { s.controlsMask = 0x1F; }, "errno 2"},
    };
    for (const Case& c : cases) {
        // Uses a fresh FakeKernel for each case, so no descriptor or camera carries over between
        // cases.
        FakeKernel k;
        FakeCameraSetup s;
        s.emulator = camera();
        c.change(s);
        k.addCamera(s);
        CtrlLinux ctrl(k, FakeKernel::kSysfs, FakeKernel::kDev);
        std::vector<ConnDevice> list;
        ASSERT_EQ(ctrl.getDeviceList(list), Success) << c.name;
        unsigned int capIndex = 0;
        test::LogCapture log;
        EXPECT_EQ(ctrl.openUsbDevice(0, capIndex), Failed) << c.name;
        const std::string text = log.text();
        EXPECT_NE(text.find(c.log), std::string::npos) << c.name << ": " << text;
        EXPECT_NE(text.find("Initialize video device error\n"), std::string::npos) << c.name;
        EXPECT_EQ(k.openFds(), 0u) << c.name;
    }
}

TEST_F(CtrlLinuxTest, CommandsTravelThroughTheDriverQuery) {
    FakeCameraSetup s;
    s.emulator = camera();
    kernel.addCamera(s);
    kernel.interruptEvery(3);  // EINTR is retried transparently
    CtrlLinux ctrl = makeCtrl();
    std::vector<ConnDevice> list;
    ASSERT_EQ(ctrl.getDeviceList(list), Success);
    unsigned int capIndex = 0;
    ASSERT_EQ(ctrl.openUsbDevice(0, capIndex), Success);
    DeviceInfo info;
    ASSERT_EQ(ctrl.getDevInfo(info), Success);
    EXPECT_EQ(info.firm_ver, (Version{3, 1, 7}));
    // A set followed by a get checks both directions of the extension-unit exchange, with EINTR
    // interruptions in between.
    ASSERT_EQ(ctrl.setMode(2), Success);
    unsigned char mode = 0;
    ASSERT_EQ(ctrl.getMode(mode), Success);
    EXPECT_EQ(mode, 2);
    EXPECT_TRUE(ctrl.isUsbConnected());

    // Only the next firmware command times out. The log names the query, unit id 4 and selector 2.
    s.emulator->firmware().timeoutNext();
    {
        test::LogCapture log;
        EXPECT_EQ(ctrl.getMode(mode), Timeout);  // ETIMEDOUT
        EXPECT_NE(log.text().find("UVCIOC_CTRL_QUERY(GET_CUR, unit 4, selector 2"), std::string::npos);
    }
    kernel.unplug(0);
    test::LogCapture log;
    // After the unplug, queries fail with ENODEV, logged as errno 19, and the controller reports
    // itself disconnected.
    EXPECT_EQ(ctrl.getMode(mode), Failed);  // ENODEV
    EXPECT_FALSE(ctrl.isUsbConnected());
    EXPECT_NE(log.text().find("errno 19"), std::string::npos);
    // Closing after an unplug must still release every descriptor.
    ctrl.closeDevice();
    EXPECT_EQ(kernel.openFds(), 0u);
}

}  // namespace
}  // namespace qor
