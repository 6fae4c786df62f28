/*
 * Finds the build's cameras through sysfs and drives their vendor extension unit through uvcvideo.
 * getDeviceList scans the video4linux nodes in node-number order and keeps the capture nodes of
 * matching USB devices. It fills indexMap, which maps a list index to a node and a USB directory.
 * openUsbDevice must come after it: it looks the index up, reads the descriptors for the unit id
 * and opens the node that control reads and writes then use. Driver failures go through
 * resultFromErrno, and closeDevice is the one place the node is closed.
 */
#include "camera/usb/linux/ctrl_linux.h"

#include "camera/usb/linux/uvc_descriptor.h"
#include "camera/usb/usb_identity.h"
#include "pipeline/log.h"

#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qor {

namespace {

// Node number of "videoN"; false for any other name.
bool nodeNumber(const std::string& name, unsigned int& n) {
    // Names of five characters or fewer, such as a bare "video", and names not starting with
    // "video" are rejected; "video12" gives 12.
    if (name.size() <= 5 || name.compare(0, 5, "video") != 0) {
        return false;
    }
    n = 0;
    for (std::size_t i = 5; i < name.size(); ++i) {
        // Any non-digit ends the parse with false, so "video1x" fails; a value already past 100000
        // stops before the next multiply, so n cannot wrap.
        if (name[i] < '0' || name[i] > '9' || n > 100000) {
            return false;
        }
        n = n * 10 + static_cast<unsigned int>(name[i] - '0');
    }
    return true;
}

// A sysfs attribute without its one trailing line feed.
std::string attribute(std::string text) {
    // Only one line feed is removed, so "abc\n\n" keeps one.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// Takes one to four hex digits, so the value always fits 16 bits: "0a1f" gives 0x0A1F, while ""
// and "12345" fail, as does any text strtoul stops parsing before its end.
bool hexId(const std::string& text, std::uint16_t& value) {
    if (text.empty() || text.size() > 4) {
        return false;
    }
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (end != text.c_str() + text.size()) {
        return false;
    }
    value = static_cast<std::uint16_t>(v);
    return true;
}

// A path without '/' gives an empty string.
std::string parentDir(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

const char* requestName(std::uint8_t request) {
    switch (request) {
    case UVC_SET_CUR: return "SET_CUR";
    case UVC_GET_CUR: return "GET_CUR";
    case UVC_GET_LEN: return "GET_LEN";
    default: return "?";
    }
}

}  // namespace

Result resultFromErrno(int err) {
    switch (err) {
    case ETIMEDOUT:
    case EBUSY:
    case EAGAIN:
        return Timeout;
    default:
        return Failed;
    }
}

CtrlLinux::CtrlLinux(SysApi& s, std::string sysfsRoot, std::string devRoot)
    : sys(s), sysfs(std::move(sysfsRoot)), dev(std::move(devRoot)) {}

CtrlLinux::~CtrlLinux() {
    closeDevice();
}

// Opens the node only for VIDIOC_QUERYCAP and closes it again; an unopenable node or a failed
// query counts as not a capture node.
bool CtrlLinux::isCaptureNode(unsigned int node) {
    const std::string path = dev + "/video" + std::to_string(node);
    const int f = sys.open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (f < 0) {
        return false;
    }
    v4l2_capability cap{};
    const bool ok = xioctl(sys, f, VIDIOC_QUERYCAP, &cap) == 0;
    sys.close(f);
    if (!ok) {
        return false;
    }
    // With V4L2_CAP_DEVICE_CAPS set, device_caps describes this node alone, while capabilities
    // covers the whole device. Reading device_caps is what drops a sibling node whose own
    // capabilities lack VIDEO_CAPTURE.
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

Result CtrlLinux::getDeviceList(std::vector<ConnDevice>& list) {
    list.clear();
    indexMap.clear();
    std::vector<std::string> names;
    // An unreadable sysfs directory counts as empty, so the call ends in NotAvailable.
    if (!sys.listDir(sysfs, names)) {
        names.clear();
    }
    std::vector<unsigned int> nodes;
    for (const auto& name : names) {
        unsigned int n = 0;
        if (nodeNumber(name, n)) {
            nodes.push_back(n);
        }
    }
    // A numeric sort puts video2 before video10, which a string sort would not, so ids follow node
    // numbers.
    std::sort(nodes.begin(), nodes.end());  // enumeration order: node number
    for (const unsigned int node : nodes) {
        const std::string entry = sysfs + "/video" + std::to_string(node);
        std::string intf;
        // The "device" link leads to the USB interface directory; its parent is the USB device,
        // which holds product, idVendor, idProduct, serial and descriptors.
        if (!sys.realPath(entry + "/device", intf)) {
            continue;
        }
        const std::string usbDevice = parentDir(intf);
        std::string product;
        if (!sys.readFile(usbDevice + "/product", product)) {
            continue;
        }
        product = attribute(product);
        const auto model = std::find(usb::kModelNames.begin(), usb::kModelNames.end(), product);
        if (model == usb::kModelNames.end()) {
            continue;
        }
        std::string vid;
        std::string pid;
        std::uint16_t vendor = 0;
        std::uint16_t productId = 0;
        if (!sys.readFile(usbDevice + "/idVendor", vid) || !sys.readFile(usbDevice + "/idProduct", pid) ||
            !hexId(attribute(vid), vendor) || !hexId(attribute(pid), productId)) {
            SORREL_LOG("Get video device pid_vid failed(video%u)\n", node);
            continue;
        }
        // isCaptureNode comes last because it opens the node, so nodes of other devices are never
        // opened.
        if (vendor != usb::kVendorId || productId != usb::kProductId || !isCaptureNode(node)) {
            continue;
        }
        ConnDevice device;
        // Ids are positions in this list, 0 for the first camera kept, so they refer only to this
        // scan.
        device.id = static_cast<unsigned short>(list.size());
        device.name = *model;
        // The USB device's directory is named after its bus-port path.
        device.usb_path = usbDevice.substr(usbDevice.find_last_of('/') + 1);
        // A missing serial attribute leaves serial unset but still lists the camera.
        if (std::string serial; sys.readFile(usbDevice + "/serial", serial)) {
            device.serial = attribute(serial);
        }
        indexMap[device.id] = Entry{node, usbDevice};
        list.push_back(std::move(device));
    }
    if (list.empty()) {
        SORREL_LOG("device is not found\n");
        return NotAvailable;
    }
    return Success;
}

// The node is opened by openUsbDevice, which has the list entry.
Result CtrlLinux::openDevice(unsigned short) {
    return Success;
}

Result CtrlLinux::openUnit(const Entry& entry) {
    uvc::Guid guid{};
    if (!uvc::parseGuid(usb::kXuGuid, guid)) {
        SORREL_LOG("invalid extension unit GUID setting\n");
        return Failed;
    }
    std::string blob;
    if (!sys.readFile(entry.usbDevice + "/descriptors", blob)) {
        SORREL_LOG("Failed to read USB descriptors of video%u\n", entry.node);
        return Failed;
    }
    uvc::ExtensionUnit unit;
    switch (uvc::findExtensionUnit(blob, guid, unit)) {
    case uvc::FindResult::Found:
        break;
    case uvc::FindResult::NotFound:
        SORREL_LOG("Extension unit not found on video%u\n", entry.node);
        return Failed;
    case uvc::FindResult::Malformed:
        SORREL_LOG("Malformed USB descriptors on video%u\n", entry.node);
        return Failed;
    }
    const std::string path = dev + "/video" + std::to_string(entry.node);
    // On failure fd keeps the negative value, so closeDevice still treats the device as closed.
    fd = sys.open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        SORREL_LOG("open(%s) failed: %s (errno %d)\n", path.c_str(), std::strerror(err), err);
        return resultFromErrno(err);
    }
    // unitId must be set before query, which addresses every request to it.
    unitId = unit.unitId;
    // Every selector must exist with the size the protocol uses.
    for (std::uint8_t sel = usb::kSelRequest8; sel <= usb::kSelResponse16; ++sel) {
        std::uint8_t len[2] = {};
        const Result r = query(sel, UVC_GET_LEN, sizeof(len), len);
        if (r != Success) {
            // Returning here leaves fd open; openUsbDevice closes it on any failure.
            return r;
        }
        // GET_LEN answers in two little-endian bytes: {0x2E, 0x00} gives 46.
        const unsigned got = len[0] | (len[1] << 8);
        // Selectors up to kSelResponse8 must have 8 bytes, those up to kSelResponse46 must have
        // 46, and the rest up to kSelResponse16 must have 16; any mismatch fails the open.
        const unsigned want = (sel <= usb::kSelResponse8) ? 8u : (sel <= usb::kSelResponse46 ? 46u : 16u);
        if (got != want) {
            SORREL_LOG("Extension unit control %u has %u bytes, expected %u\n", sel, got, want);
            return Failed;
        }
    }
    return Success;
}

Result CtrlLinux::openUsbDevice(unsigned short index, unsigned int& captureIndex) {
    // Indexes are the ones the latest getDeviceList handed out; an unknown index also closes any
    // open node.
    const auto it = indexMap.find(index);
    if (it == indexMap.end()) {
        SORREL_LOG("device is not found\n");
        closeDevice();
        return NotAvailable;
    }
    // Any earlier node is closed first, so one instance holds at most one node.
    closeDevice();
    const Result r = openUnit(it->second);
    if (r != Success) {
        SORREL_LOG("Initialize video device error\n");
        closeDevice();
        return r;
    }
    // The node number goes back to the caller so capture can open the same /dev/videoN.
    captureIndex = it->second.node;
    return Success;
}

Result CtrlLinux::closeDevice() {
    if (fd >= 0) {
        sys.close(fd);
        fd = -1;
    }
    return Success;
}

Result CtrlLinux::query(std::uint8_t selector, std::uint8_t request, std::uint16_t size, std::uint8_t* data) {
    if (fd < 0) {
        return Failed;
    }
    uvc_xu_control_query q{};
    q.unit = unitId;
    q.selector = selector;
    q.query = request;
    q.size = size;
    q.data = data;
    // The driver reads or fills size bytes at data, so data must hold at least size bytes.
    if (xioctl(sys, fd, UVCIOC_CTRL_QUERY, &q) == 0) {
        return Success;
    }
    const int err = errno;
    SORREL_LOG("UVCIOC_CTRL_QUERY(%s, unit %u, selector %u, id 0x%x) failed: %s (errno %d)\n", requestName(request),
               unitId, selector, data[0], std::strerror(err), err);
    return resultFromErrno(err);
}

Result CtrlLinux::writeControl(std::uint8_t selector, std::uint16_t size, const std::uint8_t* data) {
    // The driver does not write through the pointer for SET_CUR.
    return query(selector, UVC_SET_CUR, size, const_cast<std::uint8_t*>(data));
}

Result CtrlLinux::readControl(std::uint8_t selector, std::uint16_t size, std::uint8_t* data) {
    return query(selector, UVC_GET_CUR, size, data);
}

}  // namespace qor
