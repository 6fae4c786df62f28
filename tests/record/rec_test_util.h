// Helpers shared by the recorder and playback tests: plane formats, a
// description, deterministic frames, temporary directories and a fixed
// free-space answer.
#pragma once

#include <sorrel/plfw.h>
#include <sorrel/record.h>
#include <sorrel/types.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace qor::test {

// Six 16-bit planes of w x h (all slots delivered).
ImageFormats sixPlaneFormats(std::uint16_t w, std::uint16_t h);

// A complete description: six planes of w x h at `fps` (0.01 frame/s).
Record::RecInfoParam recInfo(const std::filesystem::path& target, std::uint32_t frames, std::uint16_t packing,
                             std::uint16_t w = 32, std::uint16_t h = 8, std::uint16_t fps = 3000);

// Sizes the planes of `frame` to `formats` and fills samples and every
// FrameInfo field from `index` (frame numbers equal `index`).
void fillFrame(Frame& frame, const ImageFormats& formats, std::uint32_t index);

// Records `count` frames of fillFrame through Record::openRec(RecInfoParam)
// and returns the recording directory (empty on failure, with a gtest failure).
std::filesystem::path writeRecording(const Record::RecInfoParam& param, std::uint32_t count);

// Plays `dir` through PlFw(Playback) in queue mode until its end of data
// and hands every frame to `check`. A deep pass-through stage keeps frames
// from being dropped when the test thread is slow. Returns the frames received; fails the
// test when an error event arrives.
std::uint32_t playAll(const std::filesystem::path& dir, const std::function<void(const FrameData&)>& check);

// Whether `frame` holds exactly what fillFrame(index) produces in the
// delivered slots of `formats`.
::testing::AssertionResult sameAsFilled(const Frame& frame, const ImageFormats& formats, std::uint32_t index);

// Reads a whole file.
std::string readFile(const std::filesystem::path& file);

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return dir; }

private:
    std::filesystem::path dir;
};

// Makes the recorder see `available` free bytes until destroyed.
class FakeFreeSpace {
public:
    explicit FakeFreeSpace(std::uint64_t available = 1ull << 40);
    ~FakeFreeSpace();
};

}  // namespace qor::test
