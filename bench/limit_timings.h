#pragma once

// Wall-time rounds of a query against a limit, with the thread's CPU time
// beside them: the limit is about wall time, and the CPU time shows how much
// of a miss is other load on the machine or waiting for the disk.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <time.h>
#include <vector>

namespace limittimings {

inline double cpuMs(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

struct Timings {
    // The calling thread's CPU time, or the whole process's for work handed
    // to a thread of its own.
    clockid_t cpuClock = CLOCK_THREAD_CPUTIME_ID;
    std::vector<double> ms;
    std::vector<double> cpuMs;

    void time(const std::function<void()>& work) {
        const double cpuStart = limittimings::cpuMs(cpuClock);
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpuMs.push_back(limittimings::cpuMs(cpuClock) - cpuStart);
    }

    void report(const char* what, double limitMs) {
        std::sort(ms.begin(), ms.end());
        std::sort(cpuMs.begin(), cpuMs.end());
        const double median = ms[ms.size() / 2];
        std::printf("%-48s median %.3f ms (min %.3f, max %.3f; CPU median %.3f) over %zu rounds;"
                    " / limit %.0f ms = %.3f (max %.3f): %s\n",
                    what, median, ms.front(), ms.back(), cpuMs[cpuMs.size() / 2], ms.size(), limitMs,
                    median / limitMs, ms.back() / limitMs, median <= limitMs ? "met" : "MISSED");
    }
};

} // namespace limittimings
