#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace test_support {

// The peak resident memory of this process, which the kernel lets a process reset to its current
// size: a test measures the peak of one step as PeakBytes() after ResetPeak(), minus the resident
// size before it.
class ResidentMemory {
public:
    // Makes the peak the current resident size (Linux's clear_refs "5"); false where the kernel
    // does not offer it.
    static bool ResetPeak() {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        return static_cast<bool>(clear);
    }
    static std::uint64_t PeakBytes(const std::string& process = "self") {
        return StatusKilobytes(process, "VmHWM:") * 1024;
    }
    static std::uint64_t CurrentBytes(const std::string& process = "self") {
        return StatusKilobytes(process, "VmRSS:") * 1024;
    }

private:
    // A "kB" line of /proc/<process>/status; 0 when it cannot be read.
    static std::uint64_t StatusKilobytes(const std::string& process, const std::string& key) {
        std::ifstream status("/proc/" + process + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size()));
        }
        return 0;
    }
};

}  // namespace test_support
