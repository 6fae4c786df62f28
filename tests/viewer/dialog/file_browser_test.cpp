// FileBrowser: listing, navigation and the choice, without a window.
#include "dialog/file_browser.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qor::viewer {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeText;

// Each entry is flattened to its name, with "/" added for directories, so that a single vector
// comparison checks both order and kind.
std::vector<std::string> names(const FileBrowser& b) {
    std::vector<std::string> out;
    for (const BrowserEntry& e : b.entries()) {
        out.push_back(e.name + (e.directory ? "/" : ""));
    }
    return out;
}

// Linear search by exact name. On a miss it records a non-fatal failure and returns size(), an
// index past the end that callers simply pass on.
std::size_t indexOf(const FileBrowser& b, const std::string& name) {
    for (std::size_t i = 0; i < b.entries().size(); ++i) {
        if (b.entries()[i].name == name) {
            return i;
        }
    }
    ADD_FAILURE() << name << " is not listed";
    return b.entries().size();
}

// A tree with directories and files in mixed case, a hidden entry, a link
// to a directory, a broken link and a UTF-8 name.
class BrowserTree : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "beta" / "inner");
        fs::create_directory(dir / "Alpha");
        fs::create_directory(dir / ".cache");
        fs::create_directory(dir / "\xE6\x97\xA5\xE6\x9C\xAC");  // "日本"
        writeText(dir / "zeta.raw", "z");
        writeText(dir / "Apple.csv", "a");
        writeText(dir / "apple.ply", "a");
        writeText(dir / ".hidden", "h");
        // A link to a directory is expected in the listing as a directory.
        fs::create_directory_symlink(dir / "beta" / "inner", dir / "link");
        // A link whose target does not exist is expected in the listing as a file ("dangling"
        // without "/").
        fs::create_symlink(dir / "gone", dir / "dangling");
    }
    TempDir dir;
};

TEST_F(BrowserTree, ListsDirectoriesFirstThenFilesByNameIgnoringCase) {
    FileBrowser files(BrowserKind::File);
    files.setCurrentDirectory(dir.path());
    // Directories come first, then files, each group sorted ignoring case (Alpha before beta), and
    // the UTF-8 name sorts after the ASCII ones; entries starting with "." are left out by
    // default.
    EXPECT_EQ(names(files), (std::vector<std::string>{"Alpha/", "beta/", "link/", "\xE6\x97\xA5\xE6\x9C\xAC/",
                                                       "Apple.csv", "apple.ply", "dangling", "zeta.raw"}));
    EXPECT_TRUE(files.error().empty());

    // A directory browser lists directories only, so every file and the dangling link drop out.
    FileBrowser dirs(BrowserKind::Directory);
    dirs.setCurrentDirectory(dir.path());
    EXPECT_EQ(names(dirs), (std::vector<std::string>{"Alpha/", "beta/", "link/", "\xE6\x97\xA5\xE6\x9C\xAC/"}));
    // Turning hidden entries on lists again: ".cache" comes first, while ".hidden" stays out
    // because it is a file.
    dirs.setShowHidden(true);
    EXPECT_EQ(names(dirs),
              (std::vector<std::string>{".cache/", "Alpha/", "beta/", "link/", "\xE6\x97\xA5\xE6\x9C\xAC/"}));
}

TEST_F(BrowserTree, NavigatesIntoUpAndToTypedPaths) {
    FileBrowser b(BrowserKind::Directory);
    // ".", ".." and a trailing empty component are resolved, leaving exactly dir/beta.
    b.setCurrentDirectory(dir / "beta" / "." / ".." / "beta" / "");
    EXPECT_EQ(b.currentDirectory(), dir / "beta");
    EXPECT_EQ(names(b), (std::vector<std::string>{"inner/"}));

    EXPECT_TRUE(b.goUp());
    EXPECT_EQ(b.currentDirectory(), dir.path());
    EXPECT_TRUE(b.enter(indexOf(b, "\xE6\x97\xA5\xE6\x9C\xAC")));
    EXPECT_EQ(b.currentDirectory(), dir / "\xE6\x97\xA5\xE6\x9C\xAC");

    EXPECT_TRUE(b.goTo("../beta/inner"));  // relative to the current directory
    EXPECT_EQ(b.currentDirectory(), dir / "beta" / "inner");
    EXPECT_TRUE(b.goTo(dir.path().string()));
    EXPECT_EQ(b.currentDirectory(), dir.path());

    // A file or a missing path is refused; the current directory stays as it was and the error
    // names the typed text.
    EXPECT_FALSE(b.goTo("zeta.raw"));
    EXPECT_FALSE(b.goTo("nowhere"));
    EXPECT_EQ(b.currentDirectory(), dir.path());
    EXPECT_NE(b.error().find("nowhere"), std::string::npos);
    // An index equal to size() is out of range, so enter refuses it.
    EXPECT_FALSE(b.enter(b.entries().size()));

    b.setCurrentDirectory("/");
    // The root has no parent, so goUp fails and the browser stays at "/".
    EXPECT_FALSE(b.goUp());
    EXPECT_EQ(b.currentDirectory(), fs::path("/"));
}

