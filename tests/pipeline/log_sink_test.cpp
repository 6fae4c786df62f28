// The library's own words for an application: result names, and its log
// lines routed to the application's sink.
#include "log_capture.h"

#include <sorrel/sorrel.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qor {
namespace {

// Values 0 to 12 must map, in order, to the thirteen names in the table, and the neighbours just
// outside that range (13 and -1) must both fall back to "Unknown".
TEST(ResultName, NamesEveryResultAndNothingElse) {
    const char* const names[] = {"Success",      "Canceled",     "EndOfData", "NullPointer", "OutOfRange",
                                 "InvalidArgument", "InvalidState", "NotAvailable", "Timeout",
                                 "Empty",        "Full",         "Unsupported", "Failed"};
    // names[r] is compared with the Result whose value is r, so the table order has to follow the
    // enum's numbering.
    for (int r = 0; r <= 12; ++r) {
        EXPECT_STREQ(resultName(static_cast<Result>(r)), names[r]);
    }
    EXPECT_STREQ(resultName(static_cast<Result>(13)), "Unknown");
    EXPECT_STREQ(resultName(static_cast<Result>(-1)), "Unknown");
}

// Restores standard error at the end of a test, whatever happens.
struct SinkScope {
    // A null sink sends lines back to standard error, as the last test checks. Doing it in a
    // destructor undoes the sink even when an ASSERT returns from the test early.
    ~SinkScope() { setLogSink(nullptr); }
};

TEST(LogSink, ReceivesTheLibrarysLinesInsteadOfStandardError) {
    SinkScope scope;
    // The sink also runs on the worker thread below, so every push into the vector, and the later
    // reads, take this mutex.
    std::mutex mtx;
    std::vector<std::pair<LogLevel, std::string>> lines;
    setLogSink([&](LogLevel level, const char* line) {
        std::lock_guard lock(mtx);
        lines.emplace_back(level, line);
    });
    {
        // Standard error is captured only within this block. Expecting it empty shows that the
        // sink replaced standard error rather than adding to it.
        test::LogCapture stderrText;
        Result r = Failed;
        PlFw pl(static_cast<CameraType>(7), nullptr, r);  // logs "Invalid CameraType=7"
        EXPECT_EQ(r, OutOfRange);
        MsgQue que;
        MsgData msg;
        EXPECT_EQ(que.recv(msg, 0), Timeout);  // logs "recv queue timeout" on this thread
        std::thread worker([&] { EXPECT_EQ(que.recv(msg, 0), Timeout); });  // and on another
        worker.join();
        EXPECT_EQ(stderrText.text(), "");
    }
    std::lock_guard lock(mtx);
    // Three lines are expected: the construction error and two queue timeouts. They arrive in the
    // order they were logged, because the worker is joined before the check.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].first, LogLevel::Error);
    // rfind with position 0 only matches at the start, so this checks that the line begins with
    // the error tag.
    EXPECT_EQ(lines[0].second.rfind("[ERR][", 0), 0u) << lines[0].second;
    EXPECT_NE(lines[0].second.find("] Invalid CameraType=7\n"), std::string::npos) << lines[0].second;
    EXPECT_NE(lines[1].second.find("[ERR][recv:"), std::string::npos) << lines[1].second;
    // The message is the text after the first "] ", which closes the bracketed prefix.
    EXPECT_EQ(lines[1].second.substr(lines[1].second.find("] ") + 2), "recv queue timeout\n");
    // The timeout logged on the worker thread is identical to the one from this thread, so the
    // prefix has no part that depends on the thread.
    EXPECT_EQ(lines[2].second, lines[1].second);
}

TEST(LogSink, AnEmptySinkRestoresStandardErrorAndAThrowingSinkCannotEscape) {
    SinkScope scope;
    // Every line this sink receives throws. The recv below still returns Timeout, so the library
    // catches the exception instead of letting it reach the caller.
    setLogSink([](LogLevel, const char*) { throw 42; });
    MsgQue que;
    MsgData msg;
    EXPECT_EQ(que.recv(msg, 0), Timeout);  // the sink's exception stays inside
    setLogSink(nullptr);
    test::LogCapture stderrText;
    EXPECT_EQ(que.recv(msg, 0), Timeout);
    const std::string text = stderrText.text();
    EXPECT_EQ(text.rfind("[ERR][recv:", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.find("] ") + 2), "recv queue timeout\n");
}

}  // namespace
}  // namespace qor
