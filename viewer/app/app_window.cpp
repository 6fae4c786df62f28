// The main window: GLFW, the OpenGL context, Dear ImGui, the main loop and
// what the program does around it.
#include "app/viewer_app.h"

#include "app/font_file.h"
#include "app/image_windows.h"
#include "app/recording_dir.h"
#include "common/log.h"
#include "render/image_texture.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <thread>

namespace qor::viewer {

namespace {

void ignoreGlfwError(int, const char*) {}

// Without a display that paces buffer swaps (a virtual X server, a driver
// that ignores the swap interval) the loop would spin; it never runs more
// often than this, which a real display's refresh never reaches.
constexpr auto kMinIteration = std::chrono::microseconds(8000);

// The window system asked for the main window to be drawn again (it was
// uncovered): its last picture may be gone.
std::atomic<bool> exposed{false};

// The frame just drawn into the back buffer, `width` x `height` pixels.
RgbaPicture readWindowPicture(int width, int height) {
    RgbaPicture p;
    p.width = width;
    p.height = height;
    p.bottomUp = true;
    p.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.pixels.data());
    return p;
}

}  // namespace

void ViewerApp::takeShortcuts() {
    const ImGuiIO& io = ImGui::GetIO();
    const ShortcutPermissions allowed = shortcutPermissions(permissionsOf(state), io.WantTextInput);
    static constexpr struct {
        ShortcutKey key;
        int glfwKey;
        bool repeats;  // held down, it acts again (frame steps)
    } kKeys[] = {
        {ShortcutKey::Space, GLFW_KEY_SPACE, false}, {ShortcutKey::Left, GLFW_KEY_LEFT, true},
        {ShortcutKey::Right, GLFW_KEY_RIGHT, true},  {ShortcutKey::Home, GLFW_KEY_HOME, false},
        {ShortcutKey::End, GLFW_KEY_END, false},     {ShortcutKey::S, GLFW_KEY_S, false},
        {ShortcutKey::F12, GLFW_KEY_F12, false},
    };
    for (const auto& k : kKeys) {
        if (!ImGui::IsKeyPressed(k.glfwKey, k.repeats)) {
            continue;
        }
        if (const auto action = dispatchShortcut(KeyPress{k.key, io.KeyCtrl, io.KeyShift, io.KeyAlt}, allowed)) {
            performShortcut(*action);
        }
    }
}

bool ViewerApp::createWindow() {
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_MAXIMIZED, GLFW_FALSE);
    window.window = glfwCreateWindow(window.layout.mainWidth, window.layout.mainHeight, "HALDEN ToF Viewer", nullptr,
                                     nullptr);
    if (window.window == nullptr) {
        VIEWER_LOG("failed to CreateWindow\n");
        return false;
    }
    glfwSetInputMode(window.window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    glfwSetWindowRefreshCallback(window.window, [](GLFWwindow*) { exposed.store(true); });
    // Paths dropped onto the window are opened by the main loop.
    glfwSetWindowUserPointer(window.window, &window);
    glfwSetDropCallback(window.window, [](GLFWwindow* w, int count, const char** dropped) {
        auto* state = static_cast<WindowState*>(glfwGetWindowUserPointer(w));
        for (int i = 0; state != nullptr && i < count; ++i) {
            state->dropped.emplace_back(dropped[i]);
        }
    });
    glfwMakeContextCurrent(window.window);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    // Combo lists and tooltips cover the panels: opaque, so that what lies
    // under them does not show through their text.
    ImGui::GetStyle().Colors[ImGuiCol_PopupBg].w = 1.0f;
    ImGui_ImplGlfw_InitForOpenGL(window.window, true);
    ImGui_ImplOpenGL3_Init("#version 130");
    glGenTextures(static_cast<GLsizei>(window.textures.size()), window.textures.data());

    // The default font, with the Japanese glyphs of "ipag.ttf" when the
    // working directory holds a usable one.
    const std::string fontProblem = buildViewerFonts(*ImGui::GetIO().Fonts);
    if (!fontProblem.empty()) {
        VIEWER_LOG("%s is not used : %s\n", kJapaneseFontFile, fontProblem.c_str());
    }

    rawWindow = makeRawWindow(render.all(), window.window);
    updateLayout();
    return true;
}

void ViewerApp::applyWindowSize() {
    if (window.window == nullptr) {
        return;
    }
    ImGui::GetIO().FontGlobalScale = static_cast<float>(window.layout.scale);
    glfwSetWindowSize(window.window, window.layout.mainWidth, window.layout.mainHeight);
}

