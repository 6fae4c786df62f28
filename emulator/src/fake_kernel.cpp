/*
 * Simulates the kernel side that a UVC camera layer talks to. addCamera writes sysfs text and
 * registers one or two video nodes, open/close hand out fds into a file table, and ioctl routes
 * format, buffer and streaming requests to videoIoctl. pump, called from DQBUF and poll, moves
 * frames from the emulator into queued buffers. All state is guarded by the single mutex mtx, and
 * the condition variable changed wakes pollers on frames, eventfd writes and unplugs. Readers are
 * expected to follow the V4L2 order: S_FMT, REQBUFS, QUERYBUF and mmap, QBUF, STREAMON, then poll
 * with DQBUF/QBUF, and finally STREAMOFF or close.
 */
#include "fake_kernel.h"

#include "camera/usb/usb_identity.h"

#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace qor::emu {

namespace {

// mmap decodes the index back with >> 24. For example, buffer 2 is offered at offset 33554432.
constexpr int kOffsetShift = 24;  // mmap offset of buffer i: i << 24

// A uint16_t never exceeds four hex digits, so eight bytes hold the text and its terminator. For
// example, 0x2a gives "002a".
std::string hex4(std::uint16_t v) {
    char buf[8];
    std::snprintf(buf, sizeof(buf), "%04x", v);
    return buf;
}

}  // namespace

// Fixed descriptors come first, then the extension unit carrying unitId, guid and controlsMask,
// and then the descriptors after it, whose output terminal names the same unitId.
std::string uvcDescriptorBlob(const uvc::Guid& guid, std::uint8_t unitId, std::uint8_t controlsMask) {
    std::vector<std::uint8_t> b = {
        9, 2, 0, 0, 2, 1, 0, 0x80, 0xFA,           // configuration (total length patched below)
        8, 0x0B, 0, 2, 0x0E, 3, 0, 0,              // interface association
        9, 4, 0, 0, 1, 0x0E, 1, 0, 0,              // VideoControl interface
        13, 0x24, 1, 0x00, 0x01, 0, 0, 0x80, 0x8D, 0x5B, 0, 1, 1,  // VC header
        18, 0x24, 2, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0,  // camera terminal
        11, 0x24, 5, 2, 1, 0, 0, 2, 0, 0, 0,       // processing unit
    };
    b.push_back(26);  // extension unit: 24 + 1 pin + 1 control byte
    b.push_back(0x24);
    b.push_back(0x06);
    b.push_back(unitId);
    b.insert(b.end(), guid.begin(), guid.end());
    const std::uint8_t tail[] = {6, 1, 2, 1, controlsMask, 0};
    b.insert(b.end(), std::begin(tail), std::end(tail));
    const std::uint8_t rest[] = {
        9, 0x24, 3, 3, 1, 1, 0, unitId, 0,         // output terminal fed by the unit
        7, 5, 0x83, 3, 0x10, 0, 6,                 // interrupt endpoint
        5, 0x25, 3, 0x10, 0,                       // class-specific endpoint
        9, 4, 1, 0, 1, 0x0E, 2, 0, 0,              // VideoStreaming interface
    };
    b.insert(b.end(), std::begin(rest), std::end(rest));
    // The 16-bit total length is stored low byte first in bytes 2 and 3 and counts every byte
    // appended above.
    b[2] = static_cast<std::uint8_t>(b.size());
    b[3] = static_cast<std::uint8_t>(b.size() >> 8);
    // The blob is raw bytes that can include zeros, so its size, not a terminator, marks its end.
    return std::string(b.begin(), b.end());
}

FakeKernel::FakeKernel() = default;

// Each listener captures this, so it is removed to keep an emulator that outlives the kernel from
// calling into a destroyed object.
FakeKernel::~FakeKernel() {
    for (auto& [num, n] : nodes) {
        if (n.setup.emulator) {
            n.setup.emulator->setFrameListener(nullptr);
        }
    }
}

