// "RecInfo.json" reader: typed, range-checked reads of every member.
#include "playback/rec_info_reader.h"

#include "pipeline/log.h"
#include "record/rec_format.h"

#include <sorrel_common/json_depth.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace qor::PlayBack {

namespace {
using boost::property_tree::ptree;

// Decimal text of an unsigned number, nothing else (no sign, no blanks).
std::optional<std::uint64_t> parseDecimal(const std::string& text) {
    // from_chars accepts no sign or blanks, so "+5", " 5" and "5 " are all rejected. A value above
    // 64 bits gives result_out_of_range, and trailing text leaves ptr short of end.
    std::uint64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v, 10);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return v;
}

// Unsigned 64-bit text with base detection: "0x" hexadecimal, a leading 0
// octal, otherwise decimal.
std::optional<std::uint64_t> parseAutoBase(const std::string& text) {
    // The leading-digit check rejects the sign and blanks that strtoull would accept; "-1" would
    // otherwise wrap to the largest value. Base 0 reads "0x1F" as 31 and "010" as 8. A bare "0x"
    // stops after the "0", so end falls short and the text is rejected.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return std::nullopt;
    }
    // strtoull sets errno only on failure (ERANGE on overflow), so errno must be cleared first.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || end != text.c_str() + text.size()) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(v);
}

// Base-10 signed 32-bit text.
std::optional<std::int32_t> parseInt32(const std::string& text) {
    // Signed from_chars accepts a leading '-' but not '+'. Negative values reach readActiveStart,
    // which rejects them with their own message.
    std::int32_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v, 10);
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return v;
}

// Reads `key` as an unsigned number of type T and checks min <= value <= max.
template <typename T>
Result readInfoVal(const ptree& tree, const char* key, T& out, T min, T max) {
    // A missing key, non-decimal text and a value too large for T are all reported as "not exist".
    // For T = uint8_t, "300" fails here before the min/max check.
    const auto text = tree.get_optional<std::string>(key);
    const auto value = text ? parseDecimal(*text) : std::nullopt;
    if (!value || *value > std::numeric_limits<T>::max()) {
        SORREL_LOG("%s is not exist\n", key);
        return NotAvailable;
    }
    const auto v = static_cast<T>(*value);
    if (v < min || v > max) {
        if constexpr (sizeof(T) == 1) {
            SORREL_LOG("%s is over the range(%u-%u) : %d\n", key, unsigned{min}, unsigned{max}, int{v});
        } else {
            SORREL_LOG("%s is over the range(%u-%u) : %u\n", key, unsigned{min}, unsigned{max}, unsigned{v});
        }
        return NotAvailable;
    }
    out = v;
    return Success;
}

// By default the bounds span the whole type, so only missing or malformed values fail.
Result readInfoU8Val(const ptree& t, const char* key, std::uint8_t& out, std::uint8_t min = 0, std::uint8_t max = 0xFF) {
    return readInfoVal<std::uint8_t>(t, key, out, min, max);
}
Result readInfoU16Val(const ptree& t, const char* key, std::uint16_t& out, std::uint16_t min = 0,
                      std::uint16_t max = 0xFFFF) {
    return readInfoVal<std::uint16_t>(t, key, out, min, max);
}
Result readInfoU32Val(const ptree& t, const char* key, std::uint32_t& out, std::uint32_t min = 0,
                      std::uint32_t max = 0xFFFFFFFFu) {
    return readInfoVal<std::uint32_t>(t, key, out, min, max);
}

// A flag: an integer 0-255 of which only 1 means on.
Result readInfoFlag(const ptree& t, const char* key, bool& out) {
    // Any value other than 1, including 2, reads as off. On failure v stays 0, so out is false and
    // the failure is still returned.
    std::uint8_t v = 0;
    const Result r = readInfoU8Val(t, key, v);
    out = v == 1;
    return r;
}

// Any text is accepted, including an empty one. This function writes no log, and its callers must
// report the failure.
Result readInfoString(const ptree& t, const char* key, std::string& out) {
    const auto text = t.get_optional<std::string>(key);
    if (!text) {
        return NotAvailable;
    }
    out = *text;
    return Success;
}

