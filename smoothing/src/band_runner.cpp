/*
 * Splits rows between the calling thread and a lazily started helper thread: run() hands the
 * helper the lower band through pending, bandY0 and bandY1 under mtx, does the upper band itself,
 * then waits on cond until the helper clears pending; the destructor sets stop and joins.
 */
#include "band_runner.h"

namespace qor::smoothing {

BandRunner::~BandRunner() {
    if (helper.joinable()) {
        {
            std::lock_guard lock(mtx);
            stop = true;
        }
        cond.notify_all();
        helper.join();
    }
}

void BandRunner::run(int height, unsigned threads, const Job& job) {
    if (threads < 2 || height < 2) {
        job(0, height);
        return;
    }
    if (!helper.joinable()) {
        helper = std::thread(&BandRunner::helperMain, this);
    }
    // Height 7: the caller takes rows 0..2, the helper rows 3..6.
    const int split = height / 2;
    {
        std::lock_guard lock(mtx);
        pending = &job;
        bandY0 = split;
        bandY1 = height;
    }
    cond.notify_all();
    job(0, split);
    std::unique_lock lock(mtx);
    cond.wait(lock, [this] { return pending == nullptr; });
}

void BandRunner::helperMain() {
    std::unique_lock lock(mtx);
    for (;;) {
        cond.wait(lock, [this] { return stop || pending != nullptr; });
        if (stop) {
            return;
        }
        const Job* job = pending;
        const int y0 = bandY0;
        const int y1 = bandY1;
        lock.unlock();
        (*job)(y0, y1);
        lock.lock();
        pending = nullptr;
        cond.notify_all();
    }
}

}  // namespace qor::smoothing
