// HALDEN_ToF_Viewer as the GUI tests run it: the program itself, which in
// addition writes the name, rectangle, state and value of every item of
// each frame into "widgets.txt" of its working directory (when they
// changed), so that the tests find its controls by name wherever the
// layout puts them. A test-only build: the program proper records nothing
// and reads no environment.
//
// It also takes drops from the tests: the lines of "drop.txt" in its
// working directory (written aside and renamed by the test) are handed to
// the main window's drop callback, as GLFW hands a drag and drop from the
// desktop, and the file is removed.
#include "widget_map.h"

#include "app/program.h"

#include <GLFW/glfw3.h>

#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The paths of "drop.txt", dropped onto the window whose context is
// current (the main window, during its frame).
void dropFromFile() {
    std::error_code ec;
    if (!std::filesystem::exists("drop.txt", ec)) {
        return;
    }
    std::vector<std::string> lines;
    {
        std::ifstream in("drop.txt");
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
    }
    std::filesystem::remove("drop.txt", ec);
    GLFWwindow* window = glfwGetCurrentContext();
    if (window == nullptr) {
        return;
    }
    // GLFW hands out the callback only by replacing it: put it back at once.
    const GLFWdropfun drop = glfwSetDropCallback(window, nullptr);
    glfwSetDropCallback(window, drop);
    if (drop == nullptr) {
        return;
    }
    std::vector<const char*> paths;
    for (const auto& l : lines) {
        paths.push_back(l.c_str());
    }
    drop(window, static_cast<int>(paths.size()), paths.data());
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qor::viewer;
    std::string shown;
    ui::ItemLog log;
    log.onFrameDone = [&shown](const std::vector<ui::NamedItem>& items) {
        dropFromFile();
        std::string text = test::writeWidgetMap(items);
        if (text == shown) {
            return;
        }
        // Written aside and renamed, so that a reader never sees half a frame.
        const std::string part = std::string(test::kWidgetMapFile) + ".part";
        {
            std::ofstream out(part, std::ios::trunc);
            out << text;
        }
        std::error_code ec;
        std::filesystem::rename(part, test::kWidgetMapFile, ec);
        shown = std::move(text);
    };
    ui::setItemLog(&log);
    const int status = runViewer(argc, argv);
    ui::setItemLog(nullptr);
    return status;
}
