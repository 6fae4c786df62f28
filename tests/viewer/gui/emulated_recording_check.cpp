// Plays a recording that HALDEN_ToF_Viewer made of the emulated camera and
// compares every frame with what that camera streamed: the emulator
// rebuilds any frame from its number, so each played frame's depth and IR
// planes must equal the ground truth of its number in the recorded mode,
// and each frame must carry the light times it was taken with.
//
// Usage: emulated_recording_check RECORDING MODE FRAMES LIGHT_TIMES
// (run by the real-window test once the viewer has recorded, with its post
// filters and distortion correction switched off, so that frames reach its
// recorder as the camera sent them).
//
// A program of its own: it needs the emulator's internals from the static
// library, which cannot be linked into a program that also links the
// viewer's shared library.
#include "rec_test_util.h"

#include "camera/emulated/emulator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace qor::test {
namespace {

std::filesystem::path recording;
std::uint8_t mode = 0;
std::uint32_t expectedFrames = 0;
std::uint32_t lightTimes = 0;

TEST(EmulatedRecording, PlaysBackTheFramesTheCameraStreamed) {
    // The camera as it streamed: in that mode, with those light times (the
    // scene's IR and invalid samples depend on them).
    emu::FirmwareConfig config = emu::defaultConfig();
    config.mode = mode;
    for (emu::EmulatedMode& m : config.modes) {
        if (m.id == mode) {
            m.light_times.value = lightTimes;
        }
    }
    const emu::Emulator camera(config);
    ASSERT_EQ(camera.streamConfig().mode.id, mode) << "the emulated camera has no mode " << int{mode};

    // Counted rather than asserted per frame, so a wholesale difference
    // reports once, naming the first frame.
    std::uint32_t mismatched = 0, firstMismatch = 0, previous = 0, outOfOrder = 0, otherLight = 0;
    bool first = true;
    const std::uint32_t played = playAll(recording, [&](const FrameData& frame) {
        const std::uint32_t number = frame.img[Depth].info.number;
        const emu::GroundTruth truth = camera.truth(number);
        if (frame.img[Depth].data != truth.planes[Depth] || frame.img[Ir].data != truth.planes[Ir]) {
            firstMismatch = mismatched++ == 0 ? number : firstMismatch;
        }
        outOfOrder += first || number > previous ? 0 : 1;
        otherLight += frame.img[Depth].info.light_cnt == lightTimes ? 0 : 1;
        previous = number;
        first = false;
    });
    EXPECT_EQ(played, expectedFrames);
    EXPECT_EQ(mismatched, 0u) << "frames differ from what the camera streamed, the first is " << firstMismatch;
    EXPECT_EQ(outOfOrder, 0u) << "frame numbers go back";
    EXPECT_EQ(otherLight, 0u) << "frames taken with other light times than " << lightTimes;
}

}  // namespace
}  // namespace qor::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s RECORDING MODE FRAMES LIGHT_TIMES\n", argv[0]);
        return 2;
    }
    qor::test::recording = argv[1];
    qor::test::mode = static_cast<std::uint8_t>(std::strtoul(argv[2], nullptr, 10));
    qor::test::expectedFrames = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    qor::test::lightTimes = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
    return RUN_ALL_TESTS();
}
