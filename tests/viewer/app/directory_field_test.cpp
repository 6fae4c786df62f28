// The directory browser shared by the panels' directory fields: it starts
// at the field's directory, its choice goes to the field that opened it,
// once, and a path too long for a field is refused.
#include "app/directory_field.h"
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

class DirectoryField : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(temp / "records" / "today"); }

    TempDir temp;
    FileBrowser browser{BrowserKind::Directory};
    DirectoryOwner owner = DirectoryOwner::None;
};

TEST_F(DirectoryField, ChoiceGoesOnceToTheFieldThatOpenedTheBrowser) {
    openDirectoryBrowser(browser, owner, DirectoryOwner::Record, temp / "records");
    EXPECT_TRUE(browser.isOpen());
    EXPECT_EQ(browser.currentDirectory(), temp / "records");
    EXPECT_EQ(owner, DirectoryOwner::Record);
    EXPECT_EQ(takeDirectoryChoice(browser, owner, DirectoryOwner::Record), std::nullopt);  // nothing chosen yet

    highlightEntry(browser, "today");
    browser.confirm();
    EXPECT_EQ(takeDirectoryChoice(browser, owner, DirectoryOwner::Playback), std::nullopt);
    EXPECT_EQ(takeDirectoryChoice(browser, owner, DirectoryOwner::Record), temp / "records" / "today");
    EXPECT_EQ(owner, DirectoryOwner::None);
    EXPECT_FALSE(browser.hasSelection());
    EXPECT_EQ(takeDirectoryChoice(browser, owner, DirectoryOwner::Record), std::nullopt);

    // Without a highlighted entry the browser's directory itself is chosen.
    openDirectoryBrowser(browser, owner, DirectoryOwner::Playback, temp / "records" / "today");
    browser.confirm();
    EXPECT_EQ(takeDirectoryChoice(browser, owner, DirectoryOwner::Playback), temp / "records" / "today");
}

TEST_F(DirectoryField, PathLongerThanAFieldIsRefusedAndLogged) {
    // Three components of 200 bytes: beyond the field's 510 bytes.
    std::filesystem::path deep = temp.path();
    for (char c : {'a', 'b', 'c'}) {
        deep /= std::string(200, c);
    }
    std::filesystem::create_directories(deep);
    openDirectoryBrowser(browser, owner, DirectoryOwner::Record, deep);
    browser.confirm();
    qor::test::LogCapture log;
    EXPECT_EQ(takeDirectoryChoice(browser, owner, DirectoryOwner::Record), std::nullopt);
    EXPECT_NE(log.text().find("] File Path is over\n"), std::string::npos) << log.text();
    EXPECT_EQ(owner, DirectoryOwner::None);
    EXPECT_FALSE(browser.hasSelection());
}

}  // namespace
}  // namespace qor::viewer::test
