/*
 * Records each widget drawn in a Dear ImGui frame into the installed ItemLog: a slash-separated
 * path built from a stack of scope names, its screen rectangle, its enabled and visible state, and
 * a value text. A file-level pointer holds the installed log, and every note function reaches it
 * through LogAccess::log. That call resets the log's per-frame state the first time it runs in a
 * new frame and, when the log has a receiver, registers a frame-end hook that hands the items on.
 * noteWindow sets the window's scopes (0 or 1 entries), noteSection truncates back to them and
 * pushes an open header, and enterScope/leaveScope nest tree nodes and combos above them. Items
 * must be noted right after their widget is drawn, because the rectangle and flags come from Dear
 * ImGui's last-item data.
 */
#include "ui/item_names.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace qor::viewer::ui {

namespace {

// The installed log; null makes every note function return at once. The frame-end hook also
// compares against it, so a log uninstalled before the frame ends is not handed on.
ItemLog* active = nullptr;

// Owner of the frame-end hook that hands a frame's items on ("NAME").
constexpr ImGuiID kHookOwner = 0x4E414D45;

}  // namespace

// Frame bookkeeping of the installed log.
struct LogAccess {
    // The log, emptied when Dear ImGui began another frame.
    static ItemLog* log() {
        if (active == nullptr) {
            return nullptr;
        }
        const int frame = ImGui::GetFrameCount();
        // The frame counter differs on the first note of each frame, and frame starts at -1, so
        // the first use always resets. Clearing here rather than at frame end keeps the last
        // frame's items readable through items() until the next frame notes something.
        if (frame != active->frame) {
            active->current.clear();
            active->scopes.clear();
            active->windowScopes = 0;
            active->frame = frame;
            handOnAtFrameEnd(*active);
        }
        return active;
    }

    // With a receiver, the current context calls it at the end of each
    // frame (a hook added once per context).
    static void handOnAtFrameEnd(ItemLog& l) {
        // Without a receiver no hook is added; a receiver set later gets its hook at the next
        // frame change.
        if (!l.onFrameDone) {
            return;
        }
        ImGuiContext& g = *GImGui;
        // This runs on every frame change, but matching on owner and log address keeps it to one
        // hook per log in a context.
        for (const ImGuiContextHook& h : g.Hooks) {
            if (h.Owner == kHookOwner && h.UserData == &l) {
                return;
            }
        }
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_EndFramePost;
        hook.Owner = kHookOwner;
        hook.UserData = &l;
        // The log travels in UserData. It is dereferenced only while it is still the active one,
        // so a replaced or uninstalled log is skipped.
        hook.Callback = [](ImGuiContext*, ImGuiContextHook* h) {
            auto* log = static_cast<ItemLog*>(h->UserData);
            if (log == active && log->onFrameDone) {
                log->onFrameDone(log->current);
            }
        };
        ImGui::AddContextHook(&g, &hook);
    }

    // Example: scopes {"Control", "Capture"} and the name "Start" give "Control/Capture/Start";
    // with no scopes the path is just the name.
    static std::string path(const ItemLog& l, std::string_view name) {
        std::string p;
        for (const std::string& s : l.scopes) {
            p += s;
            p += '/';
        }
        p += name;
        return p;
    }

    static std::vector<std::string>& scopes(ItemLog& l) { return l.scopes; }
    static std::size_t& windowScopes(ItemLog& l) { return l.windowScopes; }
    static std::vector<NamedItem>& items(ItemLog& l) { return l.current; }
};

// This is a linear scan in drawing order, so when paths are duplicated the earliest item wins.
const NamedItem* ItemLog::find(std::string_view path) const {
    for (const NamedItem& item : current) {
        if (item.path == path) {
            return &item;
        }
    }
    return nullptr;
}

void setItemLog(ItemLog* log) { active = log; }

bool itemLogActive() { return active != nullptr; }

// Traces: "Start" has no "##" and is kept whole. "Hide###Hide Control Panel" keeps "Hide" before
// the first "##". "##Light Times" starts with it, so every leading '#' is stripped, giving "Light
// Times".
std::string displayName(std::string_view label) {
    const std::size_t hashes = label.find("##");
    if (hashes == std::string_view::npos) {
        return std::string(label);
    }
    if (hashes > 0) {
        return std::string(label.substr(0, hashes));
    }
    std::string_view id = label.substr(hashes);
    while (!id.empty() && id.front() == '#') {
        id.remove_prefix(1);
    }
    return std::string(id);
}

// A new window drops every scope left by the previous window, unbalanced ones included. It then
// records its own scope count as the floor that noteSection resets to and leaveScope never pops
// below.
void noteWindow(const char* scope) {
    ItemLog* l = LogAccess::log();
    if (l == nullptr) {
        return;
    }
    auto& scopes = LogAccess::scopes(*l);
    scopes.clear();
    if (scope != nullptr) {
        scopes.push_back(displayName(scope));
    }
    LogAccess::windowScopes(*l) = scopes.size();
}

void noteItem(const char* label, std::string_view value) {
    ItemLog* l = LogAccess::log();
    if (l == nullptr) {
        return;
    }
    // Dear ImGui's last-item data describes the widget drawn just before this call; the item is
    // disabled when it was drawn inside a BeginDisabled block.
    const ImGuiLastItemData& last = GImGui->LastItemData;
    NamedItem item;
    item.path = LogAccess::path(*l, displayName(label));
    item.x0 = last.Rect.Min.x;
    item.y0 = last.Rect.Min.y;
    item.x1 = last.Rect.Max.x;
    item.y1 = last.Rect.Max.y;
    item.enabled = (last.InFlags & ImGuiItemFlags_Disabled) == 0;
    item.visible = ImGui::IsItemVisible();
    item.value = value;
    LogAccess::items(*l).push_back(std::move(item));
}

void noteSection(const char* label, bool open) {
    ItemLog* l = LogAccess::log();
    if (l == nullptr) {
        return;
    }
    auto& scopes = LogAccess::scopes(*l);
    // Truncating to the window's scopes closes the previous header's scope, and any tree scopes
    // left open under it, before this header is named under the window.
    scopes.resize(LogAccess::windowScopes(*l));
    noteItem(label, open ? "open" : "closed");
    if (open) {
        scopes.push_back(displayName(label));
    }
}

void enterScope(const char* label) {
    if (ItemLog* l = LogAccess::log()) {
        LogAccess::scopes(*l).push_back(displayName(label));
    }
}

void leaveScope() {
    ItemLog* l = LogAccess::log();
    if (l == nullptr) {
        return;
    }
    auto& scopes = LogAccess::scopes(*l);
    // This guard keeps an unmatched leaveScope from removing the window's own scope.
    if (scopes.size() > LogAccess::windowScopes(*l)) {
        scopes.pop_back();
    }
}

}  // namespace qor::viewer::ui
