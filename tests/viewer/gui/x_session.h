// A virtual X server for one test, and what a user does on it: start a
// program, look at the screen, click, and close a window the way a window
// manager does (WM_DELETE_WINDOW).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qor::viewer::test {

// RGB pixels of the whole screen, row by row.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB

    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

class XSession {
public:
    // Starts Xvfb with a screen of width x height x 24 on a free display.
    XSession(int width, int height);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ok() const { return display != nullptr; }
    const std::string& name() const { return displayName; }

    Screenshot screenshot();
    // The top-level window titled `title`, or 0.
    unsigned long findWindow(const std::string& title);
    // Asks the window to close, as a window manager's close button does.
    bool closeWindow(unsigned long window);
    // Moves the pointer to (x, y) and clicks the left button (xdotool).
    bool click(int x, int y);
    // Types `text` into the window under the pointer (xdotool type).
    bool type(const std::string& text);
    // Presses and releases key `name` (an X key name: "Return", "BackSpace").
    bool key(const std::string& name);

private:
    pid_t server = -1;
    std::string displayName;
    void* display = nullptr;  // Display*
};

// A child process with its own working directory, environment additions
// and standard error going to a file.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
          const std::vector<std::string>& env, const std::filesystem::path& stderrFile);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool running();
    // Sends signal `sig` to the child.
    void signal(int sig);
    // Waits for the exit; the exit status, or -1 after the deadline (the
    // child is then killed) or on a signal.
    int wait(std::chrono::seconds deadline);

private:
    pid_t pid = -1;
    int status = -1;
};

// Polls `done` every 100 ms until it holds or `deadline` passes.
template <typename F>
bool waitFor(F done, std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        struct timespec ts{0, 100'000'000};
        nanosleep(&ts, nullptr);
    }
    return true;
}

}  // namespace qor::viewer::test
