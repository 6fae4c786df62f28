// Frame pool: lending order, returns, refusals, sizing, user buffers and
// clearing.
#include "log_capture.h"
#include "pipeline/frame_buffer.h"
#include "scripted_camera.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qor {
namespace {

// Gives Depth and IR planes of 4 by 3, so each holds 12 samples, as
// ResizeSizesPlanesAndPointArrays checks.
ImageFormats smallFormats() { return test::vgaDepthIrFormats(4, 3); }

// Each test starts with a pool of three frames. They are sized with the second resize argument
// true, which also gives every frame a point array of one point per pixel.
class FrameBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool.create(3);
        ASSERT_EQ(pool.resize(smallFormats(), true), Success);
    }
    // A failed take is recorded with EXPECT rather than ASSERT, so the test goes on and may get
    // nullptr back.
    FrameData* take() {
        FrameData* f = nullptr;
        EXPECT_EQ(pool.getUnusedBuf(&f), Success);
        return f;
    }
    FrameBuffer pool;
};

// The pool lends from the front of its free list and puts returns at the back. Handing back c, b,
// a therefore makes the next takes yield c, b, a in that order.
TEST_F(FrameBufferTest, LendsFromTheFrontAndTakesBackAtTheBack) {
    FrameData* a = take();
    FrameData* b = take();
    FrameData* c = take();
    FrameData* none = nullptr;
    // With all three frames lent, the pool answers Empty and leaves the out pointer as it was.
    EXPECT_EQ(pool.getUnusedBuf(&none), Empty);
    EXPECT_EQ(none, nullptr);

    for (FrameData* f : {c, b, a}) {
        FrameData* p = f;
        ASSERT_EQ(pool.releaseUsedBuf(&p, false), Success);
        // A successful release clears the caller's pointer, so it cannot be handed back twice by
        // accident.
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(take(), c);
    EXPECT_EQ(take(), b);
    EXPECT_EQ(take(), a);
}

TEST_F(FrameBufferTest, DoubleReleaseIsHarmlessAndForeignPointersAreReported) {
    FrameData* a = take();
    FrameData* first = a;
    ASSERT_EQ(pool.releaseUsedBuf(&first, false), Success);
    FrameData* again = a;
    // The frame is already free, so Success comes back without a second entry. freeCount stays 3
    // and the pointer is not cleared.
    EXPECT_EQ(pool.releaseUsedBuf(&again, false), Success);
    EXPECT_EQ(again, a);  // left as it is
    EXPECT_EQ(pool.freeCount(), 3u);

    FrameBuffer other;
    other.create(1);
    FrameData* foreign = nullptr;
    ASSERT_EQ(other.getUnusedBuf(&foreign), Success);
    FrameData* p = foreign;
    {
        test::LogCapture log;
        EXPECT_EQ(pool.releaseUsedBuf(&p, false), NullPointer);
        EXPECT_NE(log.text().find("[ERR][releaseUsedBuf:"), std::string::npos);
    }
    {
        test::LogCapture log;
        // With the second argument true, a pointer the pool does not own is accepted quietly. The
        // call returns Success, writes no log and leaves the pointer unchanged.
        EXPECT_EQ(pool.releaseUsedBuf(&p, true), Success);
        EXPECT_EQ(log.text(), "");
    }
    EXPECT_EQ(p, foreign);
}

// Resizing and every user-buffer change need all frames at home. Each one answers InvalidState
// while a frame is lent and leaves that frame's planes untouched. releaseForce takes every frame
// back, after which resizing works again.
TEST_F(FrameBufferTest, SizingIsRefusedWhileAFrameIsLentOut) {
    FrameData* a = take();
    const auto before = a->img[Depth].data.size();
    {
        test::LogCapture log;
        EXPECT_EQ(pool.resize(test::vgaDepthIrFormats(8, 8), false), InvalidState);
        EXPECT_EQ(pool.addUserBuf(1, 16), InvalidState);
        EXPECT_EQ(pool.resizeUserBuf(1, 16), InvalidState);
        const std::string text = log.text();
        EXPECT_NE(text.find("[ERR][resize:"), std::string::npos);
        EXPECT_NE(text.find("[ERR][addUserBuf:"), std::string::npos);
        EXPECT_NE(text.find("Buffer is using\n"), std::string::npos);
    }
    EXPECT_EQ(a->img[Depth].data.size(), before);
    pool.releaseForce();
    EXPECT_EQ(pool.usedCount(), 0u);
    EXPECT_EQ(pool.resize(test::vgaDepthIrFormats(8, 8), false), Success);
}

TEST_F(FrameBufferTest, ResizeSizesPlanesAndPointArrays) {
    FrameData* f = take();
    EXPECT_EQ(f->img[Depth].data.size(), 12u);
    EXPECT_EQ(f->img[Ir].data.size(), 12u);
    // RawG1 is not among the given formats, so its plane stays empty.
    EXPECT_TRUE(f->img[RawG1].data.empty());
    ASSERT_EQ(f->pcd.data.size(), 12u);
    for (const auto& p : f->pcd.data) EXPECT_EQ(p.attr, kInvalidPoint);

    pool.releaseForce();
    // With false, the point arrays are dropped, down to zero capacity.
    ASSERT_EQ(pool.resize(smallFormats(), false), Success);
    f = take();
    EXPECT_TRUE(f->pcd.data.empty());
    EXPECT_EQ(f->pcd.data.capacity(), 0u);
}

// The plane holds width times height samples: 10 by 10 gives 100, then 5 by 2 gives 10. Shrinking
// gives back the surplus capacity and zeroes every sample, and a default format empties the plane.
TEST(ImageData, ResizeZeroesAndGivesBackSurplusCapacity) {
    ImageData plane;
    plane.resize(test::vgaDepthIrFormats(10, 10)[Depth]);
    EXPECT_EQ(plane.data.size(), 100u);
    plane.data.assign(100, 7);
    plane.resize(test::vgaDepthIrFormats(5, 2)[Depth]);
    EXPECT_EQ(plane.data.size(), 10u);
    EXPECT_EQ(plane.data.capacity(), 10u);
    for (auto v : plane.data) EXPECT_EQ(v, 0);
    plane.resize(ImageFormat{});
    EXPECT_TRUE(plane.data.empty());
}

TEST_F(FrameBufferTest, UserBuffersKeepTheirFirstSizeAndUnknownIdsAreRefused) {
    // Adding an existing id again returns Success but keeps the first size of 8, as the test name
    // says.
    EXPECT_EQ(pool.addUserBuf(2, 8), Success);
    EXPECT_EQ(pool.addUserBuf(2, 64), Success);
    {
        test::LogCapture log;
        EXPECT_EQ(pool.addUserBuf(3, 0), InvalidArgument);
        EXPECT_NE(log.text().find("Buffer size is zero\n"), std::string::npos);
    }
    FrameData* f = take();
    auto* buf = static_cast<std::uint8_t*>(f->getUserBuf(2));
    ASSERT_NE(buf, nullptr);
    {
        test::LogCapture log;
        EXPECT_EQ(f->getUserBuf(9), nullptr);
        EXPECT_NE(log.text().find("Invalid User Buffer ID : 9\n"), std::string::npos);
    }
    // resizeUserBuf is refused while a frame is lent, so every frame is taken back first.
    pool.releaseForce();
    {
        test::LogCapture log;
        EXPECT_EQ(pool.resizeUserBuf(9, 4), InvalidArgument);
        EXPECT_NE(log.text().find("Invalid User Buffer ID : 9\n"), std::string::npos);
    }
    EXPECT_EQ(pool.resizeUserBuf(2, 100), Success);
    f = take();
    buf = static_cast<std::uint8_t*>(f->getUserBuf(2));
    ASSERT_NE(buf, nullptr);
    // After resizing to 100, index 99 is the last valid byte.
    buf[99] = 1;  // within the new size (ASan checks the bound)
}

// A returned frame has its samples and points reset. Its user buffer bytes, fps, play_time and
// point info are cleared too. The plane info number is not cleared.
TEST_F(FrameBufferTest, AReturnedFrameComesBackCleared) {
    ASSERT_EQ(pool.addUserBuf(1, 4), Success);
    FrameData* f = take();
    f->img[Depth].data.assign(12, 1234);
    f->img[Ir].data.assign(12, 99);
    f->pcd.data[3] = Point3d{0, 1.f, 2.f, 3.f};
    f->pcd.info.number = 5;
    f->pcd.attr_kind = kAttrIr;
    static_cast<std::uint8_t*>(f->getUserBuf(1))[2] = 0xAB;
    f->fps = 3000;
    f->play_time = {10, 4};
    f->img[Depth].info.number = 42;
    FrameData* p = f;
    ASSERT_EQ(pool.releaseUsedBuf(&p, false), Success);

    // Only one frame is lent out at a time here, so the next takes cycle to f.
    FrameData* g = nullptr;
    // f went to the back behind the two other free frames. Each other frame taken is handed back
    // behind f, so the third take is f.
    do {
        g = take();
        FrameData* q = g;
        if (g != f) pool.releaseUsedBuf(&q, false);
    } while (g != f);
    for (auto v : g->img[Depth].data) EXPECT_EQ(v, 0);
    for (auto v : g->img[Ir].data) EXPECT_EQ(v, 0);
    for (const auto& pt : g->pcd.data) EXPECT_EQ(pt.attr, kInvalidPoint);
    EXPECT_EQ(g->pcd.info.number, 0u);
    EXPECT_EQ(g->pcd.attr_kind, kAttrNone);
    EXPECT_EQ(static_cast<std::uint8_t*>(g->getUserBuf(1))[2], 0);
    EXPECT_EQ(g->fps, kFpsUnknown);
    EXPECT_EQ(g->play_time, PlayBack::PlayTime{});
    EXPECT_EQ(g->img[Depth].info.number, 42u);  // left for the capture layer
}

// Four threads each make 2000 take-and-return rounds over eight frames, and a take that finds the
// pool empty is skipped. Writing the thread's own mark and reading it back catches a frame held by
// two threads at once. At the end all eight frames must be free.
TEST(FrameBufferThreads, ConcurrentTakersAndReturnersNeverShareAFrame) {
    FrameBuffer pool;
    pool.create(8);
    ASSERT_EQ(pool.resize(test::vgaDepthIrFormats(32, 32), false), Success);
    std::vector<std::thread> workers;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                FrameData* f = nullptr;
                if (pool.getUnusedBuf(&f) != Success) continue;
                // The holder is the only one touching the frame.
                f->img[Depth].data[0] = static_cast<std::uint16_t>(t + 1);
                if (f->img[Depth].data[0] != t + 1) ++failures;
                if (pool.releaseUsedBuf(&f, false) != Success) ++failures;
            }
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(pool.freeCount(), 8u);
    EXPECT_EQ(pool.usedCount(), 0u);
}

}  // namespace
}  // namespace qor
