// A fake Linux kernel for the camera layer: a sysfs tree, /dev/videoN nodes
// with the uvcvideo extension-unit query and V4L2 streaming, and eventfds,
// all behind the SysApi seam and backed by emulated cameras.
//
// It follows kernel conventions: calls fail with -1 and errno set; ENOBUFS
// for a control size other than the control's; ENOENT for a unit or
// selector the camera does not have; EINVAL from QBUF of a buffer the
// driver holds already (queued or done); EAGAIN from DQBUF when no buffer
// is done; EINTR now and then when asked; ENODEV (and POLLERR | POLLHUP)
// after an unplug, when the node also disappears from sysfs. S_FMT picks
// the advertised frame size nearest to the one asked for, as uvcvideo
// does. A STREAMON that fails leaves the queued buffers queued until
// STREAMOFF, as videobuf2 does; EIO when the camera does not send the
// negotiated size.
#pragma once

#include "camera/usb/linux/sys_api.h"
#include "camera/usb/linux/uvc_descriptor.h"

#include "camera/emulated/emulator.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qor::emu {

struct FakeCameraSetup {
    unsigned node = 0;                     // /dev/videoN; the metadata node is N + 1
    bool withMetadata = true;
    std::string product = "R42K";          // sysfs "product" (a line feed is added)
    std::string idVendor;                  // sysfs text; empty: the build's id
    std::string idProduct;
    std::string serial;                    // sysfs "serial" (a line feed is added); empty: none
    std::shared_ptr<Emulator> emulator;    // the camera behind the node
    std::string descriptors;               // empty: uvcDescriptorBlob with the build's GUID
    std::uint8_t unitId = 4;
    std::uint8_t controlsMask = 0x3F;      // bmControls: selectors 1-6
    std::array<std::uint16_t, 7> controlSizes{0, 8, 8, 46, 46, 16, 16};  // GET_LEN answers
    // Frame sizes the video function advertises, W x H samples; empty:
    // those of every mode and output kind of the camera.
    std::vector<std::array<unsigned, 2>> frameSizes;
};

// A configuration descriptor of a UVC camera whose extension unit has
// `unitId`, `guid` and the controls of `controlsMask`.
std::string uvcDescriptorBlob(const uvc::Guid& guid, std::uint8_t unitId, std::uint8_t controlsMask);

class FakeKernel final : public SysApi {
public:
    FakeKernel();
    ~FakeKernel() override;

    static constexpr const char* kSysfs = "/fake/sys/class/video4linux";
    static constexpr const char* kDev = "/fake/dev";

    void addCamera(FakeCameraSetup setup);
    // The camera at `node` disappears.
    void unplug(unsigned node);
    // The next finished frame carries the error flag, or too few bytes.
    void spoilNextFrame(bool errorFlag);
    // The next STREAMON fails with `err` (ENOSPC: USB bandwidth is short).
    void failNextStreamOn(int err);
    // Every n-th ioctl fails with EINTR before doing anything (0: never).
    void interruptEvery(unsigned n);
    // Descriptors still open.
    std::size_t openFds() const;
    // The reader of `node` has dequeued every frame the camera sent and
    // waits in poll for the next one: streaming, no finished buffer left to
    // dequeue, the camera's frame queue empty. Buffers the reader still
    // holds (dequeued, not queued again) do not matter.
    bool drained(unsigned node) const;

    int open(const char* path, int flags) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void* arg) override;
    void* mmap(std::size_t length, int prot, int flags, int fd, off_t offset) override;
    int munmap(void* addr, std::size_t length) override;
    int poll(pollfd* fds, nfds_t count, int timeoutMs) override;
    int eventfd(unsigned int initial, int flags) override;
    ssize_t read(int fd, void* buf, std::size_t count) override;
    ssize_t write(int fd, const void* buf, std::size_t count) override;
    bool readFile(const std::string& path, std::string& content) override;
    bool listDir(const std::string& path, std::vector<std::string>& names) override;
    bool realPath(const std::string& path, std::string& resolved) override;

private:
    struct Done {
        unsigned index;
        std::uint32_t bytesused;
        std::uint32_t flags;
    };
    struct Node {
        FakeCameraSetup setup;
        bool capture = true;  // false: the metadata node
        std::string usbDir;
        bool gone = false;
        unsigned width = 0;
        unsigned height = 0;
        std::vector<std::vector<std::uint16_t>> buffers;
        std::deque<unsigned> queued;
        std::deque<Done> done;
        bool streaming = false;
        int owner = -1;  // fd that holds the buffers
        unsigned pollers = 0;  // threads asleep in poll on this node
    };
    struct File {
        bool event = false;
        unsigned node = 0;
        std::uint64_t counter = 0;
    };

    Node* nodeOf(int fd);
    int fail(int err);
    int uvcQuery(Node& n, void* arg);
    int videoIoctl(Node& n, int fd, unsigned long request, void* arg);
    void pump(Node& n);
    // The advertised frame size nearest to W x H (uvcvideo's distance: the
    // samples the two sizes do not share).
    std::array<unsigned, 2> nearestFrameSize(const Node& n, unsigned width, unsigned height) const;
    void stopStream(Node& n);
    short revents(const pollfd& p);

    mutable std::mutex mtx;
    std::condition_variable changed;  // a frame arrived, an eventfd was written, a device left
    std::map<unsigned, Node> nodes;
    std::map<int, File> files;
    std::map<std::string, std::string> sysFiles;
    int nextFd = 100;
    unsigned usbCount = 0;
    unsigned interruptN = 0;
    unsigned ioctlCount = 0;
    int spoil = 0;  // 1 error flag, 2 short frame
    int streamOnErr = 0;  // errno of the next STREAMON, 0: none
};

}  // namespace qor::emu
