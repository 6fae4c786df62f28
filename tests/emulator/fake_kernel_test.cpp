// The fake kernel device keeps the kernel's conventions.
#include "fake_kernel.h"

#include <fcntl.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace qor::emu {
namespace {

class FakeKernelTest : public testing::Test {
protected:
    void SetUp() override {
        FakeCameraSetup setup;
        setup.emulator = camera;
        kernel.addCamera(setup);
        fd = kernel.open("/fake/dev/video0", O_RDWR | O_NONBLOCK);
        ASSERT_GE(fd, 0);
    }

    int query(std::uint8_t sel, std::uint8_t req, std::uint16_t size, std::uint8_t unit = 4) {
        uvc_xu_control_query q{unit, sel, req, size, data};
        return kernel.ioctl(fd, UVCIOC_CTRL_QUERY, &q);
    }

    // S_FMT for W x H samples; the driver's answer.
    v4l2_format setFormat(unsigned w, unsigned h) {
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.width = w;
        f.fmt.pix.height = h;
        f.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
        EXPECT_EQ(kernel.ioctl(fd, VIDIOC_S_FMT, &f), 0);
        return f;
    }

    unsigned requestBuffers(unsigned count) {
        v4l2_requestbuffers req{};
        req.count = count;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        EXPECT_EQ(kernel.ioctl(fd, VIDIOC_REQBUFS, &req), 0);
        return req.count;
    }

    int queueBuffer(unsigned index) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = index;
        return kernel.ioctl(fd, VIDIOC_QBUF, &b);
    }

    int stream(unsigned long request) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        return kernel.ioctl(fd, request, &type);
    }

    std::shared_ptr<Emulator> camera = std::make_shared<Emulator>();
    FakeKernel kernel;
    int fd = -1;
    std::uint8_t data[64] = {};
};

TEST_F(FakeKernelTest, ErrnoConventions) {
    struct Case {
        const char* name;
        std::function<int()> call;
        int err;
    };
    const Case cases[] = {
        {"size mismatch", [&] { return query(1, UVC_SET_CUR, 16); }, ENOBUFS},
        {"unknown unit", [&] { return query(1, UVC_GET_CUR, 8, 9); }, ENOENT},
        {"selector beyond the unit", [&] { return query(7, UVC_GET_CUR, 8); }, ENOENT},
        {"empty DQBUF", [&] {
             v4l2_buffer b{};
             b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
             b.memory = V4L2_MEMORY_MMAP;
             return kernel.ioctl(fd, VIDIOC_DQBUF, &b);
         }, EAGAIN},
        {"no such node", [&] { return kernel.open("/fake/dev/video5", O_RDWR); }, ENOENT},
        {"bad descriptor", [&] { return kernel.close(12345); }, EBADF},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(c.call(), -1) << c.name;
        EXPECT_EQ(errno, c.err) << c.name;
    }
    ASSERT_EQ(query(3, UVC_GET_LEN, 2), 0);
    EXPECT_EQ(data[0] | (data[1] << 8), 46);
}

