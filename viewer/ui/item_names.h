// A test hook: every widget of a frame under a readable name, with its
// rectangle on the screen, so that tests find "Device Control/Control/Start
// Capture" wherever the layout puts it.
//
// The name of an item is the path of the scopes it is drawn in and its own
// label, as the user reads them: the window ("Other", "Status"; the
// "Control" window adds nothing, its sections start the path), the open
// section header, the open tree nodes, an open combo, then the label
// without its "##" identity part ("##Light Times" reads "Light Times",
// "Hide###Hide Control Panel" reads "Hide").
//
// The program records nothing: no log is installed, and each widget then
// costs one pointer test. The headless test harness installs one; so does
// the test build of the viewer, which publishes every frame's items.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::viewer::ui {

struct NamedItem {
    std::string path;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // screen rectangle, pixels
    bool enabled = true;                  // drawn enabled (not inside a disabled block)
    bool visible = true;                  // not clipped away (below its window's bottom, say)
    // What it shows where that is a value: a text, a check box or radio
    // button "on" / "off", a header or tree node "open" / "closed", a field's
    // or slider's text. Empty otherwise.
    std::string value;

    float centreX() const { return (x0 + x1) / 2; }
    float centreY() const { return (y0 + y1) / 2; }
};

class ItemLog {
public:
    // The items of the frame being drawn (the last frame once it ended), in
    // drawing order.
    const std::vector<NamedItem>& items() const { return current; }
    // The first item named `path`, or null.
    const NamedItem* find(std::string_view path) const;
    // Called with a frame's items when Dear ImGui ends the frame.
    std::function<void(const std::vector<NamedItem>&)> onFrameDone;

private:
    friend struct LogAccess;
    std::vector<NamedItem> current;
    std::vector<std::string> scopes;
    std::size_t windowScopes = 0;  // scopes of the window itself (0 or 1)
    int frame = -1;
};

// Installs `log` (null: recording off). The caller keeps it alive while
// installed.
void setItemLog(ItemLog* log);
bool itemLogActive();

// The readable part of a Dear ImGui label (see above).
std::string displayName(std::string_view label);

// What the widgets of widgets.h call; nothing happens without a log.
// A window began: its items are named under `scope` (null: no scope).
void noteWindow(const char* scope);
// The last item drawn, labelled `label`, showing `value`.
void noteItem(const char* label, std::string_view value = {});
// The section header just drawn (the last item), open or not: it is named
// under the window, and the items below an open one, up to the next
// header, under it.
void noteSection(const char* label, bool open);
// Items from here until leaveScope are under `label` (an open tree node, an
// open combo).
void enterScope(const char* label);
void leaveScope();

}  // namespace qor::viewer::ui
