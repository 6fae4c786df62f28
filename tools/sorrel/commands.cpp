// The command registry, built from command_list.h.
#include "command.h"

namespace qor::cli {

#define SORREL_COMMAND(id) extern const Command id##Command;
#include "command_list.h"
#undef SORREL_COMMAND

const std::vector<const Command*>& commands() {
#define SORREL_COMMAND(id) &id##Command,
    static const std::vector<const Command*> all = {
#include "command_list.h"
    };
#undef SORREL_COMMAND
    return all;
}

}  // namespace qor::cli
