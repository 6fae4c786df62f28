// The arithmetic and text rules of the device control panels: numbers typed
// into the length and jump fields, the frame counts of a recording, and the
// frame a jump or the progress slider seeks to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qor::viewer {

// `text` as an unsigned decimal number: 0 when it is not one (empty, a sign,
// a blank or any other character than 0-9), 0xFFFFFFFF when it is beyond 32
// bits.
std::uint32_t parseNumber(std::string_view text);

// The record length field after an edit (seconds): "1" for 0 or text that is
// not a number, "4294967295" for a number beyond 32 bits, else unchanged.
std::string normalizeRecordLength(std::string_view text);
// The jump entry's hours after an edit: "0" for 0 or text that is not a
// number, else unchanged.
std::string normalizeJumpHours(std::string_view text);
// Minutes or seconds after an edit: "0" unless the value is 1-59.
std::string normalizeJumpMinSec(std::string_view text);

// Why a recording cannot start, in the order the checks run.
enum class RecordRefusal {
    None,
    NoLength,       // the length is 0 s
    LengthOver,     // length x rate reaches 2^32 frames
    PackingOver,    // packing x rate reaches 65536 frames per file
    LengthTooShort, // the length holds no whole frame at this rate
    PackingTooShort // a file would hold no whole frame (packing 0 s, or a rate below 1 fps)
};

struct RecordPlan {
    RecordRefusal refusal = RecordRefusal::None;
    std::uint32_t frames = 0;   // frames to record
    std::uint16_t packing = 0;  // frames per image file
};

// Frame counts of a recording of `lengthSeconds` in files of `packingSeconds`
// at `fps` (0.01 frame/s, 3000 = 30.00 fps).
RecordPlan planRecording(std::uint32_t lengthSeconds, std::uint8_t packingSeconds, std::uint16_t fps);

// The frame the "Jump" button seeks to for hours:minutes:seconds at `fps`
// (0.01 frame/s) in a recording of `total` frames: the recording's last frame
// for exactly its length, nothing beyond it.
std::optional<std::uint32_t> jumpFrame(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds,
                                       std::uint16_t fps, std::uint32_t total);

// The frame the progress slider seeks to at `percent` (0-100) of `total`
// frames; the last frame at 100 %.
std::uint32_t progressFrame(std::uint32_t total, int percent);

}  // namespace qor::viewer