void FakeKernel::addCamera(FakeCameraSetup setup) {
    if (setup.emulator) {
        // Wake a poll at once when the camera sends a frame.
        setup.emulator->setFrameListener([this] {
            { std::lock_guard wake(mtx); }
            // The empty lock above makes sure a poller is either still before its readiness check
            // or already waiting, so this notification cannot fall between the two.
            changed.notify_all();
        });
    }
    std::lock_guard lock(mtx);
    // Cameras are numbered from 1 in the order they are added, so the first one lives under
    // ".../usb1/1-1".
    const std::string usbDir = "/fake/sys/devices/usb1/1-" + std::to_string(++usbCount);
    if (setup.idVendor.empty()) setup.idVendor = hex4(usb::kVendorId);
    if (setup.idProduct.empty()) setup.idProduct = hex4(usb::kProductId);
    if (setup.descriptors.empty()) {
        uvc::Guid guid{};
        uvc::parseGuid(usb::kXuGuid, guid);
        setup.descriptors = uvcDescriptorBlob(guid, setup.unitId, setup.controlsMask);
    }
    // Text attributes end in a line feed as sysfs ones do; the descriptors stay raw bytes.
    sysFiles[usbDir + "/product"] = setup.product + "\n";
    sysFiles[usbDir + "/idVendor"] = setup.idVendor + "\n";
    sysFiles[usbDir + "/idProduct"] = setup.idProduct + "\n";
    sysFiles[usbDir + "/descriptors"] = setup.descriptors;
    // Without a serial, no serial file exists at all, and readFile reports it as absent.
    if (!setup.serial.empty()) {
        sysFiles[usbDir + "/serial"] = setup.serial + "\n";
    }
    Node n;
    n.setup = setup;
    n.usbDir = usbDir;
    // An existing node with the same number is replaced.
    nodes[setup.node] = n;
    if (setup.withMetadata) {
        n.capture = false;
        // The metadata node N + 1 is a copy with capture false, sharing usbDir and the emulator.
        // For example, node 0 yields video0 for capture and video1 for metadata.
        nodes[setup.node + 1] = n;
    }
}

// Marks every node under the camera's USB directory, both capture and metadata, as gone. Nodes are
// never erased, and poll relies on that. An unknown node is ignored.
void FakeKernel::unplug(unsigned node) {
    std::lock_guard lock(mtx);
    const auto it = nodes.find(node);
    if (it == nodes.end()) {
        return;
    }
    const std::string dir = it->second.usbDir;
    for (auto& [num, n] : nodes) {
        if (n.usbDir == dir) {
            n.gone = true;
            n.streaming = false;
        }
    }
    // Wakes pollers so they report POLLERR | POLLHUP at once.
    changed.notify_all();
}

void FakeKernel::spoilNextFrame(bool errorFlag) {
    std::lock_guard lock(mtx);
    // Consumed by the next frame pump finishes; a second call before then replaces the first.
    spoil = errorFlag ? 1 : 2;
}

void FakeKernel::failNextStreamOn(int err) {
    std::lock_guard lock(mtx);
    streamOnErr = err;
}

void FakeKernel::interruptEvery(unsigned n) {
    std::lock_guard lock(mtx);
    interruptN = n;
    // Resetting the count makes the n-th ioctl after this call the first to fail. With n = 3,
    // ioctls 3, 6 and 9 fail.
    ioctlCount = 0;
}

std::size_t FakeKernel::openFds() const {
    std::lock_guard lock(mtx);
    // Eventfds are counted along with video fds.
    return files.size();
}

bool FakeKernel::drained(unsigned node) const {
    std::lock_guard lock(mtx);
    const auto it = nodes.find(node);
    if (it == nodes.end()) {
        return false;
    }
    const Node& n = it->second;
    const bool cameraEmpty = !n.setup.emulator || n.setup.emulator->framesWaiting() == 0;
    // Asleep in poll: the reader has finished handling its last DQBUF.
    return n.streaming && n.done.empty() && cameraEmpty && n.pollers > 0;
}

int FakeKernel::fail(int err) {
    // Shared by int and ssize_t returns, as in the system calls being imitated.
    errno = err;
    return -1;
}

// Null for unknown fds, for eventfds, and for nodes missing from the map, so callers can tell
// video fds apart.
FakeKernel::Node* FakeKernel::nodeOf(int fd) {
    const auto f = files.find(fd);
    if (f == files.end() || f->second.event) {
        return nullptr;
    }
    const auto n = nodes.find(f->second.node);
    return n == nodes.end() ? nullptr : &n->second;
}

