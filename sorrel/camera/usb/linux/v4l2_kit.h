// A small V4L2 capture kit: one video node streaming raw 16-bit frames of
// W x H samples (sent as YUYV, two bytes per sample) into memory-mapped
// buffers. Its streaming thread dequeues finished buffers and keeps their
// indices in a short queue of received frames, without copying; when the
// queue is full the oldest (stale) buffer goes back to the driver. `take`
// copies a frame once, straight from its mapped buffer, and then returns
// the buffer to the driver. At least one buffer always stays with the
// driver, so the camera never waits for the reader. Frames with the error
// flag or too few bytes are discarded. After the device disappears
// (ENODEV) the thread ends and no frame arrives again.
#pragma once

#include "camera/usb/linux/sys_api.h"

#include <sorrel/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qor {

class V4l2Kit {
public:
    static constexpr unsigned kWantedBuffers = 4;
    static constexpr unsigned kMinBuffers = 2;
    static constexpr std::size_t kQueueDepth = 2;  // received frames kept (at most buffers - 1)

    explicit V4l2Kit(SysApi& sys);
    ~V4l2Kit();

    V4l2Kit(const V4l2Kit&) = delete;
    V4l2Kit& operator=(const V4l2Kit&) = delete;

    // Opens `path` for W x H samples at `fps` (0.01 frame/s) and maps the buffers.
    Result open(const std::string& path, unsigned width, unsigned height, std::uint16_t fps);
    Result close();
    // Queues all buffers, starts streaming and the streaming thread. A
    // failed start hands the buffers back, so the next run can succeed.
    Result run();
    // Ends the thread, forgets the received frames and stops streaming.
    Result stop();
    bool isOpen() const { return fd >= 0; }

    unsigned waiting();
    // Copies the oldest received frame (W x H samples) from its mapped
    // buffer to `dst` or, with a null `dst`, drops it; either way the buffer
    // goes back to the driver. False when none waits.
    bool take(std::uint16_t* dst);
    // Called from the streaming thread after every received frame.
    void setListener(std::function<void()> listener);

private:
    struct Buffer {
        void* addr = nullptr;
        std::size_t length = 0;
    };

    void streamLoop();
    bool receiveOne();  // false: the stream is over
    bool requeue(unsigned index);  // QBUF; false (logged) on failure
    void reclaimBuffers();         // STREAMOFF after a failed start
    std::size_t queueDepth() const;
    void unmapAll();
    Result fail(const char* what);

    SysApi& sys;
    int fd = -1;
    int wakeFd = -1;
    unsigned w = 0;
    unsigned h = 0;
    std::vector<Buffer> buffers;
    std::unique_ptr<std::thread> thread;
    bool streaming = false;

    std::mutex mtx;
    // Indices of dequeued buffers holding received frames, oldest first.
    // The kit owns these buffers until `take`, a stale drop or `stop`.
    std::deque<unsigned> received;
    std::function<void()> listener;
};

}  // namespace qor
