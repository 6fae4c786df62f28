// The recording format shared by the recorder and the playback device:
// names, version, the plane-record layout and the arithmetic on it.
//
// An image file is a sequence of frame records without header. A frame
// record is, for every delivered slot 0-5 in order, the plane's samples
// (16-bit little-endian) followed by an info line of bpp x width bytes whose
// first 29 bytes hold the plane's FrameInfo (layout in encodeFrameInfo) and
// whose rest is zero.
#pragma once

#include <sorrel/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace qor::recfmt {

inline constexpr const char* kInfoFileName = "RecInfo.json";
inline constexpr const char* kImgFilePrefix = "RecImage_";
inline constexpr const char* kImgFileSuffix = ".raw";
inline constexpr const char* kDirFormat = "Rec_%Y%m%d_%H%M%S";  // strftime, local time

inline constexpr std::uint8_t kVersionMajor = 2;
inline constexpr std::uint8_t kVersionMinor = 2;
inline constexpr std::uint16_t kVersionRevision = 0;

// Bytes of FrameInfo at the start of every info line.
inline constexpr std::size_t kFrameInfoBytes = 29;
// Narrowest plane whose info line (2 x width bytes) holds the FrameInfo.
inline constexpr std::uint16_t kMinPlaneWidth = 15;
// Sample size of every plane written and read, bytes.
inline constexpr std::uint8_t kSampleBytes = 2;

// "RecImage_%08u.raw" of `index`.
std::string imgFileName(std::uint32_t index);
// "Rec_%Y%m%d_%H%M%S" of the local time `t`.
std::string recDirName(std::time_t t);

// Whether slot `fmt` holds a plane in a recording.
inline bool isPresent(const ImageFormat& fmt) { return fmt.size != 0; }

// Bytes of one plane record: samples plus the info line.
std::uint64_t planeRecordSize(const ImageFormat& fmt);
// Frame record size S: the sum of the plane records of the delivered slots.
std::uint64_t frameRecordSize(const ImageFormats& formats);

// Writes the 29-byte FrameInfo layout (little-endian): number u32 @0,
// tv_sec s64 @4, tv_nsec s64 @12 (sign-extended), frm_err u16 @20,
// temperature u16 @22, light_cnt u32 @24, conv_stat u8 @28.
void encodeFrameInfo(const FrameInfo& info, std::uint8_t* out);
// Reads it back; tv_nsec keeps the low 32 bits.
void decodeFrameInfo(const std::uint8_t* in, FrameInfo& info);

// Slot name used as "kind" in the description ("Depth", "IR", "RAW G1" ...).
const char* slotName(std::size_t slot);

}  // namespace qor::recfmt