int FakeKernel::open(const char* path, int) {
    std::lock_guard lock(mtx);
    const std::string p = path;
    const std::string prefix = std::string(kDev) + "/video";
    if (p.compare(0, prefix.size(), prefix) != 0) {
        return fail(ENOENT);
    }
    // Any number of fds may open the same node; only the one that wins REQBUFS owns the buffers.
    const unsigned num = static_cast<unsigned>(std::atoi(p.c_str() + prefix.size()));
    const auto it = nodes.find(num);
    if (it == nodes.end() || it->second.gone) {
        return fail(ENOENT);
    }
    const int fd = nextFd++;
    files[fd] = File{false, num, 0};
    return fd;
}

// The emulator is told to stop only if it was streaming. Clearing queued and done hands every
// buffer back to the reader, while the buffers themselves stay allocated.
void FakeKernel::stopStream(Node& n) {
    if (n.streaming && n.setup.emulator) {
        n.setup.emulator->stopStream();
    }
    n.streaming = false;
    n.queued.clear();
    n.done.clear();
}

int FakeKernel::close(int fd) {
    std::lock_guard lock(mtx);
    const auto f = files.find(fd);
    if (f == files.end()) {
        return fail(EBADF);
    }
    // Only the owner's close stops streaming and frees the buffers. Another fd, or an eventfd, is
    // just removed from the table, and this also works on an unplugged node.
    if (Node* n = nodeOf(fd); n != nullptr && n->owner == fd) {
        stopStream(*n);
        n->buffers.clear();
        n->owner = -1;
    }
    files.erase(f);
    return 0;
}

int FakeKernel::uvcQuery(Node& n, void* arg) {
    auto* q = static_cast<uvc_xu_control_query*>(arg);
    // A selector s in 1..6 needs bit s - 1 in the mask. For example, selector 3 needs 0x04, and
    // the default 0x3F allows all six.
    if (q->unit != n.setup.unitId || q->selector < 1 || q->selector > 6 ||
        (n.setup.controlsMask & (1u << (q->selector - 1))) == 0) {
        return fail(ENOENT);
    }
    // Indexed by selector, so entry 0 is unused.
    const std::uint16_t size = n.setup.controlSizes[q->selector];
    if (q->query == UVC_GET_LEN) {
        if (q->size != 2) return fail(EINVAL);
        q->data[0] = static_cast<std::uint8_t>(size);
        // The length is returned low byte first: 46 becomes {46, 0}.
        q->data[1] = static_cast<std::uint8_t>(size >> 8);
        return 0;
    }
    // GET_CUR and SET_CUR must pass exactly the control's length.
    if (q->size != size) {
        return fail(ENOBUFS);
    }
    if (!n.setup.emulator) {
        return fail(EPIPE);  // a camera that stalls every request
    }
    FirmwareModel& fw = n.setup.emulator->firmware();
    XferStatus s = XferStatus::NoControl;
    if (q->query == UVC_SET_CUR) {
        s = fw.setCur(q->selector, q->data, q->size);
    } else if (q->query == UVC_GET_CUR) {
        s = fw.getCur(q->selector, q->data, q->size);
    } else {
        return fail(EINVAL);
    }
    switch (s) {
    case XferStatus::Ok: return 0;
    case XferStatus::Timeout: return fail(ETIMEDOUT);
    case XferStatus::WrongSize: return fail(EPIPE);  // the device stalls
    // NoControl and any other status map to ENOENT.
    default: return fail(ENOENT);
    }
}

// Fills queued buffers in FIFO order for as long as both a buffer and a waiting frame exist. Runs
// under mtx, from DQBUF and from poll's readiness check.
void FakeKernel::pump(Node& n) {
    if (!n.streaming || !n.setup.emulator) {
        return;
    }
    while (!n.queued.empty() && n.setup.emulator->framesWaiting() > 0) {
        const unsigned idx = n.queued.front();
        n.queued.pop_front();
        n.setup.emulator->takeFrame(n.buffers[idx].data());
        // Two bytes per sample, so 640 x 480 gives 614400 bytes, or 307200 for a short frame.
        Done d{idx, static_cast<std::uint32_t>(n.width * n.height * 2), 0};
        if (spoil == 1) d.flags = V4L2_BUF_FLAG_ERROR;
        if (spoil == 2) d.bytesused /= 2;
        // Only the first frame finished after spoilNextFrame is spoiled.
        spoil = 0;
        n.done.push_back(d);
    }
}

