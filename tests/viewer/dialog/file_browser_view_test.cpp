// FileBrowser's window, driven frame by frame in a headless Dear ImGui
// context with a simulated mouse and keyboard.
#include "dialog/file_browser.h"

#include "temp_dir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <string>

namespace qor::viewer {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeText;

class HeadlessBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        // A Dear ImGui context with no platform or renderer backend; the test fills in the IO each
        // frame needs by hand.
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1312.0f, 600.0f);
        io.DeltaTime = 1.0f / 60.0f;
        // No ini file is read or written, so the window takes its place and size only from the
        // browser's settings.
        io.IniFilename = nullptr;
        // The legacy KeyMap/KeysDown API: ImGuiKey_A and ImGuiKey_Enter are mapped to key indices
        // that the test later presses through KeysDown.
        io.KeyMap[ImGuiKey_A] = 'A';
        io.KeyMap[ImGuiKey_Enter] = 13;
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        // Fetching the texture data builds the font atlas, which ImGui needs before NewFrame can
        // run.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);

        // Two directories and a file; a directory browser lists only rec/ and snap/.
        fs::create_directories(dir / "rec" / "Rec_1");
        fs::create_directory(dir / "snap");
        writeText(dir / "notes.txt", "n");
        // The text after "##" belongs to the ImGui ID and is hidden from the title bar, but window
        // lookup uses the full string.
        browser.setTitle("Directory browser##Default");
        browser.setWindowPos(306.0f, 75.0f);
        browser.setWindowSize(700.0f, 450.0f);
        browser.setCurrentDirectory(dir.path());
    }
    void TearDown() override { ImGui::DestroyContext(); }

    void frame() {
        // One complete frame: input changed since the previous frame takes effect only here.
        ImGui::NewFrame();
        browser.display();
        ImGui::Render();
    }

    // A click (press in one frame, release in the next) at p.
    void click(ImVec2 p) {
        ImGuiIO& io = ImGui::GetIO();
        // The pointer is moved in a frame of its own, so hover is settled before the button goes
        // down.
        io.MousePos = p;
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
    }

    // Returns null until the browser has submitted its window in some frame.
    ImGuiWindow* window() { return ImGui::FindWindowByName(browser.title().c_str()); }

    // Middle of listing row i, from the geometry of the listing's child window.
    ImVec2 row(std::size_t i) {
        ImGuiWindow* w = window();
        EXPECT_NE(w, nullptr);
        EXPECT_FALSE(w->DC.ChildWindows.empty());
        // The listing is expected to be the window's first child window.
        ImGuiWindow* list = w->DC.ChildWindows[0];
        const ImGuiStyle& s = ImGui::GetStyle();
        // One row is a font height plus the vertical item spacing; for example a 13 px font with 4
        // px spacing gives 17 px rows, putting the middle of row 2 at 8 + 34 + 6.5 below the
        // list's top with 8 px padding.
        const float step = ImGui::GetFontSize() + s.ItemSpacing.y;
        return ImVec2(list->Pos.x + 40.0f,
                      list->Pos.y + s.WindowPadding.y + step * static_cast<float>(i) + ImGui::GetFontSize() / 2);
    }

    // Clicks into the path field, selects its whole text and types `text`
    // over it (without Return).
    void typePath(const std::string& text) {
        ImGuiWindow* w = window();
        const ImGuiStyle& s = ImGui::GetStyle();
        // The path field fills the first line after the "Parent" button.
        const float titleBar = ImGui::GetFontSize() + s.FramePadding.y * 2;
        // Clicks 50 px in from the window's right edge, on the line just below the title bar, to
        // focus the path field.
        click(ImVec2(w->Pos.x + w->Size.x - 50.0f,
                     w->Pos.y + titleBar + s.WindowPadding.y + ImGui::GetFrameHeight() / 2));
        ImGuiIO& io = ImGui::GetIO();
        // Ctrl+A selects the field's whole text, so the characters typed next replace the old
        // path.
        io.KeyCtrl = true;
        io.KeysDown[io.KeyMap[ImGuiKey_A]] = true;
        frame();
        io.KeysDown[io.KeyMap[ImGuiKey_A]] = false;
        io.KeyCtrl = false;
        frame();
        // The characters are queued and consumed by the field in the next frame.
        io.AddInputCharactersUTF8(text.c_str());
        frame();
    }

    // Middle of the first button of the footer line ("Select" / "Open").
    ImVec2 footerButton() {
        ImGuiWindow* w = window();
        const ImGuiStyle& s = ImGui::GetStyle();
        // 10 px in from the left padding, vertically centred on the last line above the bottom
        // padding.
        return ImVec2(w->Pos.x + s.WindowPadding.x + 10.0f,
                      w->Pos.y + w->Size.y - s.WindowPadding.y - ImGui::GetFrameHeight() / 2);
    }

    TempDir dir;
    FileBrowser browser{BrowserKind::Directory};
};

