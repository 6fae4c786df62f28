// sorrel devices: lists the connected cameras with their USB path and
// firmware version.
#include "tool_context.h"

#include <sorrel/sorrel.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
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
    "the model, the USB path (bus-port as in /sys/bus/usb/devices; '-' when it\n"
    "cannot be told) and the firmware version, read by opening the camera. A\n"
    "camera that cannot be opened (for example because another program uses\n"
    "it) is still listed, with the reason. Says so when no camera is connected.\n"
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

bool nodeNumber(const std::string& name, unsigned& n) {
    if (name.size() <= 5 || name.compare(0, 5, "video") != 0 || name.size() > 11) {
        return false;
    }
    n = 0;
    for (std::size_t i = 5; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
        n = n * 10 + static_cast<unsigned>(name[i] - '0');
    }
    return true;
}

std::string chomp(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) {
        s.pop_back();
    }
    return s;
}

// USB paths of the listed cameras, by list position. The library lists
// cameras in video-node order, one per USB device; this walks the same
// nodes and takes the USB devices whose product string is a listed model.
// When that does not line up with the list (a device of the same name the
// library rejected, a camera plugged in meanwhile) every path is left empty
// rather than risk naming the wrong one.
std::vector<std::string> usbPaths(const ToolContext& ctx, const std::vector<ConnDevice>& list) {
    std::vector<std::string> none(list.size());
    if (ctx.sysfs == nullptr) {
        return none;
    }
    std::vector<std::string> names;
    if (!ctx.sysfs->listDir(ctx.videoClass, names)) {
        return none;
    }
    std::vector<unsigned> nodes;
    for (const auto& name : names) {
        unsigned n = 0;
        if (nodeNumber(name, n)) {
            nodes.push_back(n);
        }
    }
    std::sort(nodes.begin(), nodes.end());
    std::vector<std::pair<std::string, std::string>> found;  // USB device directory, product
    for (const unsigned node : nodes) {
        std::string intf;
        if (!ctx.sysfs->realPath(ctx.videoClass + "/video" + std::to_string(node) + "/device", intf)) {
            continue;
        }
        const std::string usbDevice = intf.substr(0, intf.find_last_of('/'));
        std::string product;
        if (!ctx.sysfs->readFile(usbDevice + "/product", product)) {
            continue;
        }
        product = chomp(product);
        const bool listed =
            std::any_of(list.begin(), list.end(), [&](const ConnDevice& d) { return d.name == product; });
        const bool seen =
            std::any_of(found.begin(), found.end(), [&](const auto& f) { return f.first == usbDevice; });
        if (listed && !seen) {
            found.emplace_back(usbDevice, product);
        }
    }
    if (found.size() != list.size()) {
        return none;
    }
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (found[i].second != list[i].name) {
            return none;
        }
        paths.push_back(found[i].first.substr(found[i].first.find_last_of('/') + 1));
    }
    return paths;
}

// Firmware version of camera `id`, or why it could not be read.
std::string firmwareOf(unsigned short id) {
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
    r = pl.getCamProperty(CMD_DEV_INFO, &info);
    pl.shutdownPl();
    if (r != Success) {
        return "- (cannot read: " + resultText(r) + ")";
    }
    return std::to_string(info.firm_ver.major) + "." + std::to_string(info.firm_ver.minor) + "." +
           std::to_string(info.firm_ver.revision);
}

}  // namespace

int listDevices(const std::vector<std::string>& args, ToolContext& ctx) {
    const Command& cmd = devicesCommand;
    std::string error;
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
    // The emulated camera has no USB path.
    std::optional<EmulatedCamera> emulated;
    if (parsed->has("--emulated-camera")) {
        emulated.emplace();
        ctx.sysfs = nullptr;
    }
    std::vector<ConnDevice> list;
    Result r = Failed;
    {
        PlFw pl(CameraType::Usb, nullptr, r);
        if (r == Success) {
            r = pl.getCamDeviceList(list);
        }
    }
    if (r == NotAvailable) {  // the library's answer when no camera qualifies
        std::fputs("No camera connected.\n", ctx.out);
        return kExitOk;
    }
    if (r != Success) {
        return failure(ctx, cmd, "the cameras could not be enumerated: " + resultText(r));
    }
    const std::vector<std::string> paths = usbPaths(ctx, list);
    std::fprintf(ctx.out, "%-4s%-16s%-10s%s\n", "ID", "MODEL", "USB PATH", "FIRMWARE");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string firmware = firmwareOf(list[i].id);
        std::fprintf(ctx.out, "%-4u%-16s%-10s%s\n", list[i].id, list[i].name.c_str(),
                     paths[i].empty() ? "-" : paths[i].c_str(), firmware.c_str());
    }
    return kExitOk;
}

}  // namespace qor::cli
