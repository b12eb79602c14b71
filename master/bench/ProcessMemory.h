#pragma once
// Benchmarks only: this process's memory as the kernel counts it (/proc/self/status).
#include <fstream>
#include <string>

namespace varnel::bench {

// A value in KiB of /proc/self/status, such as "VmRSS:" or "VmHWM:" (the peak); 0 when missing.
inline long procStatusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == key) {
            long kib = 0;
            status >> kib;
            return kib;
        }
    return 0;
}

// The peak ("VmHWM:") counts from now on.
inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace varnel::bench
