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
#include <functional>
#include <string_view>
#include <vector>

namespace qor::test {
namespace {

std::filesystem::path recording;
std::uint8_t mode = 0;
std::uint32_t expectedFrames = 0;
std::uint32_t lightTimes = 0;

// A fingerprint of a plane's samples: equal planes give equal values, and
// two different planes of a recording share one only by a 64-bit collision.
std::size_t fingerprint(const std::vector<std::uint16_t>& samples) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(samples[0])));
}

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

    // While playing, only a fingerprint of each frame is kept: the ground
    // truth costs milliseconds a frame, and a reader slower than the
    // recording's rate would run the pipeline's frame pool dry (under a
    // sanitizer on a loaded machine it did). The frames are compared with
    // their ground truth once the playback has ended.
    struct Played {
        std::uint32_t number;
        std::uint32_t light;
        std::size_t depth, ir;  // fingerprints of the planes' bytes
    };
    std::vector<Played> frames;
    frames.reserve(expectedFrames);
    const std::uint32_t played = playAll(recording, [&](const FrameData& frame) {
        frames.push_back({frame.img[Depth].info.number, frame.img[Depth].info.light_cnt,
                          fingerprint(frame.img[Depth].data), fingerprint(frame.img[Ir].data)});
    });

    // Counted rather than asserted per frame, so a wholesale difference
    // reports once, naming the first frame.
    std::uint32_t mismatched = 0, firstMismatch = 0, outOfOrder = 0, otherLight = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Played& f = frames[i];
        const emu::GroundTruth truth = camera.truth(f.number);
        if (f.depth != fingerprint(truth.planes[Depth]) || f.ir != fingerprint(truth.planes[Ir])) {
            firstMismatch = mismatched++ == 0 ? f.number : firstMismatch;
        }
        outOfOrder += i == 0 || f.number > frames[i - 1].number ? 0 : 1;
        otherLight += f.light == lightTimes ? 0 : 1;
    }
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
