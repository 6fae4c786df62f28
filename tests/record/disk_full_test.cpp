// A volume that fills during a recording, for real: a child process records
// under a small file-size limit (RLIMIT_FSIZE, SIGXFSZ ignored), so its
// writes fail with EFBIG part-way through a frame.
#include "rec_test_util.h"

#include "record/rec_format.h"

#include <sorrel/record.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qor {
namespace {

namespace fs = std::filesystem;

struct ChildReport {
    std::int32_t failedAt = -1;  // 0-based frame whose recFrame failed
    std::int32_t result = 0;
};

TEST(RecorderDiskFull, WriteFailureEndsTheRecordingAndEarlierFramesPlay) {
    test::TempDir tmp;
    test::FakeFreeSpace space;  // the file-size limit, not the free-space rule, stops this one
    auto param = test::recInfo(tmp.path(), 50, 100, 32, 8, 3000);
    const std::uint64_t frameSize = recfmt::frameRecordSize(param.formats);  // 3456 bytes
    const std::uint64_t limit = 50000;

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{limit, limit};
        setrlimit(RLIMIT_FSIZE, &lim);
        ChildReport report;
        Record::Record rec;
        if (rec.openRec(param) == Success) {
            Frame frame;
            for (std::uint32_t i = 0; i < param.rec_frames; ++i) {
                test::fillFrame(frame, param.formats, i);
                const Result r = rec.recFrame(frame);
                if (r != Success) {
                    report = ChildReport{static_cast<std::int32_t>(i), r};
                    break;
                }
            }
            rec.closeRec();
        }
        const ssize_t w = write(fds[1], &report, sizeof(report));
        _exit(w == sizeof(report) ? 0 : 1);
    }
    close(fds[1]);
    ChildReport report;
    ASSERT_EQ(read(fds[0], &report, sizeof(report)), static_cast<ssize_t>(sizeof(report)));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Each frame is written when it is recorded: the 15th frame hits the
    // limit part-way and reports the failure; the 14 before it are whole.
    EXPECT_EQ(report.result, Failed);
    EXPECT_EQ(report.failedAt, 14);

    std::vector<fs::path> recs(fs::directory_iterator(tmp.path()), fs::directory_iterator());
    ASSERT_EQ(recs.size(), 1u);
    const fs::path image = recs[0] / "RecImage_00000000.raw";
    EXPECT_EQ(fs::file_size(image), limit) << "the file ends in a partial frame record";

    const std::uint32_t whole = static_cast<std::uint32_t>(limit / frameSize);  // 14
    std::uint32_t next = 0;
    const std::uint32_t played = test::playAll(recs[0], [&](const FrameData& f) {
        EXPECT_TRUE(test::sameAsFilled(f, param.formats, next));
        ++next;
    });
    EXPECT_EQ(played, whole);
}

}  // namespace
}  // namespace qor
