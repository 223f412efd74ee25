#pragma once

#include <fstream>
#include <string>

/*
    The process's resident memory as Linux reports it, for the benchmarks
    that measure how much a transfer or an import adds at its highest.
*/
namespace qo::bench
{

/** Resident kilobytes: "VmHWM" (the high-water mark) or "VmRSS"; 0 when not reported. */
inline long residentKilobytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stol (line.substr (line.find (':') + 1));

    return 0;
}

/** Starts a new high-water mark at the current resident size (Linux 4.0 and later). */
inline void resetHighWaterMark()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

} // namespace qo::bench