std::array<unsigned, 2> FakeKernel::nearestFrameSize(const Node& n, unsigned width, unsigned height) const {
    std::vector<std::array<unsigned, 2>> sizes = n.setup.frameSizes;
    if (sizes.empty() && n.setup.emulator) {
        // A video function advertises every size its modes and kinds send.
        const FirmwareConfig fw = n.setup.emulator->firmware().state();
        for (const EmulatedMode& m : fw.modes) {
            for (const std::uint8_t kind : m.kinds) {
                StreamConfig c;
                c.mode = m;
                c.out_kind = kind;
                const std::array<unsigned, 2> size = RawStream::imageSize(c);
                if (size[0] > 0 && size[1] > 0) {
                    sizes.push_back(size);
                }
            }
        }
    }
    std::array<unsigned, 2> best{0, 0};
    std::uint64_t bestDistance = UINT64_MAX;
    for (const auto& [w, h] : sizes) {
        const std::uint64_t shared = std::uint64_t{std::min(w, width)} * std::min(h, height);
        // Adds the two areas and subtracts their overlap twice. For a 640 x 480 request, 640 x 400
        // scores 256000 + 307200 - 512000 = 51200, and 1280 x 720 scores 921600 + 307200 - 614400
        // = 614400, so 640 x 400 wins.
        const std::uint64_t distance = std::uint64_t{w} * h + std::uint64_t{width} * height - 2 * shared;
        // Strict less-than keeps the first size of a tie. An empty list leaves {0, 0}.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = {w, h};
        }
    }
    return best;
}

int FakeKernel::videoIoctl(Node& n, int fd, unsigned long request, void* arg) {
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* cap = static_cast<v4l2_capability*>(arg);
        std::memset(cap, 0, sizeof(*cap));
        std::snprintf(reinterpret_cast<char*>(cap->driver), sizeof(cap->driver), "uvcvideo");
        cap->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
        // capabilities covers the whole device, while device_caps tells a capture node from a
        // metadata node.
        cap->device_caps = (n.capture ? V4L2_CAP_VIDEO_CAPTURE : V4L2_CAP_META_CAPTURE) | V4L2_CAP_STREAMING;
        return 0;
    }
    case UVCIOC_CTRL_QUERY:
        return uvcQuery(n, arg);
    default:
        break;
    }
    // Only QUERYCAP and the UVC query reach a metadata node; every other request there gets
    // ENOTTY.
    if (!n.capture) {
        return fail(ENOTTY);
    }
    switch (request) {
    case VIDIOC_S_FMT: {
        auto* f = static_cast<v4l2_format*>(arg);
        if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
        // The format is locked while streaming or while another fd owns the buffers.
        if (n.streaming || (n.owner >= 0 && n.owner != fd)) return fail(EBUSY);
        const std::array<unsigned, 2> size = nearestFrameSize(n, f->fmt.pix.width, f->fmt.pix.height);
        f->fmt.pix.width = size[0];
        f->fmt.pix.height = size[1];
        f->fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
        f->fmt.pix.field = V4L2_FIELD_NONE;
        f->fmt.pix.bytesperline = size[0] * 2;
        f->fmt.pix.sizeimage = size[0] * size[1] * 2;
        // REQBUFS sizes buffers from these values, and STREAMON asks the emulator for this size.
        n.width = size[0];
        n.height = size[1];
        return 0;
    }
    case VIDIOC_S_PARM:
        return 0;
    case VIDIOC_REQBUFS: {
        auto* r = static_cast<v4l2_requestbuffers*>(arg);
        if (r->memory != V4L2_MEMORY_MMAP) return fail(EINVAL);
        if (n.streaming) return fail(EBUSY);
        if (n.owner >= 0 && n.owner != fd) return fail(EBUSY);
        n.buffers.clear();
        n.queued.clear();
        n.done.clear();
        // A count of 0 frees the buffers and releases ownership.
        if (r->count == 0) {
            n.owner = -1;
            return 0;
        }
        r->count = std::min<std::uint32_t>(r->count, 3);  // the driver gives fewer than asked
        // Each buffer holds width x height two-byte samples, and the requesting fd becomes the
        // owner.
        n.buffers.assign(r->count, std::vector<std::uint16_t>(static_cast<std::size_t>(n.width) * n.height));
        n.owner = fd;
        return 0;
    }
    case VIDIOC_QUERYBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= n.buffers.size()) return fail(EINVAL);
        b->length = static_cast<std::uint32_t>(n.buffers[b->index].size() * 2);
        // mmap decodes this offset to find the buffer.
        b->m.offset = b->index << kOffsetShift;
        return 0;
    }
    case VIDIOC_QBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= n.buffers.size()) return fail(EINVAL);
        // Buffers that were dequeued or never queued are accepted; streaming is not required.
        const bool queued = std::find(n.queued.begin(), n.queued.end(), b->index) != n.queued.end();
        const bool done = std::any_of(n.done.begin(), n.done.end(), [b](const Done& d) { return d.index == b->index; });
        if (queued || done) {
            return fail(EINVAL);  // the driver owns it already
        }
        n.queued.push_back(b->index);
        return 0;
    }
    case VIDIOC_DQBUF: {
        // Pumping here lets frames already waiting in the emulator count even when the reader
        // never polled.
        pump(n);
        // DQBUF never blocks.
        if (n.done.empty()) return fail(EAGAIN);
        auto* b = static_cast<v4l2_buffer*>(arg);
        const Done d = n.done.front();
        n.done.pop_front();
        b->index = d.index;
        b->bytesused = d.bytesused;
        b->flags = d.flags;
        return 0;
    }
    case VIDIOC_STREAMON:
        if (n.buffers.empty()) return fail(EINVAL);
        // The injected error is used up by a single STREAMON and fires even when already
        // streaming.
        if (streamOnErr != 0) {
            // The queued buffers stay queued: only STREAMOFF returns them.
            const int err = streamOnErr;
            streamOnErr = 0;
            return fail(err);
        }
        // A repeated STREAMON while streaming succeeds and does nothing.
        if (!n.streaming) {
            if (!n.setup.emulator || !n.setup.emulator->startStream(n.width, n.height)) return fail(EIO);
            n.streaming = true;
        }
        return 0;
    case VIDIOC_STREAMOFF:
        // Allowed at any time; queued and done buffers return to the reader.
        stopStream(n);
        return 0;
    default:
        return fail(ENOTTY);
    }
}

