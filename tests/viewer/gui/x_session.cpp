/*
 * Runs a private Xvfb server per XSession and works on it two ways. An Xlib connection takes
 * screenshots, lists top-level windows and sends close requests, while pointer and keyboard input
 * go through xdotool child processes run with DISPLAY set to the session. The constructor learns
 * the display number from Xvfb over a pipe before it connects, and the destructor closes the
 * connection before it terminates the server. Child forks a program into its own directory,
 * environment and stderr file. It records the exit status when running() reaps it, and wait()
 * relies on that record.
 */
#include "x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qor::viewer::test {

namespace {

// The header keeps the display as void* so that it does not need Xlib; this restores the type.
Display* dpy(void* d) { return static_cast<Display*>(d); }

// The pointers refer into `args`' strings, so `args` must outlive the result and must not change
// size. The null at the end is what exec expects.
std::vector<char*> cArgs(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (auto& a : args) {
        out.push_back(a.data());
    }
    out.push_back(nullptr);
    return out;
}

// Runs `args` on the display; its standard output goes to `output` when
// given. The exit status, or -1.
int runAndWait(std::vector<std::string> args, const std::string& displayName, std::string* output = nullptr) {
    // A pipe is made only when output is wanted; otherwise the child inherits the parent's
    // standard output.
    int fds[2] = {-1, -1};
    if (output != nullptr && ::pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = ::fork();
    // In the child, a failed exec ends with status 127.
    if (pid == 0) {
        if (output != nullptr) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
        }
        ::setenv("DISPLAY", displayName.c_str(), 1);
        auto argv = cArgs(args);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent closes its copy of the write end, so read sees end-of-file once the child exits.
    if (output != nullptr) {
        ::close(fds[1]);
        char buf[256];
        while (true) {
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            output->append(buf, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
    }
    int status = 0;
    // The wait is retried after a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal reports -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Move first and let the program see the pointer settle before pressing:
// Dear ImGui acts on the item under a pointer it has already seen, and
// sees a press and its release only in different frames (a frame can take
// a few hundred milliseconds in a sanitizer build).
constexpr auto kFrameGap = std::chrono::milliseconds(400);

}  // namespace

// Each failed step returns early and leaves display null, so ok() reports the failure.
XSession::XSession(int width, int height) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return;
    }
    server = ::fork();
    if (server == 0) {
        ::close(fds[0]);
        // Xvfb's own output is discarded, and only the -displayfd pipe reaches the parent.
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
        // For example 1612 x 600 gives "1612x600x24".
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    char c = 0;
    while (true) {
        // One byte at a time up to the line feed or end-of-file; "5\n" gives the number "5".
        const ssize_t n = ::read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n != 1 || c == '\n') {
            break;
        }
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        return;
    }
    // ":5" is both the Xlib display name and the DISPLAY value passed to xdotool.
    displayName = ":" + number;
    display = XOpenDisplay(displayName.c_str());
}

XSession::~XSession() {
    if (display != nullptr) {
        XCloseDisplay(dpy(display));
    }
    // server is positive only for a forked Xvfb. Waiting after SIGTERM reaps it, so no zombie is
    // left behind.
    if (server > 0) {
        ::kill(server, SIGTERM);
        int status = 0;
        while (::waitpid(server, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

bool Screenshot::savePpm(const std::filesystem::path& file) const {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    // Binary PPM header, followed by three bytes per pixel in row order.
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (const std::uint32_t p : rgb) {
        // The highest byte comes first, so 0x102030 is written as 0x10, 0x20, 0x30.
        const unsigned char bytes[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                        static_cast<unsigned char>(p)};
        std::fwrite(bytes, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

Screenshot XSession::screenshot() {
    XWindowAttributes attr;
    // A whole screenshot covers the root window's full size.
    XGetWindowAttributes(dpy(display), DefaultRootWindow(dpy(display)), &attr);
    return screenshot(0, 0, attr.width, attr.height);
}

Screenshot XSession::screenshot(int x0, int y0, int width, int height) {
    Screenshot shot;
    Display* d = dpy(display);
    XImage* image = XGetImage(d, DefaultRootWindow(d), x0, y0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // When the capture fails, the result is an empty shot with width and height 0.
    if (image == nullptr) {
        return shot;
    }
    shot.x0 = x0;
    shot.y0 = y0;
    shot.width = width;
    shot.height = height;
    shot.rgb.resize(static_cast<std::size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            // Stored row by row at y * width + x, which matches Screenshot::at after subtracting
            // x0 and y0.
            shot.rgb[static_cast<std::size_t>(y) * shot.width + x] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return shot;
}

// Only direct children of the root are searched, and the first one whose name equals `title` is
// taken.
unsigned long XSession::findWindow(const std::string& title) {
    Display* d = dpy(display);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) {
        return 0;
    }
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) != 0 && name != nullptr) {
            if (title == name) {
                found = children[i];
            }
            XFree(name);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// Sends the WM_PROTOCOLS / WM_DELETE_WINDOW client message a window manager would send. The result
// says only that the event was sent, not that the window closed.
bool XSession::closeWindow(unsigned long window) {
    Display* d = dpy(display);
    XEvent ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    // XFlush sends the event now instead of leaving it in Xlib's buffer.
    ev.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, window, False, NoEventMask, &ev) != 0;
    XFlush(d);
    return sent;
}

// The steps stop at the first failure, so a failed move never presses the button.
bool XSession::click(int x, int y) { return mouseMove(x, y) && mouseDown(1) && mouseUp(1); }

bool XSession::mouseMove(int x, int y) {
    const bool moved = xdotool({"mousemove", std::to_string(x), std::to_string(y)}).ok;
    // The pause happens even when xdotool fails.
    std::this_thread::sleep_for(kFrameGap);
    return moved;
}

bool XSession::mouseDown(int button) {
    const bool pressed = xdotool({"mousedown", std::to_string(button)}).ok;
    std::this_thread::sleep_for(kFrameGap);
    return pressed;
}

bool XSession::mouseUp(int button) {
    const bool released = xdotool({"mouseup", std::to_string(button)}).ok;
    std::this_thread::sleep_for(kFrameGap);
    return released;
}

bool XSession::type(const std::string& text) {
    // Characters reach Dear ImGui through a queue: they may come quickly.
    const bool typed = xdotool({"type", "--delay", "50", text}).ok;
    std::this_thread::sleep_for(kFrameGap);
    return typed;
}

bool XSession::key(const std::string& name) {
    // A key is seen only while it is down at the start of a frame.
    const bool pressed = xdotool({"keydown", name}).ok;
    std::this_thread::sleep_for(kFrameGap);
    const bool released = xdotool({"keyup", name}).ok;
    std::this_thread::sleep_for(kFrameGap);
    return pressed && released;
}

bool XSession::clickButton(int button) {
    // A wheel notch is a press and release of its button; GLFW reports it
    // as one scroll step at the press.
    return mouseDown(button) && mouseUp(button);
}

// ok means xdotool exited with status 0; its standard output is collected in text.
XSession::Output XSession::xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    Output out;
    out.ok = runAndWait(argv, displayName, &out.text) == 0;
    return out;
}

XSession::Geometry XSession::windowGeometry(const std::string& title) {
    // "Window 4194306\n  Position: 0,0 (screen: 0)\n  Geometry: 640x480\n"
    Geometry g;
    // Anchoring the pattern means a window matches only when its whole name equals `title`.
    const Output out = xdotool({"search", "--name", "^" + title + "$", "getwindowgeometry"});
    const auto position = out.text.find("Position: ");
    const auto size = out.text.find("Geometry: ");
    if (!out.ok || position == std::string::npos || size == std::string::npos) {
        return g;
    }
    // found is true only when both markers parse to two numbers; the example above gives x 0, y 0,
    // width 640 and height 480.
    g.found = std::sscanf(out.text.c_str() + position, "Position: %d,%d", &g.x, &g.y) == 2 &&
              std::sscanf(out.text.c_str() + size, "Geometry: %dx%d", &g.width, &g.height) == 2;
    return g;
}

bool XSession::windowVisible(const std::string& title) {
    // The answer depends only on xdotool search's exit status, which is non-zero when nothing
    // matches.
    return xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).ok;
}

Child::Child(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
             const std::vector<std::string>& env, const std::filesystem::path& stderrFile) {
    pid = ::fork();
    if (pid == 0) {
        // A failed chdir ends the child with status 126, and a failed exec ends it with 127.
        if (::chdir(cwd.c_str()) != 0) {
            ::_exit(126);
        }
        const int err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        // Changes apply in order, so a later entry for the same name wins.
        for (const auto& e : env) {
            const auto eq = e.find('=');
            if (eq == std::string::npos) {
                ::unsetenv(e.c_str());
            } else {
                ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
            }
        }
        // The copy gives cArgs mutable strings that live until exec.
        std::vector<std::string> args = argv;
        auto c = cArgs(args);
        ::execv(c[0], c.data());
        ::_exit(127);
    }
}

Child::~Child() {
    // A child that is still running is killed and reaped, so destroying a Child never leaves a
    // live process.
    if (running()) {
        ::kill(pid, SIGKILL);
        wait(std::chrono::seconds(10));
    }
}

void Child::signal(int sig) {
    // Once the child has been reaped, pid is -1 and no signal is sent.
    if (pid > 0) {
        ::kill(pid, sig);
    }
}

bool Child::running() {
    if (pid <= 0) {
        return false;
    }
    int s = 0;
    // WNOHANG lets this poll without blocking.
    const pid_t r = ::waitpid(pid, &s, WNOHANG);
    if (r == pid) {
        // The status is saved and pid cleared, so later calls return false without calling waitpid
        // again.
        status = s;
        pid = -1;
        return false;
    }
    // 0 means the child is still alive; an error from waitpid also returns false.
    return r == 0;
}

int Child::wait(std::chrono::seconds deadline) {
    // On timeout the child is killed and reaped with a blocking wait, and the exit code is lost.
    if (!waitFor([this] { return !running(); }, deadline)) {
        ::kill(pid, SIGKILL);
        int s = 0;
        while (::waitpid(pid, &s, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return -1;
    }
    // Decodes the status saved by running(), so exit(3) gives 3 and death by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qor::viewer::test

// Under LeakSanitizer: what the X libraries keep for the connection's
// lifetime (atoms, the display's caches) is theirs by design.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer reads one "leak:" pattern per line and matches each against the module that
    // made the allocation.
    return "leak:libX11.so\nleak:libxcb.so\nleak:libXau.so\nleak:libXdmcp.so\n";
}