// S_FMT answers with the advertised frame size nearest to the one asked
// for, as the UVC driver does, whatever size the camera sends right now;
// a STREAMON with a size the camera does not send fails.
TEST_F(FakeKernelTest, FormatIsTheNearestAdvertisedSize) {
    struct Case {
        unsigned w, h;        // asked
        unsigned gotW, gotH;  // answered
    };
    // Mode 0 sends 640 wide planes of 482 rows, mode 2 320 wide of 242.
    const Case cases[] = {
        {640, 964, 640, 964},   // mode 0, depth + IR: what the camera sends now
        {320, 484, 320, 484},   // mode 2, depth + IR: advertised, not sent now
        {320, 242, 320, 242},   // mode 2, depth only
        {641, 965, 640, 964},   // nearly mode 0
        {100, 100, 320, 242},   // small: the smallest size
        {0, 0, 320, 242},
        {4000, 4000, 640, 2892},  // large: mode 0 with depth, IR and 4 RAW planes
    };
    for (const Case& c : cases) {
        const v4l2_format f = setFormat(c.w, c.h);
        EXPECT_EQ(f.fmt.pix.width, c.gotW) << c.w << "x" << c.h;
        EXPECT_EQ(f.fmt.pix.height, c.gotH) << c.w << "x" << c.h;
        EXPECT_EQ(f.fmt.pix.sizeimage, c.gotW * c.gotH * 2);
    }

    // Negotiated 320 x 242 while the camera sends mode 0: streaming fails.
    setFormat(320, 242);
    const unsigned count = requestBuffers(2);
    for (unsigned i = 0; i < count; ++i) {
        ASSERT_EQ(queueBuffer(i), 0);
    }
    errno = 0;
    EXPECT_EQ(stream(VIDIOC_STREAMON), -1);
    EXPECT_EQ(errno, EIO);
}

// A refused STREAMON keeps the queued buffers queued until STREAMOFF.
TEST_F(FakeKernelTest, RefusedStreamOnKeepsBuffersUntilStreamOff) {
    setFormat(640, 964);
    ASSERT_GE(requestBuffers(2), 1u);
    ASSERT_EQ(queueBuffer(0), 0);
    kernel.failNextStreamOn(ENOSPC);
    errno = 0;
    EXPECT_EQ(stream(VIDIOC_STREAMON), -1);
    EXPECT_EQ(errno, ENOSPC);
    errno = 0;
    EXPECT_EQ(queueBuffer(0), -1);  // still queued
    EXPECT_EQ(errno, EINVAL);
    ASSERT_EQ(stream(VIDIOC_STREAMOFF), 0);
    EXPECT_EQ(queueBuffer(0), 0);
    EXPECT_EQ(stream(VIDIOC_STREAMON), 0);
    EXPECT_EQ(stream(VIDIOC_STREAMOFF), 0);
}

TEST_F(FakeKernelTest, InterruptsAndUnplug) {
    kernel.interruptEvery(2);
    v4l2_capability cap{};
    EXPECT_EQ(kernel.ioctl(fd, VIDIOC_QUERYCAP, &cap), 0);
    errno = 0;
    EXPECT_EQ(kernel.ioctl(fd, VIDIOC_QUERYCAP, &cap), -1);
    EXPECT_EQ(errno, EINTR);
    kernel.interruptEvery(0);

    kernel.unplug(0);
    errno = 0;
    EXPECT_EQ(kernel.ioctl(fd, VIDIOC_QUERYCAP, &cap), -1);
    EXPECT_EQ(errno, ENODEV);
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(kernel.poll(&p, 1, 0), 1);
    EXPECT_EQ(p.revents, POLLERR | POLLHUP);
    std::vector<std::string> names{"x"};
    ASSERT_TRUE(kernel.listDir(FakeKernel::kSysfs, names));
    EXPECT_TRUE(names.empty());  // the node left sysfs too
    EXPECT_EQ(kernel.close(fd), 0);
    EXPECT_EQ(kernel.openFds(), 0u);
}

TEST_F(FakeKernelTest, EventFdCountsAndWakesPoll) {
    const int ev = kernel.eventfd(0, 0);
    std::uint64_t v = 0;
    errno = 0;
    EXPECT_EQ(kernel.read(ev, &v, 8), -1);
    EXPECT_EQ(errno, EAGAIN);
    pollfd p{ev, POLLIN, 0};
    EXPECT_EQ(kernel.poll(&p, 1, 0), 0);
    const std::uint64_t two = 2;
    EXPECT_EQ(kernel.write(ev, &two, 8), 8);
    EXPECT_EQ(kernel.poll(&p, 1, -1), 1);
    EXPECT_EQ(kernel.read(ev, &v, 8), 8);
    EXPECT_EQ(v, 2u);
    kernel.close(ev);
}

}  // namespace
}  // namespace qor::emu
