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
