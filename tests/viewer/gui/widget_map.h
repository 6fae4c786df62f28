// The items of the viewer's frames by name, as the test build of the viewer
// (named_viewer_main.cpp) writes them into "widgets.txt" of its working
// directory: one line per item, its name, rectangle, whether it is enabled
// and visible, and its value, tab-separated (tabs, line feeds and backslashes in a name
// or value escaped as \t, \n and \\).
#pragma once

#include "ui/item_names.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qor::viewer::test {

inline constexpr const char* kWidgetMapFile = "widgets.txt";

std::string writeWidgetMap(const std::vector<ui::NamedItem>& items);
std::vector<ui::NamedItem> readWidgetMap(const std::string& text);

// The items of the last frame the viewer in `cwd` published.
class Widgets {
public:
    explicit Widgets(std::filesystem::path cwd) : file(std::move(cwd) / kWidgetMapFile) {}
    // Reads the file again; false while there is none.
    bool read();
    // The item named `path` as last read; null when the frame did not draw it.
    const ui::NamedItem* find(std::string_view path) const;
    // The name of the first item whose name starts with `prefix` ("" for none).
    std::string pathStartingWith(std::string_view prefix) const;
    // Read now: the item's value ("" when it is not drawn), whether it is
    // drawn and enabled.
    std::string value(std::string_view path);
    bool usable(std::string_view path);

private:
    std::filesystem::path file;
    std::vector<ui::NamedItem> items;
};

}  // namespace qor::viewer::test
