// The recorder's implementation: one open recording at a time, its image
// file and the write buffer that collects up to ten frames between writes.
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
    // Writes the collected frames to the image file; Failed (logged) on error.
    Result flushBuffer();
    // Flushes and closes the image file.
    Result closeFile();
    void append(const void* data, std::size_t bytes);

    RecInfoParam info;
    std::filesystem::path recDir;        // target / "Rec_%Y%m%d_%H%M%S"
    std::filesystem::path imgPath;       // image file being written
    std::uint32_t fileCounter = 0;       // index of the next image file
    std::uint32_t framesInFile = 0;
    std::uint32_t framesWritten = 0;
    RawFile image;
    std::uint64_t frameSize = 0;         // frame record size S, bytes
    std::vector<std::uint8_t> writeBuf;  // capacity 10 x S + 1
    std::size_t buffered = 0;            // bytes collected in writeBuf
    std::vector<std::uint8_t> zeroFiller;  // zero bytes for the widest info line
    std::array<std::uint16_t, kImageKinds> fillerLen{};  // per slot: 2 x width - 29 bytes
    bool newFile = true;
    bool opened = false;
    mutable std::mutex lock;
};

}  // namespace qor::Record
