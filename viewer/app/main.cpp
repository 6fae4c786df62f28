// HALDEN_ToF_Viewer: the desktop viewer of the time-of-flight camera.
#include "app/program.h"

int main(int argc, char** argv) { return qor::viewer::runViewer(argc, argv); }
