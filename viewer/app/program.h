// The program HALDEN_ToF_Viewer: its command line, its signal handling and
// the application's run, from main's arguments to the exit status.
#pragma once

namespace qor::viewer {

// 0 when the window was closed; 1 after SIGINT/SIGTERM, without a window or
// when the settings could not be saved; 2 for a wrong command line.
int runViewer(int argc, char** argv);

}  // namespace qor::viewer
