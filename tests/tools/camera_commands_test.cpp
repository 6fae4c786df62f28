// `sorrel devices` and `sorrel record` run in-process against the fake
// kernel device and emulated cameras: the listing, its failures, and a
// recording that plays back with the emulator's ground truth.
#include "fake_kernel.h"
#include "rec_test_util.h"
#include "tool_context.h"

#include "camera/usb/linux/cap_linux.h"
#include "camera/usb/linux/ctrl_linux.h"
#include "camera/usb/usb_platform.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace qor {
namespace {

using namespace std::chrono_literals;

// A memory stream the command writes to.
class Capture {
public:
    // open_memstream makes a FILE* whose output accumulates in a growing buffer. `buf` and `len`
    // are updated when the stream is flushed or closed.
    Capture() : file(open_memstream(&buf, &len)) {}
    ~Capture() {
        // The stream is closed before the buffer is freed, because closing can still update `buf`.
        std::fclose(file);
        std::free(buf);
    }
    std::FILE* stream() const { return file; }
    // The flush brings `buf` and `len` up to date with everything written so far; the stream stays
    // open for more writes.
    std::string text() {
        std::fflush(file);
        return std::string(buf, len);
    }

private:
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* file;
};

struct Outcome {
    // Stays -1 unless the command ran and returned.
    int status = -1;
    std::string out;
    std::string err;
};

// Small frames keep recordings light: every mode streams 160 x 122 samples.
emu::FirmwareConfig smallCamera(Version firmware) {
    emu::FirmwareConfig cfg = emu::defaultConfig();
    for (emu::EmulatedMode& m : cfg.modes) {
        // The depth, IR and raw planes of every mode get one identical layout.
        for (emu::PlaneLayout* p : {&m.depth, &m.ir, &m.raw}) {
            *p = emu::PlaneLayout{160, 122, 0, 2, 160, 120, {0, 1, 4, 0, 2}};
        }
    }
    // The version the emulated camera reports, which lets tests cover supported and unsupported
    // firmware.
    cfg.identity.firm_ver = firmware;
    return cfg;
}

class CameraCommands : public testing::Test {
protected:
    void SetUp() override {
        emu::FakeCameraSetup webcam;  // another camera on the machine: never listed
        webcam.node = 0;
        webcam.product = "Integrated Webcam";
        kernel.addCamera(webcam);  // USB path 1-1
        // Every USB platform the library creates during a test works through the fake kernel, for
        // both control and capture. TearDown removes the maker again.
        setUsbPlatformMaker([this] {
            return UsbPlatform{std::make_unique<CtrlLinux>(kernel, emu::FakeKernel::kSysfs, emu::FakeKernel::kDev),
                               std::make_unique<CapLinux>(kernel, emu::FakeKernel::kDev)};
        });
    }
    void TearDown() override {
        setUsbPlatformMaker(nullptr);
        // Every test must finish with no descriptor left open on the fake kernel.
        EXPECT_EQ(kernel.openFds(), 0u);
    }

    std::shared_ptr<emu::Emulator> addCamera(unsigned node, Version firmware, const char* product = "R42K",
                                             const char* serial = "") {
        // Each camera gets its own emulator, and its model name matches the USB product string.
        auto cam = std::make_shared<emu::Emulator>(smallCamera(firmware));
        cam->setModelName(product);
        emu::FakeCameraSetup setup;
        setup.node = node;
        setup.product = product;
        setup.serial = serial;
        setup.emulator = cam;
        kernel.addCamera(setup);
        return cam;
    }

    using Runner = int (*)(const std::vector<std::string>&, cli::ToolContext&);
    // Runs a command in-process with its output and errors captured in memory. `stop`, when given,
    // is passed to the command as its stop flag.
    Outcome run(Runner command, const std::vector<std::string>& args, const std::atomic<bool>* stop = nullptr) {
        Capture out;
        Capture err;
        cli::ToolContext ctx;
        ctx.out = out.stream();
        ctx.err = err.stream();
        ctx.stop = stop;
        Outcome o;
        o.status = command(args, ctx);
        o.out = out.text();
        o.err = err.text();
        return o;
    }

    // Every frame of the recording at `dir`, played back, against the
    // camera's ground truth; returns the frames played.
    // Plays `dir` (through a deep stage, so a slow test thread drops no
    // frame) and compares every frame with the emulator's ground truth.
    static unsigned playAndCompare(const std::filesystem::path& dir, emu::Emulator& camera) {
        std::uint32_t previous = 0;
        bool first = true;
        // Returns the count playAll reports; the lambda checks each frame as it is played.
        return test::playAll(dir, [&](const FrameData& frame) {
            const std::uint32_t number = frame.img[Depth].info.number;
            const emu::GroundTruth truth = camera.truth(number);
            EXPECT_EQ(frame.img[Depth].data, truth.planes[Depth]) << number;
            EXPECT_EQ(frame.img[Ir].data, truth.planes[Ir]) << number;
            // Numbers must strictly increase but may skip, since mode 2 steps frame numbers by 2.
            EXPECT_TRUE(first || number > previous) << number;
            previous = number;
            first = false;
        });
    }

