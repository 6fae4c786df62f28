// Small stages shared by the pipeline tests.
#pragma once

#include <sorrel/evt_thread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qor::test {

// Passes every frame on unchanged.
class PassStage : public EvtThread {
public:
    explicit PassStage(std::uint8_t maxQueue = 8) : maxQueue(maxQueue) {}
    std::uint8_t getMaxQueuingFrames() override { return maxQueue; }

private:
    std::uint8_t maxQueue;
};

// Counts what it sees, answers with chosen results, and can hold frames.
class CountingStage : public EvtThread {
public:
    explicit CountingStage(std::uint8_t maxQueue = 8) : maxQueue(maxQueue) {}
    std::uint8_t getMaxQueuingFrames() override { return maxQueue; }

    void hold(bool on) {
        {
            std::lock_guard lock(mtx);
            held = on;
        }
        cond.notify_all();
    }

    std::atomic<Result> propResult{Success};
    std::atomic<Result> imageResult{Success};
    std::atomic<int> props{0}, images{0}, resets{0}, users{0};
    std::atomic<unsigned char> lastCode{0};
    std::atomic<std::thread::id> propThread{};

protected:
    Result recvChgProp(const CameraProperty&) override {
        ++props;
        propThread = std::this_thread::get_id();
        return propResult;
    }
    Result recvImage(FrameData&) override {
        ++images;
        std::unique_lock lock(mtx);
        cond.wait_for(lock, std::chrono::seconds(5), [this] { return !held; });
        return imageResult;
    }
    void recvReset() override { ++resets; }
    Result recvUserEvent(unsigned char code, void* payload) override {
        ++users;
        lastCode = code;
        return payload == nullptr ? InvalidArgument : Success;
    }

private:
    std::uint8_t maxQueue;
    std::mutex mtx;
    std::condition_variable cond;
    bool held = false;
};

// Holds the first frame it gets inside recvImage until the stage is shut
// down, while later frames queue up at its input. Its shutdown ends the loop
// before the held frame is let go, so those frames are still queued when the
// worker has ended (a cancel wins over queued messages).
class JamStage : public EvtThread {
public:
    std::uint8_t getMaxQueuingFrames() override { return 8; }

    Result shutdown() override {
        if (isAwake() && inQue) {
            inQue->cancel();
        }
        {
            std::lock_guard lock(mtx);
            jammed = false;
        }
        cond.notify_all();
        return EvtThread::shutdown();
    }
    // Waits (at most 10 s) until a frame is held.
    bool waitJammed() {
        std::unique_lock lock(mtx);
        return cond.wait_for(lock, std::chrono::seconds(10), [this] { return holding; });
    }

    std::atomic<int> images{0}, users{0};

protected:
    Result recvImage(FrameData&) override {
        ++images;
        std::unique_lock lock(mtx);
        holding = jammed;
        cond.notify_all();
        cond.wait(lock, [this] { return !jammed; });
        holding = false;
        return Success;
    }
    Result recvUserEvent(unsigned char, void*) override {
        ++users;
        return Success;
    }

private:
    std::mutex mtx;
    std::condition_variable cond;
    bool jammed = true;  // only the first run of the stage jams
    bool holding = false;
};

}  // namespace qor::test
