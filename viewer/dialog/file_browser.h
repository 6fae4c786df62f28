// A directory or file chooser on Dear ImGui, as the viewer's "Directory"
// buttons use it: the owner sets the current directory and opens it; the
// user walks the file system (parent, into a directory, a typed path) and
// chooses; the owner polls for the choice, reads it and clears it.
//
// Logic (listing, navigation, selection) lives here and needs no window;
// display() draws it as a modal window with Dear ImGui (file_browser_view.cpp).
// Used from the viewer's main thread only. Paths and names are UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qor::viewer {

enum class BrowserKind {
    Directory,  // chooses a directory (the highlighted one, or the current one)
    File,       // chooses a file
};

struct BrowserEntry {
    std::string name;        // file name, UTF-8 as the file system holds it
    bool directory = false;  // a directory, or a link to one
};

class FileBrowser {
public:
    explicit FileBrowser(BrowserKind kind);

    BrowserKind kind() const { return browserKind; }

    // Window title and Dear ImGui identity ("Directory browser##Default"),
    // position of the top-left corner and size, in screen pixels. Set by
    // the owner at every layout change; they apply from the next display().
    void setTitle(const std::string& title);
    void setWindowPos(float x, float y);
    void setWindowSize(float width, float height);
    const std::string& title() const { return windowTitle; }
    std::array<float, 2> windowPos() const { return pos; }
    std::array<float, 2> windowSize() const { return size; }

    // Makes `dir` the current directory and lists it. An empty path stands
    // for the working directory; a path that is not a directory for its
    // nearest ancestor that is one. Relative paths are taken from the
    // working directory. Clears the highlighted entry.
    void setCurrentDirectory(const std::filesystem::path& dir);
    // Absolute, without "." or ".." parts.
    const std::filesystem::path& currentDirectory() const { return current; }

    // Shows the window at the next display(), listing the current directory
    // again; a choice still pending from before is dropped.
    void open();
    // Hides the window without a choice.
    void close();
    bool isOpen() const { return opened; }

    // The user's choice: pending from confirm() until clearSelection().
    bool hasSelection() const { return pending; }
    // Name of the chosen entry inside currentDirectory(); empty when a
    // directory browser chose the current directory itself.
    const std::filesystem::path& selected() const { return choice; }
    void clearSelection();

    // What the window shows and does; display() calls these, tests too.
    // Entries of the current directory: directories first, then (in a file
    // browser) files, each group by name ignoring ASCII case. Names starting
    // with '.' only while hidden entries are shown.
    const std::vector<BrowserEntry>& entries() const { return list; }
    // Why the listing is incomplete or the last navigation failed; empty
    // when all went well.
    const std::string& error() const { return problem; }
    void setShowHidden(bool show);
    bool showHidden() const { return hidden; }
    // Lists the current directory again.
    void refresh();
    // To the parent directory; false at the root.
    bool goUp();
    // Into the directory entry `index`; false for a file or a bad index.
    bool enter(std::size_t index);
    // To a typed path: absolute, or relative to the current directory.
    // False (with error() telling why) when it is not a directory.
    bool goTo(const std::string& typed);
    // Single click: marks the entry (a directory browser marks directories,
    // a file browser files); a bad index clears the mark.
    void highlight(std::size_t index);
    std::optional<std::size_t> highlighted() const { return mark; }
    // Double click: enters a directory, chooses a file (file browser).
    void activate(std::size_t index);
    // Whether confirm() would choose something: always in a directory
    // browser, with a highlighted file in a file browser.
    bool canConfirm() const;
    // Chooses the highlighted entry (or, in a directory browser, the current
    // directory) and closes the window. A path typed into the path field
    // and not entered is entered first (goTo): a directory browser then
    // chooses it, a file browser lists it; when it is no directory the
    // window stays open with error() telling why.
    void confirm();

    // Draws the window while it is open; call once per Dear ImGui frame.
    void display();

private:
    void changeTo(const std::filesystem::path& dir);
    // Puts the current directory into the path field.
    void showPath();

    BrowserKind browserKind;
    std::string windowTitle;
    std::array<float, 2> pos{0.0f, 0.0f};
    std::array<float, 2> size{700.0f, 450.0f};

    std::filesystem::path current;
    std::vector<BrowserEntry> list;
    std::string problem;
    bool hidden = false;
    std::optional<std::size_t> mark;

    bool opened = false;
    bool popupRequested = false;  // display() opens the modal on its next call
    bool pending = false;
    std::filesystem::path choice;

    // Text of the path field: the current directory unless the user edits it.
    std::array<char, 4096> pathField{};
};

}  // namespace qor::viewer