int FakeKernel::ioctl(int fd, unsigned long request, void* arg) {
    std::lock_guard lock(mtx);
    // The interrupt counter advances before the fd is checked, so ioctls on bad fds are counted
    // too.
    if (interruptN != 0 && ++ioctlCount % interruptN == 0) {
        return fail(EINTR);
    }
    Node* n = nodeOf(fd);
    if (n == nullptr) {
        return fail(EBADF);
    }
    if (n->gone) {
        return fail(ENODEV);
    }
    return videoIoctl(*n, fd, request, arg);
}

void* FakeKernel::mmap(std::size_t length, int, int, int fd, off_t offset) {
    std::lock_guard lock(mtx);
    Node* n = nodeOf(fd);
    const std::size_t idx = static_cast<std::size_t>(offset) >> kOffsetShift;
    if (n == nullptr || n->gone || idx >= n->buffers.size() || length != n->buffers[idx].size() * 2) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    // The mapping is the buffer's own storage, so REQBUFS or the owner's close ends its life.
    // munmap therefore has nothing to release.
    return n->buffers[idx].data();
}

int FakeKernel::munmap(void*, std::size_t) {
    return 0;
}

short FakeKernel::revents(const pollfd& p) {
    const auto f = files.find(p.fd);
    if (f == files.end()) {
        return POLLNVAL;
    }
    if (f->second.event) {
        // An eventfd is readable while its counter is above 0, reported only if POLLIN was asked
        // for.
        return f->second.counter > 0 ? (p.events & POLLIN) : 0;
    }
    Node* n = nodeOf(p.fd);
    if (n == nullptr || n->gone) {
        // An unplugged node reports an error and a hang-up whatever events were requested.
        return POLLERR | POLLHUP;
    }
    pump(*n);
    return n->done.empty() ? 0 : (p.events & POLLIN);
}

