/*
 * Runs one V4L2 capture stream with memory-mapped buffers and hands finished frames to a reader.
 * open sets the YUYV format, maps the buffers and creates an eventfd. run queues every buffer,
 * starts streaming and starts a thread that polls the device and the eventfd. stop wakes that
 * thread through the eventfd, joins it and turns streaming off, and close undoes open. The thread
 * moves filled buffer indexes into received under mtx, giving back the oldest when full, then
 * calls the listener; take copies the oldest frame out and queues its buffer again.
 */
#include "camera/usb/linux/v4l2_kit.h"

#include "camera/usb/linux/ctrl_linux.h"
#include "pipeline/log.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qor {

V4l2Kit::V4l2Kit(SysApi& s) : sys(s) {}

V4l2Kit::~V4l2Kit() {
    stop();
    close();
}

Result V4l2Kit::fail(const char* what) {
    const int err = errno;
    SORREL_LOG("%s failed: %s (errno %d)\n", what, std::strerror(err), err);
    // errno is saved before logging; only a time-out or busy errno gives Timeout.
    return resultFromErrno(err) == Timeout ? Timeout : Failed;
}

Result V4l2Kit::open(const std::string& path, unsigned width, unsigned height, std::uint16_t fps) {
    // Reopening first drops any earlier stream, mappings and descriptors.
    close();
    fd = sys.open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        return fail("open video device");
    }
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = width;
    fmt.fmt.pix.height = height;
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    fmt.fmt.pix.field = V4L2_FIELD_NONE;
    if (xioctl(sys, fd, VIDIOC_S_FMT, &fmt) != 0) {
        const Result r = fail("VIDIOC_S_FMT");
        close();
        return r;
    }
    // The driver may adjust the format; anything else than asked is useless.
    if (fmt.fmt.pix.width != width || fmt.fmt.pix.height != height || fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV ||
        fmt.fmt.pix.sizeimage < width * height * 2u) {
        SORREL_LOG("Video format not accepted (asked %ux%u, got %ux%u)\n", width, height, fmt.fmt.pix.width,
                   fmt.fmt.pix.height);
        close();
        return Failed;
    }
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parm.parm.capture.timeperframe.numerator = 100;
    // The interval is 100/fps seconds, so fps counts hundredths: 3000 gives 1/30 s, and 0 falls
    // back to 3000.
    parm.parm.capture.timeperframe.denominator = fps == 0 ? 3000 : fps;
    if (xioctl(sys, fd, VIDIOC_S_PARM, &parm) != 0) {
        // The camera streams at its own rate anyway.
        fail("VIDIOC_S_PARM");
    }
    v4l2_requestbuffers req{};
    req.count = kWantedBuffers;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (xioctl(sys, fd, VIDIOC_REQBUFS, &req) != 0) {
        const Result r = fail("VIDIOC_REQBUFS");
        close();
        return r;
    }
    // The driver may grant fewer than kWantedBuffers; queueDepth relies on at least kMinBuffers.
    if (req.count < kMinBuffers) {
        SORREL_LOG("Only %u video buffers\n", req.count);
        close();
        return Failed;
    }
    for (unsigned i = 0; i < req.count; ++i) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (xioctl(sys, fd, VIDIOC_QUERYBUF, &buf) != 0) {
            const Result r = fail("VIDIOC_QUERYBUF");
            close();
            return r;
        }
        // Each buffer is mapped at the offset the driver reports and stays mapped until close.
        void* addr = sys.mmap(buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buf.m.offset);
        if (addr == MAP_FAILED) {
            const Result r = fail("mmap");
            close();
            return r;
        }
        buffers.push_back(Buffer{addr, buf.length});
    }
    // The eventfd lets stop wake the stream thread out of its poll, which has no time-out.
    wakeFd = sys.eventfd(0, EFD_NONBLOCK);
    if (wakeFd < 0) {
        const Result r = fail("eventfd");
        close();
        return r;
    }
    // w and h are set only on success; receiveOne and take size frames with them.
    w = width;
    h = height;
    return Success;
}

void V4l2Kit::unmapAll() {
    for (const Buffer& b : buffers) {
        sys.munmap(b.addr, b.length);
    }
    buffers.clear();
}

Result V4l2Kit::close() {
    stop();  // also forgets the received frames: nothing reads the buffers any more
    if (fd >= 0) {
        unmapAll();
        v4l2_requestbuffers req{};
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        xioctl(sys, fd, VIDIOC_REQBUFS, &req);  // release; fails harmlessly after an unplug
        sys.close(fd);
        fd = -1;
    }
    if (wakeFd >= 0) {
        sys.close(wakeFd);
        wakeFd = -1;
    }
    return Success;
}

