// The recorder's implementation: one open recording at a time and its image
// file. Each frame record goes to the file with one gathered write straight
// from the frame's planes, so every frame that recFrame accepted is in the
// file when it returns (no copy, nothing left in a user-space buffer).
#pragma once

#include "record/raw_file.h"

#include <sorrel/record.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

namespace qor::Record {

class Record::RecordPriv {
public:
    RecordPriv() = default;
    ~RecordPriv();

    Result openRec(const ConfigParam& param);
    Result openRec(const RecInfoParam& param);
    Result recFrame(const Frame& frame);
    Result closeRec();
    std::filesystem::path recordDirectory() const;

private:
    // Target, counts and plane formats of `info` usable for a recording.
    Result checkParam(const std::filesystem::path& target, std::uint32_t frames, std::uint16_t packing);
    Result checkFormats();
    Result checkDiskCapacity();
    Result createDirectory();
    Result openRecWOLock();
    Result putRecInfoJson();
    Result openFile();
    // Writes `count` buffers to the image file; Failed (logged) on error.
    Result writeRecord(iovec* iov, int count);
    // Closes the image file.
    Result closeFile();

    RecInfoParam info;
    std::filesystem::path recDir;        // target / "Rec_%Y%m%d_%H%M%S"
    std::filesystem::path imgPath;       // image file being written
    std::uint32_t fileCounter = 0;       // index of the next image file
    std::uint32_t framesInFile = 0;
    std::uint32_t framesWritten = 0;
    RawFile image;
    std::uint64_t frameSize = 0;         // frame record size S, bytes
    std::vector<std::uint8_t> zeroFiller;  // zero bytes for the widest info line
    std::array<std::uint16_t, kImageKinds> fillerLen{};  // per slot: 2 x width - 29 bytes
    bool newFile = true;
    bool opened = false;
    mutable std::mutex lock;
};

}  // namespace qor::Record