TEST_F(BrowserTree, StartsAtTheNearestExistingDirectory) {
    FileBrowser b(BrowserKind::Directory);
    // A path that does not exist falls back to its nearest existing ancestor.
    b.setCurrentDirectory(dir / "beta" / "missing" / "deeper");
    EXPECT_EQ(b.currentDirectory(), dir / "beta");
    // A file falls back to the directory that holds it.
    b.setCurrentDirectory(dir / "zeta.raw");
    EXPECT_EQ(b.currentDirectory(), dir.path());
    // An empty path gives the process's working directory.
    b.setCurrentDirectory("");
    EXPECT_EQ(b.currentDirectory(), fs::current_path());
}

TEST_F(BrowserTree, DirectoryBrowserChoosesTheHighlightedOrTheCurrentDirectory) {
    FileBrowser b(BrowserKind::Directory);
    b.setCurrentDirectory(dir.path());
    b.open();
    EXPECT_TRUE(b.isOpen());
    // A directory browser can confirm even with nothing highlighted.
    EXPECT_TRUE(b.canConfirm());
    b.highlight(indexOf(b, "beta"));
    b.confirm();
    EXPECT_FALSE(b.isOpen());
    ASSERT_TRUE(b.hasSelection());
    // The selection is relative to the current directory, so the full choice is the two joined.
    EXPECT_EQ(b.currentDirectory() / b.selected(), dir / "beta");
    b.clearSelection();
    EXPECT_FALSE(b.hasSelection());

    b.open();
    b.activate(indexOf(b, "beta"));  // double click enters
    EXPECT_EQ(b.currentDirectory(), dir / "beta");
    // Entering a directory clears the highlight.
    EXPECT_FALSE(b.highlighted());
    b.confirm();
    ASSERT_TRUE(b.hasSelection());
    // Confirming with nothing highlighted chooses the current directory itself, given as an empty
    // relative path.
    EXPECT_TRUE(b.selected().empty());
}

TEST_F(BrowserTree, FileBrowserChoosesOnlyFiles) {
    FileBrowser b(BrowserKind::File);
    b.setCurrentDirectory(dir.path());
    b.open();
    // A file browser cannot confirm until a file is highlighted.
    EXPECT_FALSE(b.canConfirm());
    b.highlight(indexOf(b, "Alpha"));  // a directory cannot be chosen
    // Highlighting a directory is refused, so confirm below chooses nothing and the browser stays
    // open.
    EXPECT_FALSE(b.highlighted());
    b.confirm();
    EXPECT_FALSE(b.hasSelection());
    EXPECT_TRUE(b.isOpen());

    b.activate(indexOf(b, "zeta.raw"));  // double click chooses
    ASSERT_TRUE(b.hasSelection());
    EXPECT_EQ(b.selected(), fs::path("zeta.raw"));
    EXPECT_FALSE(b.isOpen());

    // Opening again drops a choice nobody took; closing chooses nothing.
    b.open();
    EXPECT_FALSE(b.hasSelection());
    b.highlight(indexOf(b, "apple.ply"));
    b.close();
    EXPECT_FALSE(b.hasSelection());
}

TEST(BrowserErrors, DirectoryThatVanishedListsNothingAndSaysWhy) {
    TempDir dir;
    fs::create_directory(dir / "soon gone");
    FileBrowser b(BrowserKind::Directory);
    b.setCurrentDirectory(dir / "soon gone");
    // The directory is removed after it has been listed, so refresh meets a path that no longer
    // exists.
    fs::remove(dir / "soon gone");
    b.refresh();
    EXPECT_TRUE(b.entries().empty());
    EXPECT_NE(b.error().find("soon gone"), std::string::npos);
    // Going up clears the error; the temporary parent is now empty.
    EXPECT_TRUE(b.goUp());
    EXPECT_TRUE(b.error().empty());
    EXPECT_TRUE(b.entries().empty());  // the directory is gone from its parent too
}

TEST(BrowserErrors, UnreadableDirectoryListsNothingAndSaysWhy) {
    // Root ignores permission bits, so this case could not produce an error when run as root.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the superuser";
    }
    TempDir dir;
    fs::create_directory(dir / "locked");
    writeText(dir / "locked" / "f", "x");
    // With every permission removed the directory can be entered but not read.
    fs::permissions(dir / "locked", fs::perms::none);
    FileBrowser b(BrowserKind::File);
    b.setCurrentDirectory(dir.path());
    // Entering succeeds even though the directory cannot be read; the failure then shows as an
    // empty listing with an error.
    ASSERT_TRUE(b.enter(indexOf(b, "locked")));
    EXPECT_TRUE(b.entries().empty());
    EXPECT_FALSE(b.error().empty());
}

}  // namespace
}  // namespace qor::viewer
