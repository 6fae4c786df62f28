/*
 * Installs one handler for the termination and fault signals. The handler only writes a
 * fixed-format line to stderr with write(). It then either records the signal in pendingSignal,
 * which stopSignal returns to the polling main loop, or ends the process with _exit(1).
 */
#include "app/signal_stop.h"

#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <unistd.h>

namespace qor::viewer {

namespace {

volatile std::sig_atomic_t pendingSignal = 0;

// snprintf is not async-signal-safe: the line is built by hand.
void writeAbortLine(int sig) {
    char line[64];
    std::size_t n = 0;
    auto put = [&](const char* s) {
        // Text past the 64 bytes of the buffer is dropped rather than written out of bounds.
        while (*s != '\0' && n < sizeof(line)) {
            line[n++] = *s++;
        }
    };
    auto putNumber = [&](int value) {
        char digits[12];
        int k = 0;
        // Negative values print as 0. Digits are gathered least significant first and copied out
        // in reverse: 15 is stored as '5', '1' and written as "15".
        unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
        do {
            digits[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 && k < 11);
        while (k > 0 && n < sizeof(line)) {
            line[n++] = digits[--k];
        }
    };
    put("[ERR][killHandler:");
    putNumber(__LINE__);
    put("] Abort(signal:");
    putNumber(sig);
    put(")\n");
    ssize_t ignored = ::write(STDERR_FILENO, line, n);
    (void)ignored;
}

void killHandler(int sig) {
    writeAbortLine(sig);
    const bool fault = sig != SIGINT && sig != SIGTERM;
    if (fault || pendingSignal != 0) {
        ::_exit(1);
    }
    pendingSignal = sig;
}

}  // namespace

void installKillHandler() {
    for (int sig : {SIGABRT, SIGFPE, SIGILL, SIGINT, SIGSEGV, SIGTERM}) {
        std::signal(sig, killHandler);
    }
}

int stopSignal() { return pendingSignal; }

}  // namespace qor::viewer
