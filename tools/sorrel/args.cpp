// Option parsing, number parsing and the one-line error reports of the tool.
#include "args.h"

#include <sorrel/types.h>

#include <charconv>
#include <cstdio>

namespace qor::cli {

// Scans the arguments left to right and stops with `error` set at the first problem. "--help" and
// "-h" are never looked up in `rules`. Any argument not starting with '-', a lone "-", and "--"
// are positional, and scanning goes on after "--". A value comes either after '=' or as the whole
// next argument, even one starting with '-'.
std::optional<ParsedArgs> parseArgs(const std::vector<std::string>& args, const std::vector<OptionRule>& rules,
                                    std::string& error) {
    ParsedArgs out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-' || arg == "--") {
            out.positional.push_back(arg);
            continue;
        }
        // The name is everything before the first '='. For example, "--fps=29.97" gives name
        // "--fps" and value "29.97".
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const OptionRule* rule = nullptr;
        // There is no break, so if `rules` lists a name twice the last rule wins.
        for (const auto& s : rules) {
            if (name == s.name) {
                rule = &s;
            }
        }
        if (rule == nullptr) {
            error = "unknown option '" + name + "'";
            return std::nullopt;
        }
        std::string value;
        if (rule->takesValue) {
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                error = "option '" + name + "' needs a value";
                return std::nullopt;
            }
        } else if (eq != std::string::npos) {
            error = "option '" + name + "' takes no value";
            return std::nullopt;
        }
        // An option without a value is stored with an empty string. When an option is repeated,
        // its last value is kept.
        out.options[name] = value;
    }
    return out;
}

// from_chars accepts neither a sign nor surrounding spaces, and it reports overflow as an error.
// ptr != end rejects trailing text such as "12a", and an empty text is rejected explicitly.
std::optional<std::uint64_t> parseUnsigned(const std::string& text, std::uint64_t max) {
    std::uint64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v, 10);
    if (text.empty() || ec != std::errc() || ptr != end || v > max) {
        return std::nullopt;
    }
    return v;
}

std::optional<std::int64_t> parseSigned(const std::string& text, std::int64_t min, std::int64_t max) {
    std::int64_t v = 0;
    // Skips a single leading '+', which from_chars does not accept. Comparing text.size() with
    // skip rejects both "" and a lone "+".
    const std::size_t skip = (!text.empty() && text[0] == '+') ? 1 : 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data() + skip, end, v, 10);
    if (text.size() == skip || ec != std::errc() || ptr != end || v < min || v > max) {
        return std::nullopt;
    }
    return v;
}

// Reads a decimal with up to two fraction digits, as hundredths. "29.97" gives 2997, "30.5" gives
// 3050 and "30" gives 3000; "30.", ".5" and "1.234" are rejected. The largest result is 100000099,
// which fits in 32 bits.
std::optional<std::uint32_t> parseHundredths(const std::string& text) {
    const std::size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (whole.empty() || frac.size() > 2 || (dot != std::string::npos && frac.empty())) {
        return std::nullopt;
    }
    frac.resize(2, '0');
    const auto w = parseUnsigned(whole, 1000000);
    const auto f = parseUnsigned(frac, 99);
    if (!w || !f) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*w * 100 + *f);
}

// Usage errors name the command and point to its help, unlike failure() below. Each returns its
// own exit code.
int usageError(const Command& cmd, const std::string& message) {
    std::fprintf(stderr, "sorrel %s: %s (see 'sorrel %s --help')\n", cmd.name, message.c_str(), cmd.name);
    return kExitUsage;
}

int failure(const Command& cmd, const std::string& message) {
    std::fprintf(stderr, "sorrel %s: %s\n", cmd.name, message.c_str());
    return kExitFailure;
}

int printHelp(const Command& cmd) {
    std::fputs(cmd.help, stdout);
    return kExitOk;
}

// The name of the result followed by its number in parentheses, for messages.
std::string resultText(int result) {
    return std::string(resultName(static_cast<Result>(result))) + " (" + std::to_string(result) + ")";
}

}  // namespace qor::cli