// A node of exactly `count` unsigned 64-bit elements, each min-max.
Result readInfoU64Ary(const ptree& t, const char* key, std::size_t count, std::uint64_t* out, std::uint64_t min,
                      std::uint64_t max) {
    // Elements are taken in node order. An extra element is rejected before it is parsed. The
    // slots filled before a failure keep their values. For count 5 with 4 elements, the result is
    // "not enough (4/5)".
    const auto node = t.get_child_optional(key);
    if (!node) {
        SORREL_LOG("%s is not exist\n", key);
        return NotAvailable;
    }
    std::size_t n = 0;
    for (const auto& element : *node) {
        if (n >= count) {
            SORREL_LOG("%s is over array (%zu)\n", key, count);
            return NotAvailable;
        }
        const auto v = parseAutoBase(element.second.data());
        if (!v) {
            SORREL_LOG("Can't read %s\n", key);
            return NotAvailable;
        }
        if (*v < min || *v > max) {
            SORREL_LOG("%s is over the range(%llu-%llu) : %llu\n", key, static_cast<unsigned long long>(min),
                       static_cast<unsigned long long>(max), static_cast<unsigned long long>(*v));
            return NotAvailable;
        }
        out[n++] = *v;
    }
    if (n < count) {
        SORREL_LOG("%s is not enough (%zu/%zu)\n", key, n, count);
        return NotAvailable;
    }
    return Success;
}

Result readActiveStart(const ptree& element, ImageFormat& f) {
    const auto node = element.get_child_optional("active_start");
    if (!node) {
        SORREL_LOG("active_start is not exist\n");
        return NotAvailable;
    }
    // Both coordinates are parsed as signed so that negatives are caught. The bounds use f.width
    // and f.height, so the caller must read those first. A coordinate equal to the width or height
    // is accepted.
    std::int32_t xy[2] = {0, 0};
    std::size_t n = 0;
    for (const auto& item : *node) {
        if (n >= 2) {
            SORREL_LOG("Active area is over array\n");
            return NotAvailable;
        }
        const auto v = parseInt32(item.second.data());
        if (!v) {
            SORREL_LOG("Invalid string\n");
            return NotAvailable;
        }
        xy[n++] = *v;
    }
    if (n < 2) {
        SORREL_LOG("Active area is not enough (%zu/2)\n", n);
        return NotAvailable;
    }
    if (xy[0] < 0 || xy[0] > f.width) {
        SORREL_LOG("Active area - x[%d] is over width[%u]\n", xy[0], f.width);
        return NotAvailable;
    }
    if (xy[1] < 0 || xy[1] > f.height) {
        SORREL_LOG("Active area - y[%d] is over height[%u]\n", xy[1], f.height);
        return NotAvailable;
    }
    f.active_start = {static_cast<std::uint16_t>(xy[0]), static_cast<std::uint16_t>(xy[1])};
    return Success;
}

Result readImageElement(const ptree& element, ImageFormats& formats) {
    const auto kind = element.get_optional<std::string>("kind");
    // A "kind" node with children is rejected even if it carries text. get_child_optional cannot
    // be empty here because get_optional has just found the key.
    if (!kind || element.get_child_optional("kind")->size() != 0) {
        SORREL_LOG("kind is not found\n");
        return NotAvailable;
    }
    std::size_t slot = kImageKinds;
    // There is no break, so if several slot names matched, the last one would win.
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        if (*kind == recfmt::slotName(k)) {
            slot = k;
        }
    }
    if (slot == kImageKinds) {
        SORREL_LOG("Invalid image kind : %s\n", kind->c_str());
        return NotAvailable;
    }
    ImageFormat f;
    Result r = Success;
    // Width and height come first, because readActiveStart and the active_w and active_h bounds
    // depend on them. The chain stops at the first failure and r holds its result.
    if ((r = readInfoU16Val(element, "width", f.width)) != Success ||
        (r = readInfoU16Val(element, "height", f.height)) != Success || (r = readActiveStart(element, f)) != Success ||
        (r = readInfoU16Val(element, "active_w", f.active_w, 0, f.width)) != Success ||
        (r = readInfoU16Val(element, "active_h", f.active_h, 0, f.height)) != Success ||
        (r = readInfoU8Val(element, "bpp", f.bpp)) != Success) {
        return r;
    }
    // 65535 × 65535 still fits in 32 bits. The byte size is 64-bit because bpp × pixels can exceed
    // that.
    f.pixels = static_cast<std::uint32_t>(f.width) * f.height;
    f.size = static_cast<std::uint64_t>(f.bpp) * f.pixels;
    formats[slot] = f;  // a later element of the same kind overwrites
    return Success;
}

