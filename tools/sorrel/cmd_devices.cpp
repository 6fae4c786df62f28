// sorrel devices: lists the connected cameras with their USB path, serial
// number and firmware version.
#include "tool_context.h"

#include <sorrel/sorrel.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace qor::cli {

namespace {
int runDevices(const std::vector<std::string>& args) {
    ToolContext ctx = processContext();
    return listDevices(args, ctx);
}
}  // namespace

extern const Command devicesCommand = {
    "devices", "list the connected cameras",
    "usage: sorrel devices [--emulated-camera]\n"
    "\n"
    "Lists the connected cameras: the id to pass to 'sorrel record --device',\n"
    "the model, the USB path (bus-port as in /sys/bus/usb/devices), the USB\n"
    "serial number ('-' when the camera reports none) and the firmware\n"
    "version, read by opening the camera. A camera that cannot be opened (for\n"
    "example because another program uses it) is still listed, with the\n"
    "reason. Says so when no camera is connected.\n"
    "\n"
    "options:\n"
    "  --emulated-camera  list the emulated camera of the library instead of\n"
    "                     the connected ones (development without a camera)\n"
    "  -h, --help         show this help\n"
    "\n"
    "Exit status 0 also when no camera is connected; 1 when the cameras could\n"
    "not be enumerated.\n",
    &runDevices};

namespace {

// Keeps the table columns aligned when the camera reports no USB path or serial number. The
// returned pointer is only valid while `text` lives, so use it within the same printf call.
const char* orDash(const std::string& text) { return text.empty() ? "-" : text.c_str(); }

// Firmware version of camera `id`, or why it could not be read.
std::string firmwareOf(unsigned short id) {
    // Each camera gets its own short-lived pipeline: it is enumerated, woken up by id, asked for
    // its device info and shut down. Any failure becomes part of the returned text instead of an
    // error, so one busy camera still leaves a row in the table.
    Result r = Failed;
    PlFw pl(CameraType::Usb, nullptr, r);
    std::vector<ConnDevice> list;
    if (r == Success) {
        r = pl.getCamDeviceList(list);  // the camera looks ids up in its last list
    }
    if (r == Success) {
        r = pl.wakeupPl(id, false, nullptr);
    }
    if (r != Success) {
        return "- (cannot open: " + resultText(r) + ")";
    }
    DeviceInfo info;
    // shutdownPl runs whether or not the info read succeeded, but only after wakeupPl has
    // succeeded.
    r = get<CMD_DEV_INFO>(pl, info);
    pl.shutdownPl();
    if (r != Success) {
        return "- (cannot read: " + resultText(r) + ")";
    }
    // Builds text such as "1.4.12" from the three version fields.
    return std::to_string(info.firm_ver.major) + "." + std::to_string(info.firm_ver.minor) + "." +
           std::to_string(info.firm_ver.revision);
}

}  // namespace

int listDevices(const std::vector<std::string>& args, ToolContext& ctx) {
    const Command& cmd = devicesCommand;
    std::string error;
    // Takes only the one flag; any other option, or one given a value, makes parseArgs fail and
    // becomes a usage error.
    const auto parsed = parseArgs(args, {{"--emulated-camera", false}}, error);
    if (!parsed) {
        return usageError(ctx, cmd, error);
    }
    if (parsed->help) {
        std::fputs(cmd.help, ctx.out);
        return kExitOk;
    }
    if (!parsed->positional.empty()) {
        return usageError(ctx, cmd, "takes no arguments");
    }
    // When the flag is given, the emulated camera object is created here and stays alive until the
    // function returns, so it exists through the enumeration and through every firmwareOf call.
    std::optional<EmulatedCamera> emulated;
    if (parsed->has("--emulated-camera")) {
        emulated.emplace();
    }
    std::vector<ConnDevice> list;
    Result r = Failed;
    {
        PlFw pl(CameraType::Usb, nullptr, r);
        if (r == Success) {
            r = pl.getCamDeviceList(list);
        }
    }
    // NotAvailable means no camera rather than a failure, so the exit status is 0, as the help
    // text promises.
    if (r == NotAvailable) {  // the library's answer when no camera qualifies
        std::fputs("No camera connected.\n", ctx.out);
        return kExitOk;
    }
    if (r != Success) {
        return failure(ctx, cmd, "the cameras could not be enumerated: " + resultText(r));
    }
    // Column widths are 4, 16, 10 and 13 characters. A longer value pushes the following columns
    // right instead of being cut off.
    std::fprintf(ctx.out, "%-4s%-16s%-10s%-13s %s\n", "ID", "MODEL", "USB PATH", "SERIAL", "FIRMWARE");
    for (const ConnDevice& device : list) {
        // Opens each camera in turn, so listing N cameras costs N opens after the single
        // enumeration.
        const std::string firmware = firmwareOf(device.id);
        std::fprintf(ctx.out, "%-4u%-16s%-10s%-13s %s\n", device.id, device.name.c_str(), orDash(device.usb_path),
                     orDash(device.serial), firmware.c_str());
    }
    return kExitOk;
}

}  // namespace qor::cli
