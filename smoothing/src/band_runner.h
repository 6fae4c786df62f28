// Runs a row-band job over a plane on one or two threads.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qor::smoothing {

// With two threads the caller filters the top half and a helper thread,
// started on first use and kept until the runner is destroyed, the bottom
// half. run() returns when both halves are done.
class BandRunner {
public:
    using Job = std::function<void(int y0, int y1)>;

    BandRunner() = default;
    ~BandRunner();
    BandRunner(const BandRunner&) = delete;
    BandRunner& operator=(const BandRunner&) = delete;

    // Runs `job` over rows [0, height) split into `threads` (1 or 2) bands.
    void run(int height, unsigned threads, const Job& job);

private:
    void helperMain();

    std::mutex mtx;
    std::condition_variable cond;
    std::thread helper;
    const Job* pending = nullptr;  // the helper's job, null when idle
    int bandY0 = 0;
    int bandY1 = 0;
    bool stop = false;
};

}  // namespace qor::smoothing