    // Trailing newlines are stripped first, so "a\nb\n\n" gives "b", and text with no newline is
    // returned whole.
    static std::string lastLine(std::string text) {
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        const auto nl = text.rfind('\n');
        return nl == std::string::npos ? text : text.substr(nl + 1);
    }

    emu::FakeKernel kernel;
    test::TempDir tmp;
    test::FakeFreeSpace space;
};

TEST_F(CameraCommands, DevicesListsEveryCameraEvenOneThatCannotBeOpened) {
    addCamera(2, Version{3, 1, 7}, "R42K", "QR7-000123");  // 1-2
    addCamera(5, Version{3, 1, 12}, "HXLD2250B-QR7");      // 1-3
    emu::FakeCameraSetup broken;                       // 1-4: its control sizes are not the protocol's
    broken.node = 8;
    broken.emulator = std::make_shared<emu::Emulator>();
    broken.controlSizes[3] = 40;
    kernel.addCamera(broken);
    addCamera(10, Version{4, 0, 2});  // 1-5: a firmware the library does not support

    const Outcome o = run(cli::listDevices, {});
    EXPECT_EQ(o.status, 0) << o.err;
    // Ids number only the listed cameras, so the webcam at 1-1 gets none. A camera that cannot be
    // opened still gets a row, with "-" for serial and firmware plus the open error.
    EXPECT_EQ(o.out,
              "ID  MODEL           USB PATH  SERIAL        FIRMWARE\n"
              "0   R42K            1-2       QR7-000123    3.1.7\n"
              "1   HXLD2250B-QR7   1-3       -             3.1.12\n"
              "2   R42K            1-4       -             - (cannot open: Failed (12))\n"
              "3   R42K            1-5       -             - (cannot open: Unsupported (11))\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(kernel.openFds(), 0u);  // every camera was closed again
}

TEST_F(CameraCommands, DevicesSaysPlainlyWhenNoneIsConnected) {
    const Outcome o = run(cli::listDevices, {});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "No camera connected.\n");
}

TEST_F(CameraCommands, DevicesNamesTheUsbDeviceTheLibraryFound) {
    // Same product name, other vendor, in the port before: the library skips
    // it, and the path shown is that of the camera it listed.
    emu::FakeCameraSetup other;
    other.node = 1;
    other.idVendor = "1234";
    kernel.addCamera(other);  // 1-2
    addCamera(3, Version{3, 1, 7}, "R42K", "A 1");  // 1-3
    const Outcome o = run(cli::listDevices, {});
    EXPECT_EQ(o.status, 0) << o.err;
    // The other vendor's device at 1-2 is not counted, so the listed camera is id 0 at 1-3.
    EXPECT_EQ(lastLine(o.out), "0   R42K            1-3       A 1           3.1.7");
}

TEST_F(CameraCommands, DevicesFailsWhenTheCamerasCannotBeEnumerated) {
    // Without a transport, enumeration fails with status 1. An unexpected argument is a usage
    // error with status 2.
    setUsbPlatformMaker([] { return UsbPlatform{}; });  // no transport at all
    const Outcome o = run(cli::listDevices, {});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(lastLine(o.err).rfind("sorrel devices: the cameras could not be enumerated: ", 0), 0u) << o.err;
    EXPECT_EQ(run(cli::listDevices, {"extra"}).status, 2);
}

TEST_F(CameraCommands, RecordWritesAPlayableRecordingOfTheCamerasFrames) {
    auto camera = addCamera(2, Version{3, 1, 7});
    // Numbering starts at 40, so the comparison uses the emulator's own numbers and not positions
    // in the recording.
    camera->setFirstFrameNumber(40);
    const Outcome o = run(cli::recordCamera, {tmp.path().string(), "--seconds", "1", "--mode", "2"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The --mode option really switched the emulated firmware's mode.
    EXPECT_EQ(camera->firmware().currentMode().id, 2);
    // Mode 2 runs at 60.00 fps: 60 frames; frame numbers step by 2 there.
    EXPECT_NE(o.out.find("frames 60/60\nComplete: 60 of 60 frames in "), std::string::npos) << o.out;
    // The last output line names the recording directory.
    const std::filesystem::path dir = lastLine(o.out);
    EXPECT_EQ(dir.parent_path(), std::filesystem::absolute(tmp.path()));
    EXPECT_EQ(dir.filename().string().rfind("Rec_", 0), 0u);
    EXPECT_EQ(playAndCompare(dir, *camera), 60u);
}

TEST_F(CameraCommands, RecordStopsCleanlyOnCtrlC) {
    auto camera = addCamera(2, Version{3, 1, 7});
    // The tool's own Ctrl-C wiring; SIGINT once frames are on disk.
    const cli::ToolContext process = cli::processContext();
    // The flag must be clear at the start, or the recording would stop before its first frame.
    ASSERT_FALSE(process.stopRequested());
    // Waits up to 15 s for the first raw image file to have bytes, then raises SIGINT regardless,
    // so the 600 s recording cannot run its full length.
    std::thread user([&] {
        const auto end = std::chrono::steady_clock::now() + 15s;
        std::error_code ec;
        while (std::chrono::steady_clock::now() < end) {
            bool written = false;
            // The error_code form keeps a directory that is still being created from throwing; a
            // failed scan just counts as nothing written yet.
            for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.path(), ec)) {
                written = written || (e.path().filename() == "RecImage_00000000.raw" && e.file_size(ec) > 0);
            }
            if (written) {
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
        std::raise(SIGINT);
    });
    const Outcome o = run(cli::recordCamera, {tmp.path().string(), "--seconds", "600"}, process.stop);
    user.join();
    ASSERT_EQ(o.status, cli::kExitInterrupted) << o.err;
    unsigned written = 0;
    const auto at = o.out.find("Interrupted: ");
    ASSERT_NE(at, std::string::npos) << o.out;
    // 600 s at the default mode's 30 frames per second gives the 18000 planned frames.
    EXPECT_EQ(std::sscanf(o.out.c_str() + at, "Interrupted: %u of 18000 frames", &written), 1) << o.out;
    EXPECT_GE(written, 1u);
    EXPECT_LT(written, 18000u);
    // Every frame the summary reports as written must play back and match the ground truth.
    EXPECT_EQ(playAndCompare(lastLine(o.out), *camera), written);
}

TEST_F(CameraCommands, RecordStoppedBeforeTheFirstFrameSaysSo) {
    addCamera(2, Version{3, 1, 7});
    // Already set, so the recording is stopped before it can write a frame.
    const std::atomic<bool> stop{true};
    const Outcome o = run(cli::recordCamera, {tmp.path().string(), "--seconds", "5"}, &stop);
    EXPECT_EQ(o.status, cli::kExitInterrupted);
    // 5 s at 30 frames per second gives 150 planned frames.
    EXPECT_NE(o.out.find("Interrupted: 0 of 150 frames"), std::string::npos) << o.out;
    EXPECT_EQ(lastLine(o.err), "sorrel record: interrupted before a frame was written") << o.err;
}

TEST_F(CameraCommands, RecordRefusesWhatItCannotDo) {
    struct Case {
        bool camera;
        std::vector<std::string> args;
        int status;
        const char* err;  // the last line of the command's errors
    };
    const std::string dir = tmp.path().string();
    const Case cases[] = {
        {true, {dir, "--seconds", "1", "--mode", "7"}, 2,
         "sorrel record: mode 7 is not a mode of this camera (modes: 0, 2) (see 'sorrel record --help')"},
        {true, {dir, "--seconds", "1", "--device", "1"}, 2,
         "sorrel record: no camera with id 1 (1 connected, see 'sorrel devices') (see 'sorrel record --help')"},
        {true, {dir}, 2, "sorrel record: --seconds is required (see 'sorrel record --help')"},
        {true, {dir, "--seconds", "0"}, 2,
         "sorrel record: --seconds must be a whole number from 1 to 86400 (see 'sorrel record --help')"},
        {true, {dir, "--seconds", "1", "--mode", "x"}, 2,
         "sorrel record: --mode must be a mode id from 0 to 255 (see 'sorrel record --help')"},
        {true, {"/nonexistent/dir", "--seconds", "1"}, 1,
         "sorrel record: /nonexistent/dir is not an existing directory"},
        {false, {dir, "--seconds", "1"}, 1, "sorrel record: no camera connected"},
    };
    // The no-camera cases run first, because a camera, once added, stays connected for the rest of
    // the test.
    for (const bool withCamera : {false, true}) {
        if (withCamera) {
            addCamera(2, Version{3, 1, 7});
        }
        for (const Case& c : cases) {
            if (c.camera != withCamera) {
                continue;
            }
            // Traces with the last argument, or the only one, to tell the cases apart in failure
            // messages.
            SCOPED_TRACE(c.args.size() > 1 ? c.args[c.args.size() - 1] : c.args[0]);
            const Outcome o = run(cli::recordCamera, c.args);
            EXPECT_EQ(o.status, c.status);
            EXPECT_EQ(lastLine(o.err), c.err);
            // A refusal writes nothing to standard output.
            EXPECT_EQ(o.out, "");
        }
    }
    // No refused command created a recording directory.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));  // nothing was started
}

}  // namespace
}  // namespace qor
