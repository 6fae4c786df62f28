// The commands of the sorrel tool, one line each. A command is a file of its
// own defining `extern const Command <id>Command`; adding one means adding
// its file and one line here.
SORREL_COMMAND(sample)
SORREL_COMMAND(info)
SORREL_COMMAND(play)
SORREL_COMMAND(devices)
SORREL_COMMAND(record)
SORREL_COMMAND(export)
