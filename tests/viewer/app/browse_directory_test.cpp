// The directory browser shared by the panels' directory fields: it starts
// at the field's directory, its choice goes to the field that opened it,
// once, and a path too long for a field is refused.
#include "app/browse_directory.h"
#include "log_capture.h"

#include "../persist/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qor::viewer::test {
namespace {

// Highlights the directory entry `name` of the browser's listing.
void highlightEntry(FileBrowser& browser, const std::string& name) {
    const auto& list = browser.entries();
    const auto it = std::find_if(list.begin(), list.end(), [&](const BrowserEntry& e) { return e.name == name; });
    ASSERT_NE(it, list.end()) << name;
    browser.highlight(static_cast<std::size_t>(it - list.begin()));
}

class BrowseDirectory : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(temp / "records" / "today"); }

    TempDir temp;
    FileBrowser browser{BrowserKind::Directory};
    BrowseOwner owner = BrowseOwner::None;
    std::string field;  // the owner's text
};

TEST_F(BrowseDirectory, ChoiceGoesOnceToTheFieldThatOpenedTheBrowser) {
    openDirectoryBrowser(browser, owner, BrowseOwner::Record, (temp / "records").string());
    EXPECT_TRUE(browser.isOpen());
    EXPECT_EQ(browser.currentDirectory(), temp / "records");
    EXPECT_EQ(owner, BrowseOwner::Record);
    EXPECT_EQ(takeBrowsedDirectory("panel", browser, owner, BrowseOwner::Record, field), std::nullopt);  // nothing chosen yet

    highlightEntry(browser, "today");
    browser.confirm();
    EXPECT_EQ(takeBrowsedDirectory("panel", browser, owner, BrowseOwner::Playback, field), std::nullopt);
    EXPECT_EQ(takeBrowsedDirectory("panel", browser, owner, BrowseOwner::Record, field), temp / "records" / "today");
    EXPECT_EQ(field, (temp / "records" / "today").string());
    EXPECT_EQ(owner, BrowseOwner::None);
    EXPECT_FALSE(browser.hasSelection());
    EXPECT_EQ(takeBrowsedDirectory("panel", browser, owner, BrowseOwner::Record, field), std::nullopt);

    // Without a highlighted entry the browser's directory itself is chosen.
    openDirectoryBrowser(browser, owner, BrowseOwner::Playback, (temp / "records" / "today").string());
    browser.confirm();
    EXPECT_EQ(takeBrowsedDirectory("panel", browser, owner, BrowseOwner::Playback, field), temp / "records" / "today");
}

TEST_F(BrowseDirectory, PathLongerThanAFieldIsRefusedAndLogged) {
    // Three components of 200 bytes: beyond the field's 510 bytes.
    std::filesystem::path deep = temp.path();
    for (char c : {'a', 'b', 'c'}) {
        deep /= std::string(200, c);
    }
    std::filesystem::create_directories(deep);
    openDirectoryBrowser(browser, owner, BrowseOwner::Record, deep.string());
    browser.confirm();
    qor::test::LogCapture log;
    field = "kept";
    EXPECT_EQ(takeBrowsedDirectory("panel", browser, owner, BrowseOwner::Record, field), std::nullopt);
    EXPECT_EQ(field, "kept");
    const std::string logged = log.text();
    EXPECT_NE(logged.find("[ERR][panel:"), std::string::npos) << logged;
    EXPECT_NE(logged.find("] File Path is over\n"), std::string::npos) << logged;
    EXPECT_EQ(owner, BrowseOwner::None);
    EXPECT_FALSE(browser.hasSelection());
}

}  // namespace
}  // namespace qor::viewer::test
