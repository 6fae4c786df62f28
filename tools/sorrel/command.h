// One subcommand of the sorrel tool.
#pragma once

#include <string>
#include <vector>

namespace qor::cli {

struct Command {
    const char* name;     // as typed: "sorrel <name> ..."
    const char* summary;  // one line for the command list
    const char* help;     // full text for "sorrel <name> --help": usage, arguments, options
    // Runs with the arguments after the name; returns the exit status.
    int (*run)(const std::vector<std::string>& args);
};

// Every registered command, in the order of command_list.h.
const std::vector<const Command*>& commands();

}  // namespace qor::cli
