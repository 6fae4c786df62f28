// HALDEN_ToF_Viewer as the GUI tests run it: the program itself, which in
// addition writes the name, rectangle, state and value of every item of
// each frame into "widgets.txt" of its working directory (when they
// changed), so that the tests find its controls by name wherever the
// layout puts them. A test-only build: the program proper records nothing
// and reads no environment.
#include "widget_map.h"

#include "app/program.h"

#include <fstream>
#include <system_error>

int main(int argc, char** argv) {
    using namespace qor::viewer;
    std::string shown;
    ui::ItemLog log;
    log.onFrameDone = [&shown](const std::vector<ui::NamedItem>& items) {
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