Result readInfoFormats(const ptree& t, ImageFormats& formats, ImgOutKind& kind) {
    // Cleared first, so kinds missing from the list keep default-constructed formats.
    formats = ImageFormats{};
    const auto images = t.get_child_optional("Mode.Images");
    if (!images) {
        SORREL_LOG("Mode.Images is not exist\n");
        return NotAvailable;
    }
    for (const auto& element : *images) {
        if (const Result r = readImageElement(element.second, formats); r != Success) {
            return r;
        }
    }
    for (std::size_t k = 0; k < kImageKinds; ++k) {
        const ImageFormat& f = formats[k];
        if (!recfmt::isPresent(f)) {
            continue;
        }
        // Only the formats present are checked: their samples must be 16-bit, and each plane must
        // be wide enough for its info line.
        if (f.bpp != recfmt::kSampleBytes) {
            SORREL_LOG("Image[%zu] bpp %u is not supported : samples are 16-bit\n", k, f.bpp);
            return NotAvailable;
        }
        if (f.width < recfmt::kMinPlaneWidth) {
            SORREL_LOG("Image[%zu] width %u is below %u : its info line cannot hold the frame information\n", k,
                       f.width, recfmt::kMinPlaneWidth);
            return NotAvailable;
        }
    }
    // Raw counts toward the kind only alongside both depth and IR, or alone. For example, depth
    // with raw gives DepthOnly, and IR with raw gives IrOnly.
    const bool depth = recfmt::isPresent(formats[Depth]);
    const bool ir = recfmt::isPresent(formats[Ir]);
    const bool raw = recfmt::isPresent(formats[RawG1]);
    if (depth && ir) {
        kind = raw ? DepthIrRaw : DepthIr;
    } else if (depth) {
        kind = DepthOnly;
    } else if (ir) {
        kind = IrOnly;
    } else if (raw) {
        kind = RawOnly;
    } else {
        // This is reached only when all three flags are false, so the zeros match them.
        SORREL_LOG("Unknown output kind : depth=%d ir=%d raw=%d\n", 0, 0, 0);
        return NotAvailable;
    }
    return Success;
}

Result readVersion(const ptree& t) {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint16_t revision = 0;
    // The version must match exactly. A missing or different version gives Unsupported rather than
    // NotAvailable, which lets the caller tell a newer recording from a damaged one.
    if (readInfoU8Val(t, "Version.major", major, recfmt::kVersionMajor, recfmt::kVersionMajor) != Success ||
        readInfoU8Val(t, "Version.minor", minor, recfmt::kVersionMinor, recfmt::kVersionMinor) != Success ||
        readInfoU16Val(t, "Version.revision", revision, recfmt::kVersionRevision, recfmt::kVersionRevision) !=
            Success) {
        return Unsupported;
    }
    return Success;
}

Result readDevice(const ptree& t, DeviceInfo& d) {
    // The `||` chain stops at the first failure with r holding its result, and the boolean is
    // discarded. Members read before a failure stay written.
    Result r = Success;
    (void)((r = readInfoU32Val(t, "Device.hw_kind", d.hw_kind)) != Success ||
           (r = readInfoU32Val(t, "Device.serial_no", d.serial_no)) != Success ||
           (r = readInfoU8Val(t, "Device.map_ver.major", d.map_ver.major)) != Success ||
           (r = readInfoU8Val(t, "Device.map_ver.minor", d.map_ver.minor)) != Success ||
           (r = readInfoU16Val(t, "Device.map_ver.revision", d.map_ver.revision)) != Success ||
           (r = readInfoU32Val(t, "Device.adjust_no", d.adjust_no)) != Success ||
           (r = readInfoU8Val(t, "Device.firm_ver.major", d.firm_ver.major)) != Success ||
           (r = readInfoU8Val(t, "Device.firm_ver.minor", d.firm_ver.minor)) != Success ||
           (r = readInfoU16Val(t, "Device.firm_ver.revision", d.firm_ver.revision)) != Success ||
           (r = readInfoU16Val(t, "Device.ld_wave", d.ld_wave)) != Success ||
           (r = readInfoU16Val(t, "Device.ld_enable", d.ld_enable)) != Success ||
           (r = readInfoU16Val(t, "Device.correct_calib", d.correct_calib)) != Success);
    return r;
}

Result readLens(const ptree& t, Record::RecInfoParam& p) {
    LensInfo& l = p.lens_info;
    Result r = Success;
    (void)((r = readInfoU16Val(t, "Lens.sens_w", l.sens_w, 1)) != Success ||
           (r = readInfoU16Val(t, "Lens.sens_h", l.sens_h, 1)) != Success ||
           (r = readInfoU32Val(t, "Lens.focal_len", l.focal_len)) != Success ||
           (r = readInfoU8Val(t, "Lens.thin_w", l.thin_w, 1)) != Success ||
           (r = readInfoU8Val(t, "Lens.thin_h", l.thin_h, 1)) != Success ||
           (r = readInfoU16Val(t, "Lens.crop_x", l.crop_x, 0, l.sens_w)) != Success ||
           (r = readInfoU16Val(t, "Lens.crop_y", l.crop_y, 0, l.sens_h)) != Success ||
           (r = readInfoU64Ary(t, "Lens.dist", l.dist.size(), l.dist.data(), 0, UINT64_MAX)) != Success ||
           (r = readInfoFlag(t, "Lens.cam_dist", p.cam_dist)) != Success ||
           (r = readInfoU16Val(t, "Lens.lens_calib", l.lens_calib)) != Success);
    // Replayed frames recorded already corrected are reported as corrected
    // by the camera, so that the lens stage does not correct them again.
    l.cam_dist = p.cam_dist;
    return r;
}

