// Once a pipeline runs, passing frames must not allocate: every allocation
// in the process is counted while frames flow after a warm-up.
#include "scripted_camera.h"
#include "stages.h"
#include "test_pipeline.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Counting is off by default and is switched on only around the measured run, so allocations made
// by setup, warm-up and gtest itself are not counted.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// Every throwing form of operator new in the process lands here, including those on the pipeline's
// worker threads. A zero-byte request is turned into one byte so malloc is asked for a real block,
// and a failed malloc throws std::bad_alloc as a throwing new must.
void* allocate(std::size_t n) {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(n == 0 ? 1 : n)) {
        return p;
    }
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
// The nothrow forms allocate with malloc but are not counted.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n == 0 ? 1 : n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n == 0 ? 1 : n); }
// Every new form above gets its memory from malloc, so every delete form, sized or not, hands the
// pointer back to std::free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace qor {
namespace {

TEST(SteadyState, FramesFlowWithoutAllocating) {
    test::ScriptedCamera::Script script;
    script.interval = std::chrono::microseconds(500);
    auto pl = test::makePipeline(std::make_unique<test::ScriptedCamera>(script));
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<EvtThread> stage = std::make_shared<test::PassStage>();
        unsigned short id = 0;
        ASSERT_EQ(pl->addPlProc(stage, 32, id), Success);
    }
    ASSERT_EQ(pl->wakeupPl(0, false, nullptr), Success);
    ASSERT_EQ(pl->startCapture(), Success);

    // Each event is taken with a blocking getEvent and its buffer is released at once, so buffers
    // go back to the pipeline before the next frame. The lambda returns false on the first failing
    // call, and the caller asserts on that after counting is switched off.
    auto run = [&](int frames) {
        int received = 0;
        while (received < frames) {
            unsigned short proc = 0;
            FrameData* frame = nullptr;
            if (pl->getEvent(proc, &frame, true) != Success) return false;
            ++received;
            if (pl->releaseBuf(&frame) != Success) return false;
        }
        return true;
    };
    ASSERT_TRUE(run(100));  // warm-up: queues reach their working size
    counting = true;
    const bool ok = run(300);
    counting = false;
    ASSERT_TRUE(ok);
    // A single allocation by any thread during the 300 measured frames fails the test.
    EXPECT_EQ(allocations.load(), 0);
    ASSERT_EQ(pl->stopCapture(), Success);
}

}  // namespace
}  // namespace qor
