/*
 * Converts the viewer's item list to and from a text file with one tab-separated line per item,
 * and reads it back for tests through Widgets. Escaping keeps tabs and line feeds out of names and
 * values, so splitting on tabs always gives the same eight fields that were written. Widgets
 * caches the last parsed list. find and pathStartingWith search that cache, while value and usable
 * read the file again first.
 */
#include "widget_map.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qor::viewer::test {

namespace {

// Backslash is escaped too, so that unescaped can tell a literal backslash from an escape
// sequence.
void escaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
}

std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end of the text is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        // Any other escaped character stands for itself, so "\\\\" gives one backslash and "\\q"
        // gives "q".
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    }
    return out;
}

}  // namespace

std::string writeWidgetMap(const std::vector<ui::NamedItem>& items) {
    std::string out;
    for (const ui::NamedItem& item : items) {
        escaped(out, item.path);
        // The fields are path, x0, y0, x1, y1, enabled, visible and value, which makes eight
        // fields in all and is what readWidgetMap checks for.
        out += '\t' + std::to_string(item.x0) + '\t' + std::to_string(item.y0) + '\t' + std::to_string(item.x1) +
               '\t' + std::to_string(item.y1) + '\t' + (item.enabled ? "1" : "0") + '\t' +
               (item.visible ? "1" : "0") + '\t';
        escaped(out, item.value);
        out += '\n';
    }
    return out;
}

std::vector<ui::NamedItem> readWidgetMap(const std::string& text) {
    std::vector<ui::NamedItem> items;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
            fields.push_back(line.substr(start, tab - start));
        }
        fields.push_back(line.substr(start));
        // A line with any other number of fields, such as a half-written last line, is skipped
        // without an error.
        if (fields.size() != 8) {
            continue;
        }
        ui::NamedItem item;
        item.path = unescaped(fields[0]);
        // strtof gives 0 for text that is not a number.
        item.x0 = std::strtof(fields[1].c_str(), nullptr);
        item.y0 = std::strtof(fields[2].c_str(), nullptr);
        item.x1 = std::strtof(fields[3].c_str(), nullptr);
        item.y1 = std::strtof(fields[4].c_str(), nullptr);
        item.enabled = fields[5] == "1";
        item.visible = fields[6] == "1";
        item.value = unescaped(fields[7]);
        items.push_back(std::move(item));
    }
    return items;
}

// A missing file leaves the previous item list untouched.
bool Widgets::read() {
    std::ifstream in(file);
    if (!in) {
        return false;
    }
    std::stringstream s;
    s << in.rdbuf();
    // This replaces the list, which invalidates every pointer returned by an earlier find.
    items = readWidgetMap(s.str());
    return true;
}

const ui::NamedItem* Widgets::find(std::string_view path) const {
    for (const ui::NamedItem& item : items) {
        if (item.path == path) {
            return &item;
        }
    }
    return nullptr;
}

std::string Widgets::pathStartingWith(std::string_view prefix) const {
    for (const ui::NamedItem& item : items) {
        // rfind(prefix, 0) can only match at position 0, so this is a starts-with test. An empty
        // prefix matches the first item.
        if (item.path.rfind(prefix, 0) == 0) {
            return item.path;
        }
    }
    return {};
}

std::string Widgets::value(std::string_view path) {
    // The result of read is ignored; when the file is missing, the answer comes from the last list
    // that was read.
    read();
    const ui::NamedItem* item = find(path);
    return item != nullptr ? item->value : std::string();
}

bool Widgets::usable(std::string_view path) {
    read();
    const ui::NamedItem* item = find(path);
    return item != nullptr && item->enabled;
}

}  // namespace qor::viewer::test