Result readMode(const ptree& t, RecDescription& out) {
    ModeInfo& m = out.info.mode;
    // The description has no log of its own, so a missing one fails without a message.
    Result r = readInfoU8Val(t, "Mode.id", m.id);
    if (r != Success) {
        return r;
    }
    if (readInfoString(t, "Mode.description", m.description) != Success) {
        return NotAvailable;
    }
    if ((r = readInfoFormats(t, out.info.formats, out.kind)) != Success) {
        return r;
    }
    const auto range = t.get_child_optional("Mode.range");
    if (!range) {
        SORREL_LOG("Mode.range is not exist\n");
        return NotAvailable;
    }
    (void)((r = readInfoU16Val(*range, "min", m.range.min)) != Success ||
           (r = readInfoU16Val(*range, "max", m.range.max, m.range.min)) != Success ||
           (r = readInfoU16Val(t, "Mode.fps", m.fps, 100, 12000)) != Success ||
           (r = readInfoU16Val(t, "Mode.range_calib", m.range_calib)) != Success);
    return r;
}

Result readTree(const ptree& t, RecDescription& out) {
    Record::RecInfoParam& p = out.info;
    // The version is checked before anything else, so a file from another format version fails
    // with Unsupported and not with a member error.
    Result r = readVersion(t);
    if (r != Success) {
        return r;
    }
    (void)((r = readInfoU32Val(t, "Record.rec_frames", p.rec_frames, 1)) != Success ||
           (r = readInfoU16Val(t, "Record.packing_frames", p.packing_frames, 1)) != Success ||
           (r = readDevice(t, p.dev_info)) != Success ||
           (r = readInfoFlag(t, "Smooth.cam_med_filt", p.cam_med_filt)) != Success ||
           (r = readInfoFlag(t, "Smooth.cam_bil_filt", p.cam_bil_filt)) != Success ||
           (r = readInfoFlag(t, "Smooth.cam_fly_p_filt", p.cam_fly_p_filt)) != Success ||
           (r = readLens(t, p)) != Success || (r = readInfoU16Val(t, "Fov.horz", p.fov.horz, 1)) != Success ||
           (r = readInfoU16Val(t, "Fov.vert", p.fov.vert, 1)) != Success || (r = readMode(t, out)) != Success);
    return r;
}
// Reads and parses the file; false when it cannot be read, is not JSON, or
// nests deeper than any real description: the parser descends once per
// level, and a crafted file would overflow the stack.
bool parseDescription(const std::string& file, ptree& tree) {
    // Binary mode reads the bytes unchanged.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // bad() separates a read error from the normal end of file. The depth limit is checked on the
    // raw text before any parsing.
    if (in.bad() || !common::jsonDepthWithin(text)) {
        return false;
    }
    // The text already checked is parsed, not the file read again, so both see the same bytes.
    std::istringstream stream(text);
    try {
        boost::property_tree::read_json(stream, tree);
    } catch (const boost::property_tree::json_parser_error&) {
        return false;
    }
    return true;
}

}  // namespace

Result readRecInfo(const std::filesystem::path& dir, RecDescription& out) {
    const std::string file = (dir / recfmt::kInfoFileName).string();
    try {
        ptree tree;
        // Any parse failure, whether unreadable, malformed or too deep, is reported as "not
        // exist".
        if (!parseDescription(file, tree)) {
            SORREL_LOG("%s is not exist\n", file.c_str());
            return NotAvailable;
        }
        // The result is parsed into a local and moved out only on success, so `out` is left
        // untouched when any member fails.
        RecDescription d;
        const Result r = readTree(tree, d);
        if (r == Success) {
            out = std::move(d);
        }
        return r;
    } catch (const std::exception& e) {
        // Nothing above is expected to throw but allocation; never let it escape.
        SORREL_LOG("%s could not be read : %s\n", file.c_str(), e.what());
        return NotAvailable;
    }
}

}  // namespace qor::PlayBack
