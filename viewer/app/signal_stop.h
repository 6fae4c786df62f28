// Termination signals of the viewer.
//
// A handler may only do what is async-signal-safe, so it does not tear the
// application down itself (that could deadlock on a lock the interrupted
// thread holds). SIGINT and SIGTERM report "Abort(signal:%d)" and ask the
// main loop to end; the program then shuts its pipelines down and exits
// with status 1. A fault (SIGSEGV, SIGFPE, SIGILL, SIGABRT), or a second
// request while shutting down, reports and ends the process at once with
// status 1: after a fault the state cannot be trusted for a clean shutdown.
#pragma once

namespace qor::viewer {

// Installs the handler for SIGABRT, SIGFPE, SIGILL, SIGINT, SIGSEGV, SIGTERM.
void installKillHandler();
// A termination signal arrived (the number), or 0.
int stopSignal();

}  // namespace qor::viewer
