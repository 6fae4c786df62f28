// The optional font "ipag.ttf" of the working directory, which adds
// Japanese glyphs to Dear ImGui's default font. Dear ImGui's font builder
// trusts its input (an empty or foreign file stops the program on an
// assertion, a damaged table directory makes it read outside the data), so
// the file is read and its structure checked here first; a file that does
// not pass is left out and the default font alone is used.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

struct ImFontAtlas;

namespace qor::viewer {

inline constexpr const char* kJapaneseFontFile = "ipag.ttf";
// The largest font file taken (IPA Gothic is about 6 MB).
inline constexpr std::size_t kMaxFontBytes = std::size_t{64} << 20;

struct FontFile {
    std::string data;                 // the whole file; empty unless usable
    bool missing = false;             // there is no such file (the usual case)
    std::string problem;              // why a file that is there is not used
};

// Reads `file` (links followed) when it is a regular file of at most
// kMaxFontBytes holding a TrueType or OpenType font (or a collection, whose
// first font counts) whose table directory lies inside the file and names
// the tables the builder needs (cmap, head, hhea, hmtx, and glyf with loca
// or CFF). Never throws.
FontFile readFontFile(const std::filesystem::path& file);

// Adds Dear ImGui's default font to `atlas`, merges `file` into it at 9
// pixels with the Japanese glyph ranges, and builds the atlas. When the
// file is missing nothing is merged. When it is not usable, or the atlas
// does not build with it, the atlas is built from the default font alone.
// Returns why the file was not used (empty when it was, or is missing).
std::string buildViewerFonts(ImFontAtlas& atlas, const std::filesystem::path& file = kJapaneseFontFile);

}  // namespace qor::viewer
