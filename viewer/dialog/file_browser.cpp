// The browser's logic: listing, navigation and the choice.
#include "dialog/file_browser.h"

#include "common/log.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace qor::viewer {

namespace fs = std::filesystem;

namespace {

// Absolute and without "." or ".." parts or a trailing separator.
fs::path normalised(const fs::path& dir) {
    std::error_code ec;
    fs::path p = fs::absolute(dir.empty() ? fs::path(".") : dir, ec);
    if (ec) {
        p = dir;
    }
    p = p.lexically_normal();
    if (!p.has_filename() && p != p.root_path()) {
        p = p.parent_path();
    }
    return p;
}

bool isDirectory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// A byte as unsigned, ASCII letters in lower case: UTF-8 sequences (bytes
// 0x80 and up) sort after ASCII names.
unsigned folded(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u;
}

int compareFolded(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (folded(a[i]) != folded(b[i])) {
            return folded(a[i]) < folded(b[i]) ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Directories first, then by name ignoring ASCII case, then byte order so
// that the order is total ("A" before "a").
bool listedBefore(const BrowserEntry& a, const BrowserEntry& b) {
    if (a.directory != b.directory) {
        return a.directory;
    }
    const int order = compareFolded(a.name, b.name);
    return order != 0 ? order < 0 : a.name < b.name;
}

}  // namespace

FileBrowser::FileBrowser(BrowserKind kind) : browserKind(kind) {
    changeTo(fs::path());
}

void FileBrowser::setTitle(const std::string& title) {
    windowTitle = title;
}

void FileBrowser::setWindowPos(float x, float y) {
    pos = {x, y};
}

void FileBrowser::setWindowSize(float width, float height) {
    size = {width, height};
}

void FileBrowser::setCurrentDirectory(const fs::path& dir) {
    fs::path p = normalised(dir);
    while (!isDirectory(p) && p != p.root_path() && p.has_parent_path()) {
        p = p.parent_path();
    }
    changeTo(isDirectory(p) ? p : fs::path());
}

void FileBrowser::open() {
    opened = true;
    popupRequested = true;
    clearSelection();
    refresh();
}

void FileBrowser::close() {
    opened = false;
    popupRequested = false;
}

void FileBrowser::clearSelection() {
    pending = false;
    choice.clear();
}

void FileBrowser::setShowHidden(bool show) {
    if (show != hidden) {
        hidden = show;
        refresh();
    }
}

void FileBrowser::refresh() {
    list.clear();
    mark.reset();
    problem.clear();
    std::error_code ec;
    fs::directory_iterator it(current, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        BrowserEntry e;
        e.name = it->path().filename().string();
        if (!hidden && e.name.starts_with('.')) {
            continue;
        }
        std::error_code typeError;
        e.directory = it->is_directory(typeError);  // follows links; a broken link is a file
        if (e.directory || browserKind == BrowserKind::File) {
            list.push_back(std::move(e));
        }
    }
    if (ec) {
        // An unreadable directory lists what could be read (usually
        // nothing) and says why; the user can still go elsewhere.
        problem = "Cannot read " + current.string() + " : " + ec.message();
        VIEWER_LOG("directory_iterator(%s) failed : %s\n", current.c_str(), ec.message().c_str());
    }
    std::sort(list.begin(), list.end(), listedBefore);
}

bool FileBrowser::goUp() {
    if (current == current.root_path() || !current.has_parent_path()) {
        return false;
    }
    changeTo(current.parent_path());
    return true;
}

bool FileBrowser::enter(std::size_t index) {
    if (index >= list.size() || !list[index].directory) {
        return false;
    }
    changeTo(current / list[index].name);
    return true;
}

bool FileBrowser::goTo(const std::string& typed) {
    const fs::path target = normalised(current / fs::path(typed));
    if (typed.empty() || !isDirectory(target)) {
        problem = "Not a directory : " + typed;
        showPath();
        return false;
    }
    changeTo(target);
    return true;
}

void FileBrowser::highlight(std::size_t index) {
    const bool wanted = browserKind == BrowserKind::Directory;
    if (index < list.size() && list[index].directory == wanted) {
        mark = index;
    } else {
        mark.reset();
    }
}

void FileBrowser::activate(std::size_t index) {
    if (index >= list.size()) {
        return;
    }
    if (list[index].directory) {
        enter(index);
    } else if (browserKind == BrowserKind::File) {
        highlight(index);
        confirm();
    }
}

bool FileBrowser::canConfirm() const {
    return browserKind == BrowserKind::Directory || mark.has_value();
}

void FileBrowser::confirm() {
    // A path typed into the path field but not entered with Return is what
    // the user means: it is entered first, and a path that is no directory
    // keeps the window open with the reason shown.
    if (std::string_view(pathField.data()) != current.string()) {
        if (!goTo(pathField.data())) {
            return;
        }
        if (browserKind == BrowserKind::File) {
            return;  // the user picks a file in the typed directory
        }
    }
    if (!canConfirm()) {
        return;
    }
    choice = mark ? fs::path(list[*mark].name) : fs::path();
    pending = true;
    close();
}

void FileBrowser::changeTo(const fs::path& dir) {
    current = normalised(dir);
    showPath();
    refresh();
}

void FileBrowser::showPath() {
    pathField.fill('\0');
    current.string().copy(pathField.data(), pathField.size() - 1);
}

}  // namespace qor::viewer
