// Reads and checks the description "RecInfo.json" of a recording.
#pragma once

#include <sorrel/record.h>
#include <sorrel/types.h>

#include <filesystem>

namespace qor::PlayBack {

// What a valid description yields.
struct RecDescription {
    Record::RecInfoParam info;  // every member; `target` is left empty
    ImgOutKind kind = DepthIr;  // output derived from the delivered planes
};

// Parses dir/"RecInfo.json" and checks every member in the format's order,
// stopping at the first failure (logged): Unsupported for a version member
// missing or other than 2.2.0, NotAvailable for anything else. Never throws.
// Besides the format's own rules, every delivered plane must be 16-bit and
// at least 15 samples wide, and "active_start" must have both coordinates.
Result readRecInfo(const std::filesystem::path& dir, RecDescription& out);

}  // namespace qor::PlayBack
