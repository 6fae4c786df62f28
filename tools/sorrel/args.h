// Argument parsing and error reporting shared by the commands.
#pragma once

#include "command.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qor::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the command could not do its work
inline constexpr int kExitUsage = 2;    // the command line is wrong

struct OptionRule {
    const char* name;  // with the dashes: "--frames"
    bool takesValue;
};

struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // name -> value ("" for flags)
    bool help = false;                           // --help or -h was given

    bool has(const std::string& name) const { return options.count(name) != 0; }
};

// Splits `args` into positional arguments and the options of `rules`
// ("--name value" or "--name=value"). On an unknown option or a missing
// value, `error` describes it and the result is empty.
std::optional<ParsedArgs> parseArgs(const std::vector<std::string>& args, const std::vector<OptionRule>& rules,
                                    std::string& error);

// Whole decimal text of an unsigned number no greater than `max`.
std::optional<std::uint64_t> parseUnsigned(const std::string& text, std::uint64_t max);
// Whole decimal text of a signed number in min..max.
std::optional<std::int64_t> parseSigned(const std::string& text, std::int64_t min, std::int64_t max);
// A decimal number such as "30" or "29.97" in hundredths (3000, 2997).
std::optional<std::uint32_t> parseHundredths(const std::string& text);

// Prints "sorrel <cmd>: <message>" and a hint to --help on standard error;
// returns kExitUsage.
int usageError(const Command& cmd, const std::string& message);
// Prints "sorrel <cmd>: <message>" on standard error; returns kExitFailure.
int failure(const Command& cmd, const std::string& message);
// Prints the command's help on standard output; returns kExitOk.
int printHelp(const Command& cmd);

// Name of a library result ("NotAvailable (7)").
std::string resultText(int result);

}  // namespace qor::cli
