// A virtual X server for one test, and what a user does on it: start a
// program, look at the screen, click, drag, turn the wheel, find windows
// and their geometry, and close a window the way a window manager does
// (WM_DELETE_WINDOW).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qor::viewer::test {

// RGB pixels of the whole screen, or of a part of it, row by row.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // 0xRRGGBB
    int x0 = 0;  // screen position of the first pixel (a part of the screen)
    int y0 = 0;

    // The pixel at screen position (x, y).
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y - y0) * width + (x - x0)]; }
    // Writes the picture as a binary PPM file (for a look at a failure).
    bool savePpm(const std::filesystem::path& file) const;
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
    // The width x height pixels from screen position (x0, y0): much quicker
    // than the whole of a large screen.
    Screenshot screenshot(int x0, int y0, int width, int height);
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
    // Single pointer actions (xdotool), each followed by a pause long enough
    // for the program to draw a frame that sees it. Buttons: 1 left,
    // 2 middle, 3 right, 4 wheel away from the user, 5 towards.
    bool mouseMove(int x, int y);
    bool mouseDown(int button);
    bool mouseUp(int button);
    bool clickButton(int button);

    // What `xdotool args...` printed, and whether it succeeded.
    struct Output {
        bool ok = false;
        std::string text;
    };
    Output xdotool(const std::vector<std::string>& args);

    // Geometry of the first window named `title` as xdotool reports it.
    struct Geometry {
        bool found = false;
        int x = 0;  // position on the screen
        int y = 0;
        int width = 0;
        int height = 0;
    };
    Geometry windowGeometry(const std::string& title);
    // Whether a window named `title` is mapped (shown).
    bool windowVisible(const std::string& title);

private:
    pid_t server = -1;
    std::string displayName;
    void* display = nullptr;  // Display*
};

// A child process with its own working directory, environment changes
// ("NAME=value" sets NAME, a bare "NAME" removes it) and standard error
// going to a file.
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
