/*
 * Samples, from /proc, the CPU time of each thread in this process and the process's memory use.
 * readThreadCpu walks /proc/self/task, sums each other thread's user and system ticks from its
 * stat file, and files them under the prefix of its comm name. It then reads the calling thread's
 * time from that thread's own clock. residentMb and peakResidentMb share statusMb, which scans
 * /proc/self/status for a single key.
 */
#include "thread_cpu.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qor::bench {

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ThreadCpu readThreadCpu() {
    ThreadCpu cpu;
    // The calling thread is skipped in the loop because its finer-grained thread clock is read at
    // the end.
    const auto self = static_cast<long>(syscall(SYS_gettid));
    // With 100 ticks per second, tick is 0.01 s, so 250 summed ticks become 2.5 s.
    const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const long tid = std::strtol(task.path().filename().c_str(), nullptr, 10);
        if (tid == self) {
            continue;
        }
        const std::string stat = readFile(task.path() / "stat");
        // The last ')' is used because the parenthesised name may itself hold spaces or ')'. close
        // + 2 skips ") " so that parsing starts at field 3.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        double ticks = 0.0;
        // Fields 3 (state) .. 15 (stime); utime is 14.
        for (int n = 3; n <= 15 && fields >> field; ++n) {
            if (n == 14 || n == 15) {
                ticks += std::strtod(field.c_str(), nullptr);
            }
        }
        const std::string comm = readFile(task.path() / "comm");
        if (comm.rfind("llvmpipe", 0) == 0) {
            cpu.llvmpipe += ticks * tick;
        } else if (comm.rfind("pcd-render", 0) == 0) {
            cpu.render += ticks * tick;
        } else {
            cpu.other += ticks * tick;
        }
    }
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    cpu.main = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    return cpu;
}

namespace {

double statusMb(const char* key) {
    std::istringstream status(readFile("/proc/self/status"));
    const std::string prefix = std::string(key) + ":";
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            // strtod skips the spaces after the colon and stops at " kB". For example, "VmRSS:
            // 204800 kB" gives 200 MB. A missing key gives 0.0.
            return std::strtod(line.c_str() + prefix.size(), nullptr) / 1024.0;
        }
    }
    return 0.0;
}

}  // namespace

double residentMb() { return statusMb("VmRSS"); }

double peakResidentMb() { return statusMb("VmHWM"); }

}  // namespace qor::bench