// A negative timeout waits forever, and 0 returns after one pass. Each round sleeps at most 1 ms
// and wakes early when changed is notified.
int FakeKernel::poll(pollfd* fds, nfds_t count, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(mtx);
    for (;;) {
        int ready = 0;
        for (nfds_t i = 0; i < count; ++i) {
            fds[i].revents = revents(fds[i]);
            ready += fds[i].revents != 0 ? 1 : 0;
        }
        const auto now = std::chrono::steady_clock::now();
        // With a negative timeout, end is never consulted.
        if (ready > 0 || (timeoutMs >= 0 && now >= end)) {
            return ready;
        }
        // Frames of a real-time camera become due without a notice: look again soon.
        auto wait = std::chrono::steady_clock::duration(std::chrono::milliseconds(1));
        if (timeoutMs >= 0) {
            wait = std::min(wait, end - now);
        }
        // Nodes are never erased, so the pointers outlive a close meanwhile.
        std::vector<Node*> asleep;
        for (nfds_t i = 0; i < count; ++i) {
            if (Node* n = nodeOf(fds[i].fd)) {
                // Counted only for the length of the wait, which is what drained checks for.
                ++n->pollers;
                asleep.push_back(n);
            }
        }
        changed.wait_for(lock, wait);
        for (Node* n : asleep) {
            --n->pollers;
        }
    }
}

int FakeKernel::eventfd(unsigned int initial, int) {
    std::lock_guard lock(mtx);
    const int fd = nextFd++;
    // Flags are ignored; the counter starts at initial.
    files[fd] = File{true, 0, initial};
    return fd;
}

ssize_t FakeKernel::read(int fd, void* buf, std::size_t count) {
    std::lock_guard lock(mtx);
    const auto f = files.find(fd);
    if (f == files.end() || !f->second.event) {
        return fail(EBADF);
    }
    if (count < 8) {
        return fail(EINVAL);
    }
    if (f->second.counter == 0) {
        return fail(EAGAIN);
    }
    std::memcpy(buf, &f->second.counter, 8);
    // The whole counter is returned and reset, and an empty counter gives EAGAIN instead of
    // blocking.
    f->second.counter = 0;
    return 8;
}

ssize_t FakeKernel::write(int fd, const void* buf, std::size_t count) {
    std::lock_guard lock(mtx);
    const auto f = files.find(fd);
    if (f == files.end() || !f->second.event) {
        return fail(EBADF);
    }
    if (count < 8) {
        return fail(EINVAL);
    }
    std::uint64_t v = 0;
    std::memcpy(&v, buf, 8);
    f->second.counter += v;
    // Wakes pollers waiting on this eventfd.
    changed.notify_all();
    return 8;
}

// Only files written by addCamera exist. Every file under an unplugged camera's directory
// disappears.
bool FakeKernel::readFile(const std::string& path, std::string& content) {
    std::lock_guard lock(mtx);
    const auto it = sysFiles.find(path);
    if (it == sysFiles.end()) {
        return false;
    }
    for (const auto& [num, n] : nodes) {
        if (n.gone && path.compare(0, n.usbDir.size(), n.usbDir) == 0) {
            return false;
        }
    }
    content = it->second;
    return true;
}

bool FakeKernel::listDir(const std::string& path, std::vector<std::string>& names) {
    std::lock_guard lock(mtx);
    if (path != kSysfs) {
        return false;
    }
    // names is cleared only on success. Metadata nodes are listed as well.
    names.clear();
    for (const auto& [num, n] : nodes) {
        if (!n.gone) {
            names.push_back("video" + std::to_string(num));
        }
    }
    return true;
}

bool FakeKernel::realPath(const std::string& path, std::string& resolved) {
    std::lock_guard lock(mtx);
    const std::string prefix = std::string(kSysfs) + "/video";
    const std::string suffix = "/device";
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() <= suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const unsigned num = static_cast<unsigned>(std::atoi(path.c_str() + prefix.size()));
    const auto it = nodes.find(num);
    if (it == nodes.end() || it->second.gone) {
        return false;
    }
    // For a node of the first camera this gives "/fake/sys/devices/usb1/1-1/1-1:1.0".
    resolved = it->second.usbDir + "/" + it->second.usbDir.substr(it->second.usbDir.rfind('/') + 1) + ":1.0";
    return true;
}

}  // namespace qor::emu
