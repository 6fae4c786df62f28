// Captures what the library writes to standard error during a scope.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace qor::test {

class LogCapture {
public:
    LogCapture() { testing::internal::CaptureStderr(); }
    ~LogCapture() {
        if (!taken) {
            testing::internal::GetCapturedStderr();
        }
    }
    // Everything written so far; ends the capture.
    std::string text() {
        taken = true;
        return testing::internal::GetCapturedStderr();
    }

private:
    bool taken = false;
};

}  // namespace qor::test
