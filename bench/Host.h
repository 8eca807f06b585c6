#pragma once

// The host a benchmark ran on, so that figures of different machines can be told apart.

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace bench {

inline void printHost()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, model = "unknown";
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    std::ifstream loadavg("/proc/loadavg");
    std::string load;
    loadavg >> load;
    std::printf("host: %s, %ld cores online, load %s\n", model.c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                load.c_str());
    std::fflush(stdout);
}

} // namespace bench