Result V4l2Kit::run() {
    if (fd < 0) {
        return Failed;
    }
    // A second run while streaming changes nothing.
    if (streaming) {
        return Success;
    }
    // Every buffer goes to the driver; after that, receiveOne and take queue them again one at a
    // time.
    for (unsigned i = 0; i < buffers.size(); ++i) {
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (xioctl(sys, fd, VIDIOC_QBUF, &buf) != 0) {
            const Result r = fail("VIDIOC_QBUF");
            reclaimBuffers();
            return r;
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(sys, fd, VIDIOC_STREAMON, &type) != 0) {
        // Transient on real hardware (ENOSPC while USB bandwidth is short).
        const Result r = fail("VIDIOC_STREAMON");
        reclaimBuffers();
        return r;
    }
    streaming = true;
    std::uint64_t drain = 0;
    // A stop whose thread had already ended on its own leaves the counter at 1; this non-blocking
    // read resets it so the new thread does not exit at once.
    sys.read(wakeFd, &drain, sizeof(drain));  // forget an old stop request
    thread = std::make_unique<std::thread>(&V4l2Kit::streamLoop, this);
    return Success;
}

void V4l2Kit::reclaimBuffers() {
    // The driver keeps queued buffers after a refused start; only STREAMOFF
    // hands them back, and every later QBUF would fail with EINVAL.
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(sys, fd, VIDIOC_STREAMOFF, &type) != 0) {
        fail("VIDIOC_STREAMOFF");
    }
}

Result V4l2Kit::stop() {
    if (thread) {
        const std::uint64_t one = 1;
        ssize_t n = 0;
        do {
            // Writing 1 makes the eventfd readable, which ends the poll loop; the write is retried
            // on EINTR.
            n = sys.write(wakeFd, &one, sizeof(one));
        } while (n < 0 && errno == EINTR);
        thread->join();
        thread.reset();
    }
    {
        // STREAMOFF takes every buffer back from the kit as well.
        std::lock_guard lock(mtx);
        received.clear();
    }
    // After a failed run or a second stop there is nothing to turn off.
    if (!streaming) {
        return Success;
    }
    streaming = false;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(sys, fd, VIDIOC_STREAMOFF, &type) != 0) {
        return fail("VIDIOC_STREAMOFF");
    }
    return Success;
}

std::size_t V4l2Kit::queueDepth() const {
    // At most kQueueDepth frames wait, and at least one buffer stays with the driver; with 3
    // buffers the limit is min(kQueueDepth, 2).
    return std::min(kQueueDepth, buffers.size() - 1);  // buffers.size() >= kMinBuffers
}

bool V4l2Kit::requeue(unsigned index) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = index;
    if (xioctl(sys, fd, VIDIOC_QBUF, &buf) != 0) {
        fail("VIDIOC_QBUF");
        return false;
    }
    return true;
}

bool V4l2Kit::receiveOne() {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    if (xioctl(sys, fd, VIDIOC_DQBUF, &buf) != 0) {
        // EAGAIN means no buffer was ready despite POLLIN, and the loop goes on.
        if (errno == EAGAIN) {
            return true;
        }
        fail("VIDIOC_DQBUF");
        return false;  // ENODEV and other failures end the stream
    }
    const std::size_t bytes = static_cast<std::size_t>(w) * h * 2;
    // A flagged, short or out-of-range buffer is not delivered but goes back to the driver.
    const bool good = (buf.flags & V4L2_BUF_FLAG_ERROR) == 0 && buf.bytesused >= bytes && buf.index < buffers.size();
    if (!good) {
        return requeue(buf.index);
    }
    bool requeued = true;
    std::function<void()> notify;
    {
        std::lock_guard lock(mtx);
        // When the list is full, the oldest waiting buffer goes back to the driver so the newest
        // frame is kept.
        if (received.size() >= queueDepth()) {
            requeued = requeue(received.front());  // stale: the oldest makes room
            received.pop_front();
        }
        received.push_back(buf.index);
        // The listener is copied under the lock and called after it, so the listener may call
        // waiting or take without blocking on mtx.
        notify = listener;
    }
    if (notify) {
        notify();
    }
    // A failed requeue ends the stream loop.
    return requeued;
}

void V4l2Kit::streamLoop() {
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int n = sys.poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("poll");
            return;
        }
        // A stop request is handled before a ready frame.
        if (fds[1].revents & POLLIN) {
            return;  // stop requested
        }
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            SORREL_LOG("video device gone\n");
            return;
        }
        if ((fds[0].revents & POLLIN) && !receiveOne()) {
            return;
        }
    }
}

unsigned V4l2Kit::waiting() {
    std::lock_guard lock(mtx);
    return static_cast<unsigned>(received.size());
}

bool V4l2Kit::take(std::uint16_t* dst) {
    std::lock_guard lock(mtx);
    if (received.empty()) {
        return false;
    }
    const unsigned index = received.front();
    received.pop_front();
    if (dst != nullptr) {
        // dst must hold w x h x 2 bytes, for example 614400 for 640x480.
        std::memcpy(dst, buffers[index].addr, static_cast<std::size_t>(w) * h * 2);
    }
    // The frame is delivered even if the buffer cannot go back (device gone):
    // the mapping stays valid until close.
    requeue(index);
    return true;
}

void V4l2Kit::setListener(std::function<void()> l) {
    // Set under mtx, so receiveOne sees either the old listener or the new one.
    std::lock_guard lock(mtx);
    listener = std::move(l);
}

}  // namespace qor
