// sorrel: command-line tool of the Sorrel SDK. Dispatches to one command.
#include "args.h"
#include "command.h"

#include <sorrel/version.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The usage lists every registered command in registry order, its name padded to 10 columns and
// followed by its summary.
void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: sorrel <command> [arguments]\n"
                 "\n"
                 "Tools of the Sorrel SDK for the USB time-of-flight depth camera.\n"
                 "\n"
                 "commands:\n");
    for (const auto* cmd : qor::cli::commands()) {
        std::fprintf(out, "  %-10s %s\n", cmd->name, cmd->summary);
    }
    std::fprintf(out,
                 "\n"
                 "'sorrel <command> --help' describes a command.\n"
                 "Exit status: 0 success, 1 the command failed, 2 wrong command line.\n");
}

}  // namespace

int main(int argc, char** argv) {
    // With no command, the usage goes to stderr and the exit status is 2; asking for help sends it
    // to stdout with status 0.
    if (argc < 2) {
        printUsage(stderr);
        return qor::cli::kExitUsage;
    }
    const std::string first = argv[1];
    // Help and version are matched before the command names, so no command can be reached as
    // "help".
    if (first == "--help" || first == "-h" || first == "help") {
        printUsage(stdout);
        return qor::cli::kExitOk;
    }
    if (first == "--version") {
        std::printf("sorrel %s\n", SORREL_VERSION_STRING);
        return qor::cli::kExitOk;
    }
    for (const auto* cmd : qor::cli::commands()) {
        if (first == cmd->name) {
            // The command gets only the words after its name, e.g. "sorrel record /tmp --seconds
            // 5" passes {"/tmp", "--seconds", "5"}.
            return cmd->run(std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    // An unknown name is a usage error, exit status 2.
    std::fprintf(stderr, "sorrel: unknown command '%s' (see 'sorrel --help')\n", argv[1]);
    return qor::cli::kExitUsage;
}
