#include "x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qor::viewer::test {

namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

std::vector<char*> cArgs(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (auto& a : args) {
        out.push_back(a.data());
    }
    out.push_back(nullptr);
    return out;
}

int runAndWait(std::vector<std::string> args, const std::string& displayName) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("DISPLAY", displayName.c_str(), 1);
        auto argv = cArgs(args);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

XSession::XSession(int width, int height) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return;
    }
    server = ::fork();
    if (server == 0) {
        ::close(fds[0]);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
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
    displayName = ":" + number;
    display = XOpenDisplay(displayName.c_str());
}

XSession::~XSession() {
    if (display != nullptr) {
        XCloseDisplay(dpy(display));
    }
    if (server > 0) {
        ::kill(server, SIGTERM);
        int status = 0;
        while (::waitpid(server, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

Screenshot XSession::screenshot() {
    Screenshot shot;
    Display* d = dpy(display);
    const Window root = DefaultRootWindow(d);
    XWindowAttributes attr;
    XGetWindowAttributes(d, root, &attr);
    XImage* image = XGetImage(d, root, 0, 0, static_cast<unsigned>(attr.width), static_cast<unsigned>(attr.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
        return shot;
    }
    shot.width = attr.width;
    shot.height = attr.height;
    shot.rgb.resize(static_cast<std::size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            shot.rgb[static_cast<std::size_t>(y) * shot.width + x] =
                static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return shot;
}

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

bool XSession::closeWindow(unsigned long window) {
    Display* d = dpy(display);
    XEvent ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(d, window, False, NoEventMask, &ev) != 0;
    XFlush(d);
    return sent;
}

namespace {

// Move first and let the program see the pointer settle before pressing:
// Dear ImGui acts on the item under a pointer it has already seen, and
// sees a press and its release only in different frames (a frame can take
// a few hundred milliseconds in a sanitizer build).
constexpr auto kFrameGap = std::chrono::milliseconds(400);

}  // namespace

bool XSession::click(int x, int y) {
    if (runAndWait({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}, displayName) != 0) {
        return false;
    }
    std::this_thread::sleep_for(kFrameGap);
    if (runAndWait({"xdotool", "mousedown", "1"}, displayName) != 0) {
        return false;
    }
    std::this_thread::sleep_for(kFrameGap);
    const bool released = runAndWait({"xdotool", "mouseup", "1"}, displayName) == 0;
    std::this_thread::sleep_for(kFrameGap);
    return released;
}

bool XSession::type(const std::string& text) {
    // Characters reach Dear ImGui through a queue: they may come quickly.
    const bool typed = runAndWait({"xdotool", "type", "--delay", "50", text}, displayName) == 0;
    std::this_thread::sleep_for(kFrameGap);
    return typed;
}

bool XSession::key(const std::string& name) {
    // A key is seen only while it is down at the start of a frame.
    if (runAndWait({"xdotool", "keydown", name}, displayName) != 0) {
        return false;
    }
    std::this_thread::sleep_for(kFrameGap);
    const bool released = runAndWait({"xdotool", "keyup", name}, displayName) == 0;
    std::this_thread::sleep_for(kFrameGap);
    return released;
}

Child::Child(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
             const std::vector<std::string>& env, const std::filesystem::path& stderrFile) {
    pid = ::fork();
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0) {
            ::_exit(126);
        }
        const int err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        for (const auto& e : env) {
            const auto eq = e.find('=');
            ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<std::string> args = argv;
        auto c = cArgs(args);
        ::execv(c[0], c.data());
        ::_exit(127);
    }
}

Child::~Child() {
    if (running()) {
        ::kill(pid, SIGKILL);
        wait(std::chrono::seconds(10));
    }
}

void Child::signal(int sig) {
    if (pid > 0) {
        ::kill(pid, sig);
    }
}

bool Child::running() {
    if (pid <= 0) {
        return false;
    }
    int s = 0;
    const pid_t r = ::waitpid(pid, &s, WNOHANG);
    if (r == pid) {
        status = s;
        pid = -1;
        return false;
    }
    return r == 0;
}

int Child::wait(std::chrono::seconds deadline) {
    if (!waitFor([this] { return !running(); }, deadline)) {
        ::kill(pid, SIGKILL);
        int s = 0;
        while (::waitpid(pid, &s, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qor::viewer::test

// Under LeakSanitizer: what the X libraries keep for the connection's
// lifetime (atoms, the display's caches) is theirs by design.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11.so\nleak:libxcb.so\nleak:libXau.so\nleak:libXdmcp.so\n";
}
