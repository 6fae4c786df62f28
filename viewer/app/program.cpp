#include "app/program.h"

#include "app/command_line.h"
#include "app/signal_stop.h"
#include "app/viewer_app.h"

#include <sorrel/emulated_camera.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace qor::viewer {

int runViewer(int argc, char** argv) {
    const CommandLine cl = parseCommandLine(argc, argv);
    if (cl.action == CommandLine::Action::Help) {
        std::fputs(usageText(argv[0]).c_str(), stdout);
        return 0;
    }
    if (cl.action == CommandLine::Action::Error) {
        std::fprintf(stderr, "%s: %s\n%s", argv[0], cl.error.c_str(), usageText(argv[0]).c_str());
        return 2;
    }
    installKillHandler();
    // Selected before the camera pipeline is created, kept until it is gone.
    std::optional<EmulatedCamera> emulated;
    if (cl.emulatedCamera) {
        emulated.emplace();
    }
    auto app = std::make_unique<ViewerApp>();
    const int status = app->run(cl.recording, [] { return stopSignal() != 0; });
    // Destroying the application shuts both pipelines down.
    app.reset();
    return stopSignal() != 0 ? 1 : status;
}

}  // namespace qor::viewer
