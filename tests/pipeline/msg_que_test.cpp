// Message queue: order, one-shot cancel, timed and non-blocking receive.
#include "log_capture.h"

#include <sorrel/msg_que.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace qor {
namespace {

MsgData msg(std::uint32_t event, std::uintptr_t tag = 0) {
    return MsgData{event, reinterpret_cast<void*>(tag), Success};
}

// Five rounds of 11 sends and 11 polls wrap the ring. Then 5 sends, one poll and 95 more sends
// leave 99 messages queued while the ring is wrapped, and they must come out as events 1 to 99.
TEST(MsgQue, KeepsOrderAcrossRingGrowthAndWrapAround) {
    MsgQue q;
    MsgData out;
    // Wrap the ring several times before it has to grow, then grow it while
    // it is wrapped.
    for (std::uint32_t round = 0; round < 5; ++round) {
        for (std::uint32_t i = 0; i < 11; ++i) q.send(msg(i));
        for (std::uint32_t i = 0; i < 11; ++i) {
            ASSERT_EQ(q.poll(out), Success);
            ASSERT_EQ(out.event, i);
        }
    }
    for (std::uint32_t i = 0; i < 5; ++i) q.send(msg(i));
    ASSERT_EQ(q.poll(out), Success);
    for (std::uint32_t i = 5; i < 100; ++i) q.send(msg(i));
    // 5 sent, minus 1 polled, plus 95 sent, gives 99.
    EXPECT_EQ(q.getQueNum(), 99u);
    for (std::uint32_t i = 1; i < 100; ++i) {
        ASSERT_EQ(q.recv(out), Success);
        ASSERT_EQ(out.event, i);
    }
    // poll on an empty queue answers Empty instead of blocking.
    EXPECT_EQ(q.poll(out), Empty);
}

// Four senders each send 2000 events tagged with their index. Messages from different senders may
// interleave, but each sender's events must arrive as 0, 1, 2 and so on.
TEST(MsgQue, SeveralSendersKeepTheirOwnOrder) {
    MsgQue q;
    constexpr int kSenders = 4;
    constexpr std::uint32_t kEach = 2000;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&q, s] {
            for (std::uint32_t i = 0; i < kEach; ++i) q.send(msg(i, static_cast<std::uintptr_t>(s)));
        });
    }
    std::vector<std::uint32_t> next(kSenders, 0);
    for (std::uint32_t n = 0; n < kSenders * kEach; ++n) {
        MsgData out;
        ASSERT_EQ(q.recv(out), Success);
        const auto sender = reinterpret_cast<std::uintptr_t>(out.payload);
        // next[sender] holds the event expected next from that sender, so any reordering within
        // one sender fails here.
        ASSERT_EQ(out.event, next[sender]++) << "sender " << sender;
    }
    // The senders are joined only after all 8000 messages are received; recv blocks until each one
    // arrives.
    for (auto& t : senders) t.join();
}

TEST(MsgQue, CancelIsAOneShotTokenThatWinsOverQueuedMessages) {
    MsgQue q;
    q.send(msg(7));
    q.cancel();
    // The cancel token is kept apart from the messages, so the count stays at the one queued
    // message.
    EXPECT_EQ(q.getQueNum(), 1u);  // a pending cancel is not a message
    MsgData out = msg(99);
    // The pending cancel is reported before the queued message 7, and out keeps the value 99 it
    // had.
    EXPECT_EQ(q.recv(out), Canceled);
    EXPECT_EQ(out.event, 99u);  // untouched
    // The first recv used up the token, so this recv gets the message.
    EXPECT_EQ(q.recv(out), Success);
    EXPECT_EQ(out.event, 7u);

    q.cancel();
    EXPECT_EQ(q.recv(out, 1000), Canceled);  // the timed form consumes it too
    q.send(msg(8));
    EXPECT_EQ(q.recv(out, 0), Success);
    EXPECT_EQ(out.event, 8u);
}

// poll neither reports nor consumes a pending cancel. The zero-wait recv that follows still sees
// it, and resetCancel discards a token without receiving it.
TEST(MsgQue, PollIgnoresAndKeepsThePendingCancel) {
    MsgQue q;
    q.cancel();
    MsgData out;
    EXPECT_EQ(q.poll(out), Empty);
    EXPECT_EQ(q.recv(out, 0), Canceled);
    q.cancel();
    q.resetCancel();
    EXPECT_EQ(q.recv(out, 0), Timeout);
}

TEST(MsgQue, CancelReleasesABlockedReceiver) {
    MsgQue q;
    Result r = Success;
    std::thread receiver([&] {
        MsgData out;
        r = q.recv(out);
    });
    // The sleep lets the receiver block first. If cancel came before recv, the token would stay
    // pending and recv would still return Canceled, so the result holds either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    q.cancel();
    receiver.join();
    EXPECT_EQ(r, Canceled);
}

TEST(MsgQue, TimedReceiveWaitsForAMessageOrTimesOutWithALogLine) {
    MsgQue q;
    MsgData out;
    {
        test::LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(q.recv(out, 0), Timeout);
        // A zero timeout returns at once; the 500 ms bound only allows for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        EXPECT_NE(log.text().find("recv queue timeout\n"), std::string::npos);
    }
    {
        test::LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(q.recv(out, 30), Timeout);
        // The timed form waits the full 30 ms before giving up and logs an error line for it.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
        const std::string text = log.text();
        EXPECT_EQ(text.rfind("[ERR][recv:", 0), 0u) << text;
        EXPECT_NE(text.find("] recv queue timeout\n"), std::string::npos) << text;
    }
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        q.send(msg(5));
    });
    // The sender posts after 10 ms, well within the 5000 ms limit, so the timed recv returns the
    // message as soon as it arrives.
    EXPECT_EQ(q.recv(out, 5000), Success);
    EXPECT_EQ(out.event, 5u);
    sender.join();
}

// The deadline form: the same outcomes as the timed form, but a deadline
// that passes is an expected answer, not logged.
TEST(MsgQue, ReceiveUntilADeadlineTimesOutQuietly) {
    using Clock = std::chrono::steady_clock;
    MsgQue q;
    MsgData out;
    test::LogCapture log;
    // A deadline already in the past, with nothing queued, returns Timeout without waiting.
    EXPECT_EQ(q.recvUntil(out, Clock::now() - std::chrono::seconds(1)), Timeout);  // already past
    const auto deadline = Clock::now() + std::chrono::milliseconds(40);
    EXPECT_EQ(q.recvUntil(out, deadline), Timeout);
    EXPECT_GE(Clock::now(), deadline);
    q.send(msg(3));
    // A queued message is returned even though the deadline has passed, because no wait is needed.
    EXPECT_EQ(q.recvUntil(out, Clock::now() - std::chrono::seconds(1)), Success);  // a queued message needs no wait
    EXPECT_EQ(out.event, 3u);
    q.cancel();
    q.send(msg(4));
    // With both a cancel token and a message pending, Canceled wins and uses the token up, so the
    // next call gets message 4.
    EXPECT_EQ(q.recvUntil(out, Clock::now() + std::chrono::seconds(5)), Canceled);  // the token wins and is used up
    EXPECT_EQ(q.recvUntil(out, Clock::now() + std::chrono::seconds(5)), Success);
    EXPECT_EQ(out.event, 4u);
    // None of the recvUntil timeouts above logged anything, unlike the recv timeouts in the test
    // before.
    EXPECT_EQ(log.text(), "");
}

}  // namespace
}  // namespace qor
