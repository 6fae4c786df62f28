// Checking and merging the optional Japanese font.
#include "app/font_file.h"

#include "persist/file_io.h"

#include <imgui.h>

#include <cstdint>
#include <cstring>
#include <map>

namespace qor::viewer {

namespace {

// Reads big-endian, as sfnt fields are stored; callers must already know at+2 bytes (at+4 for
// be32) lie inside d.
std::uint32_t be16(const std::string& d, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[at])) << 8 |
           static_cast<unsigned char>(d[at + 1]);
}

std::uint32_t be32(const std::string& d, std::size_t at) {
    return be16(d, at) << 16 | be16(d, at + 2);
}

std::string tagAt(const std::string& d, std::size_t at) {
    return d.substr(at, 4);
}

struct Table {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Why the font in `d` (a whole file) cannot be given to the font builder;
// empty when its directory and the tables the builder reads first hold up.
std::string fontProblem(const std::string& d) {
    constexpr std::size_t kHeader = 12;  // sfnt version, table count, search fields
    constexpr std::size_t kRecord = 16;  // tag, checksum, offset, length
    if (d.size() < kHeader) {
        return "too short for a font";
    }
    std::size_t base = 0;
    if (tagAt(d, 0) == "ttcf") {
        // A collection: the builder takes its first font.
        if (d.size() < 16 || be32(d, 8) == 0) {
            return "a font collection without fonts";
        }
        base = be32(d, 12);
        // base must leave room for a 12-byte header; d.size() - kHeader cannot wrap since the size
        // was checked first.
        if (base > d.size() - kHeader) {
            return "the collection's first font lies outside the file";
        }
    }
    // The five sfnt version tags the check accepts at the font's start.
    const std::string version = tagAt(d, base);
    if (version != std::string("\0\1\0\0", 4) && version != "true" && version != "OTTO" && version != "typ1" &&
        version != std::string("1\0\0\0", 4)) {
        return "not a TrueType or OpenType font";
    }
    const std::size_t count = be16(d, base + 4);
    // Written as a subtraction so a large count cannot overflow the sum; base <= size - 12 holds
    // here, also when base is 0.
    if (count * kRecord > d.size() - base - kHeader) {
        return "its table directory runs past the end of the file";
    }
    std::map<std::string, Table> tables;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = base + kHeader + i * kRecord;
        const Table t{be32(d, at + 8), be32(d, at + 12)};
        // Compared as length > size - offset so offset + length cannot overflow; a table ending
        // exactly at the file's end passes.
        if (t.offset > d.size() || t.length > d.size() - t.offset) {
            return "its table '" + tagAt(d, at) + "' lies outside the file";
        }
        // A repeated tag keeps its last record.
        tables[tagAt(d, at)] = t;
    }
    // The tables the builder reads without checking, with the sizes it reads.
    for (const auto& [tag, minimum] : {std::pair<const char*, std::size_t>{"cmap", 4}, {"head", 54}, {"hhea", 36},
                                       {"hmtx", 0}}) {
        const auto it = tables.find(tag);
        if (it == tables.end()) {
            return std::string("no '") + tag + "' table";
        }
        // Minimums are in bytes; hmtx, with 0, only has to be present.
        if (it->second.length < minimum) {
            return std::string("its '") + tag + "' table is too short";
        }
    }
    // Either TrueType outlines (glyf with loca) or CFF outlines will do.
    const bool outlines = (tables.count("glyf") != 0 && tables.count("loca") != 0) || tables.count("CFF ") != 0;
    if (!outlines) {
        return "no glyph outlines";
    }
    const Table cmap = tables["cmap"];
    // cmap holds at least 4 bytes here, so the count at offset 2 is readable; records are 8 bytes
    // after the 4-byte header, so 3 encodings need a cmap of at least 28 bytes.
    const std::size_t encodings = be16(d, cmap.offset + 2);
    if (4 + encodings * 8 > cmap.length) {
        return "its 'cmap' table is too short";
    }
    for (std::size_t i = 0; i < encodings; ++i) {
        // Each record's subtable offset sits 4 bytes into it and must point inside cmap.
        if (be32(d, cmap.offset + 4 + i * 8 + 4) >= cmap.length) {
            return "its 'cmap' table points outside itself";
        }
    }
    return {};
}

}  // namespace

FontFile readFontFile(const std::filesystem::path& file) {
    FontFile out;
    const FileRead read = readWholeFile(file, kMaxFontBytes, out.data);
    out.missing = read.missing;
    // A missing file is no problem: it leaves problem empty and missing true.
    out.problem = read.missing ? std::string() : read.problem;
    if (read.ok) {
        // Only a full read is checked; an empty file is named as such before fontProblem could
        // call it too short.
        out.problem = out.data.empty() ? "empty" : fontProblem(out.data);
    }
    if (!out.problem.empty()) {
        // Data is cleared on any problem, so data.empty() alone tells callers the font is
        // unusable.
        out.data.clear();
    }
    return out;
}

std::string buildViewerFonts(ImFontAtlas& atlas, const std::filesystem::path& file) {
    // The default font comes first so the merge has a font to add glyphs to.
    atlas.AddFontDefault();
    const FontFile font = readFontFile(file);
    std::string problem = font.problem;
    if (!font.data.empty()) {
        // The atlas frees the data with Dear ImGui's allocator.
        void* data = IM_ALLOC(font.data.size());
        std::memcpy(data, font.data.data(), font.data.size());
        ImFontConfig config;
        config.MergeMode = true;
        // MergeMode puts the Japanese glyphs into the default font already in the atlas instead of
        // making a second font.
        atlas.AddFontFromMemoryTTF(data, static_cast<int>(font.data.size()), 9.0f, &config,
                                   atlas.GetGlyphRangesJapanese());
        if (atlas.Build()) {
            return {};
        }
        problem = "the font builder could not use it";
        // The atlas is emptied and refilled with the default font alone, then built below.
        atlas.Clear();
        atlas.AddFontDefault();
    }
    // Reached when nothing was merged or the merged build failed; problem stays empty for a
    // missing file.
    atlas.Build();
    return problem;
}

}  // namespace qor::viewer