TEST_F(HeadlessBrowser, DrawsNothingUntilOpenedThenAtItsPlaceAndSize) {
    frame();
    // A closed browser submits no window at all.
    EXPECT_EQ(window(), nullptr);
    browser.open();
    frame();
    ImGuiWindow* w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Active);
    EXPECT_EQ(w->Pos.x, 306.0f);
    EXPECT_EQ(w->Pos.y, 75.0f);
    EXPECT_EQ(w->Size.x, 700.0f);
    EXPECT_EQ(w->Size.y, 450.0f);
    // The browser's window is drawn as a modal.
    EXPECT_TRUE(w->Flags & ImGuiWindowFlags_Modal);
}

TEST_F(HeadlessBrowser, DoubleClickEntersAndSelectChoosesTheHighlightedDirectory) {
    browser.open();
    frame();
    ASSERT_EQ(browser.entries().size(), 2u);  // rec/, snap/
    // Double click on "rec" enters it.
    click(row(0));
    EXPECT_EQ(browser.highlighted(), 0u);
    click(row(0));
    ASSERT_EQ(browser.currentDirectory(), dir / "rec");
    // One more frame draws the listing of rec/ before row 0 is clicked again.
    frame();
    // Single click on "Rec_1", then "Select".
    click(row(0));
    EXPECT_EQ(browser.highlighted(), 0u);
    click(footerButton());
    EXPECT_TRUE(browser.hasSelection());
    EXPECT_EQ(browser.currentDirectory() / browser.selected(), dir / "rec" / "Rec_1");
    EXPECT_FALSE(browser.isOpen());
    frame();
    // The window is still known to ImGui but is no longer submitted, so it stops being active.
    EXPECT_FALSE(window()->Active);
}

TEST_F(HeadlessBrowser, TypedPathIsEnteredWithReturn) {
    browser.open();
    frame();
    typePath((dir / "snap").string());
    ImGuiIO& io = ImGui::GetIO();
    // Return is held for one frame and released in the next, so the field sees a single press.
    io.KeysDown[io.KeyMap[ImGuiKey_Enter]] = true;
    frame();
    io.KeysDown[io.KeyMap[ImGuiKey_Enter]] = false;
    frame();
    EXPECT_EQ(browser.currentDirectory(), dir / "snap");
}

TEST_F(HeadlessBrowser, TypedPathCountsWhenSelectIsPressedWithoutReturn) {
    struct Case {
        std::string typed;
        fs::path chosen;    // empty: nothing chosen, the browser stays open
        const char* error;  // what the browser says then
    };
    const Case cases[] = {
        {"snap", dir / "snap", ""},                            // relative to the listed folder
        {(dir / "rec" / "Rec_1").string(), dir / "rec" / "Rec_1", ""},
        {"notes.txt", {}, "Not a directory : notes.txt"},
        {"missing", {}, "Not a directory : missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Reset on every pass, because a successful case moves the current directory to the chosen
        // one.
        browser.setCurrentDirectory(dir.path());
        browser.open();
        frame();
        typePath(c.typed);
        click(footerButton());
        // A directory that was typed becomes the current directory, with an empty selection
        // standing for the current directory itself. Anything else leaves the browser open on the
        // same folder with "Not a directory : " followed by the typed text.
        if (c.chosen.empty()) {
            EXPECT_FALSE(browser.hasSelection());
            EXPECT_TRUE(browser.isOpen());
            EXPECT_EQ(browser.error(), c.error);
            EXPECT_EQ(browser.currentDirectory(), dir.path()) << "still listing the folder";
            // Closed, and one frame drawn, so that the next pass opens the browser fresh.
            browser.close();
            frame();
        } else {
            ASSERT_TRUE(browser.hasSelection());
            EXPECT_EQ(browser.selected(), fs::path()) << "the typed directory itself";
            EXPECT_EQ(browser.currentDirectory(), c.chosen);
            EXPECT_FALSE(browser.isOpen());
            browser.clearSelection();
        }
        frame();
    }
}

}  // namespace
}  // namespace qor::viewer
