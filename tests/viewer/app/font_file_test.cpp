// The optional Japanese font: files of every odd shape are left out with
// the reason, and the font atlas still builds; a real font is merged.
#include "app/font_file.h"

#include "../persist/temp_dir.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <functional>
#include <string>

namespace qor::viewer::test {
namespace {

namespace fs = std::filesystem;

// A TrueType font of Debian's fonts-dejavu-core.
const fs::path kRealFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct FontCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* problem;  // part of the reason; empty: the font is used (or missing)
    int fonts;            // font sources in the atlas: 1 the default alone, 2 merged
};

class FontFiles : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontFiles, OddFilesAreLeftOutAndTheAtlasStillBuilds) {
    ASSERT_TRUE(fs::exists(kRealFont)) << "install fonts-dejavu-core";
    TempDir dir;
    const fs::path file = dir / "ipag.ttf";
    GetParam().make(file);
    ImFontAtlas atlas;
    const std::string problem = buildViewerFonts(atlas, file);
    if (*GetParam().problem == '\0') {
        EXPECT_EQ(problem, "");
    } else {
        EXPECT_NE(problem.find(GetParam().problem), std::string::npos) << problem;
    }
    EXPECT_TRUE(atlas.IsBuilt());
    EXPECT_EQ(atlas.ConfigData.Size, GetParam().fonts);
    EXPECT_EQ(atlas.Fonts.Size, 1);
}

std::string prefixOfRealFont(std::size_t bytes) {
    return test::readText(kRealFont).substr(0, bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FontFiles,
    ::testing::Values(
        FontCase{"Missing", [](const fs::path&) {}, "", 1},
        FontCase{"RealFont", [](const fs::path& f) { fs::copy_file(kRealFont, f); }, "", 2},
        FontCase{"LinkToRealFont", [](const fs::path& f) { fs::create_symlink(kRealFont, f); }, "", 2},
        FontCase{"Empty", [](const fs::path& f) { writeText(f, ""); }, "empty", 1},
        FontCase{"NotAFont", [](const fs::path& f) { writeText(f, "just some text, not a font"); },
                 "not a TrueType or OpenType font", 1},
        FontCase{"Truncated", [](const fs::path& f) { writeText(f, prefixOfRealFont(4096)); },
                 "lies outside the file", 1},
        FontCase{"DirectoryTooShort", [](const fs::path& f) { writeText(f, prefixOfRealFont(20)); },
                 "its table directory runs past the end of the file", 1},
        FontCase{"SelfLinked", [](const fs::path& f) { fs::create_symlink(f.filename(), f); },
                 "Too many levels of symbolic links (errno 40)", 1},
        FontCase{"Directory", [](const fs::path& f) { fs::create_directory(f); }, "not a regular file", 1},
        FontCase{"TooLarge",
                 [](const fs::path& f) {
                     writeText(f, "");
                     fs::resize_file(f, kMaxFontBytes + 1);  // sparse: nothing is written
                 },
                 "larger than", 1}),
    [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qor::viewer::test
