#pragma once
// Clocks every benchmark prints side by side: wall time, CPU time (process
// and calling thread) and the machine's load average, since on a shared
// machine the wall time includes waiting for a core.
#include <cstdio>
#include <ctime>

namespace bench {

inline double clockMs(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
inline double wallMs() {
    return clockMs(CLOCK_MONOTONIC);
}
inline double processCpuMs() {
    return clockMs(CLOCK_PROCESS_CPUTIME_ID);
}
inline double threadCpuMs() {
    return clockMs(CLOCK_THREAD_CPUTIME_ID);
}

// "load 3.21 2.80 1.95" (1, 5 and 15 minutes), or "load ?" when unreadable.
struct Load {
    char text[64] = "load ?";
    Load() {
        double a = 0, b = 0, c = 0;
        if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
            if (std::fscanf(f, "%lf %lf %lf", &a, &b, &c) == 3)
                std::snprintf(text, sizeof text, "load %.2f %.2f %.2f", a, b, c);
            std::fclose(f);
        }
    }
};

inline void printLoad(const char* when = "") {
    std::printf("%s%s%s\n", when, *when ? " " : "", Load().text);
}

} // namespace bench