void ViewerApp::destroyWindow() {
    if (window.window == nullptr) {
        return;
    }
    glfwSetErrorCallback(nullptr);
    rawWindow.reset();
    view.pcdView.gpu.release();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glDeleteTextures(static_cast<GLsizei>(window.textures.size()), window.textures.data());
    window.textures = {};
    window.imageTextures = {};
    glfwDestroyWindow(window.window);
    window.window = nullptr;
    window.directoryBrowser.close();
    window.fileBrowser.close();
    window.running = false;
}

bool ViewerApp::mainLoopIteration() {
    const auto start = std::chrono::steady_clock::now();
    if (glfwWindowShouldClose(window.window)) {
        return false;
    }
    const bool woken = waitForEvents();
    // The pipeline's next event: a frame (the RAW window shows it at once),
    // the end of a recording, an error.
    if (updateCapture() && rawWindow) {
        rawWindow->refresh();
    }
    if (!window.dropped.empty()) {
        const std::vector<std::string> dropped = std::move(window.dropped);
        window.dropped.clear();
        openDroppedPaths(dropped);
    }

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    drawWindows();
    takeShortcuts();
    ImGui::Render();
    if (exposed.exchange(false)) {
        window.frameChange.invalidate();
    }
    if (window.frameChange.differs(*ImGui::GetDrawData(), textureUploadCount())) {
        int width = 0;
        int height = 0;
        glfwGetFramebufferSize(window.window, &width, &height);
        glViewport(0, 0, width, height);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (window.pictureRequested) {
            window.pictureRequested = false;
            savePictures(readWindowPicture(width, height));
        }
        glfwSwapBuffers(window.window);
        ++window.framesDrawn;
    }
    window.pacing.iterationDone(isStreaming(state.device()) || woken || mouseHeld(), std::chrono::steady_clock::now());

    const auto spent = std::chrono::steady_clock::now() - start;
    window.lastIterationWork = std::chrono::duration_cast<std::chrono::nanoseconds>(spent);
    if (spent < kMinIteration) {
        std::this_thread::sleep_for(kMinIteration - spent);
    }
    return true;
}

bool ViewerApp::waitForEvents() {
    if (!window.pacing.mayWait(std::chrono::steady_clock::now())) {
        glfwPollEvents();
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    glfwWaitEventsTimeout(std::chrono::duration<double>(IdlePacing::kWakePeriod).count());
    return std::chrono::steady_clock::now() - start < IdlePacing::kWakePeriod;
}

bool ViewerApp::mouseHeld() {
    const ImGuiIO& io = ImGui::GetIO();
    return std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), [](bool down) { return down; });
}

int ViewerApp::run(const std::filesystem::path& recording, const std::function<bool()>& stopRequested) {
    applyConfig();
    // The playback pipeline is created on a recording given on the command
    // line that can be one, so that opening it reads that recording; the
    // saved directory stays in the settings until it plays.
    const std::filesystem::path saved = paths.playback;
    if (!recording.empty() && recordingDirProblem(recording).empty()) {
        paths.playback = recording;
    }
    const bool ready = init_device();
    paths.playback = saved;
    if (!ready) {
        return kExitFailure;
    }
    glfwSetErrorCallback(ignoreGlfwError);
    if (glfwInit() == GLFW_TRUE) {
        window.running = createWindow();
    }
    if (!window.running) {
        // Nothing was shown, so nothing the user did is to be kept: the
        // settings are not written.
        reportNoWindow();
        glfwTerminate();
        return kExitFailure;
    }
    if (!recording.empty()) {
        openCommandLineRecording(recording);
    }
    while (window.running && !stopRequested() && mainLoopIteration()) {
    }
    const bool interrupted = stopRequested();
    // Streaming stops while the RAW window's GL context still exists.
    if (state.open()) {
        closeDevice();
    }
    destroyWindow();
    glfwTerminate();
    // The notice of a failed save can no longer be seen: the log and the
    // exit status tell it.
    if (!interrupted && !saveConfig()) {
        return kExitFailure;
    }
    return 0;
}

void ViewerApp::reportNoWindow() {
    const char* reason = nullptr;
    if (glfwGetError(&reason) == GLFW_NO_ERROR || reason == nullptr) {
        reason = "no reason given";
    }
    const char* display = std::getenv("DISPLAY");
    VIEWER_LOG("cannot open a window on display %s: %s\n",
               display != nullptr && *display != '\0' ? display : "(DISPLAY is not set)", reason);
}

}  // namespace qor::viewer
