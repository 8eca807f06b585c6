#pragma once

// The targets a benchmark prints. Each one is printed with its verdict and a missed one is remembered,
// so that the benchmark's exit status says whether all were met and scripts/bench.sh can name the
// benchmarks that missed one.

#include <cstdarg>
#include <cstdio>

namespace bench {

// The exit status of a benchmark that ran to its end but missed a printed target; a benchmark that
// could not run ends with 1.
constexpr int kTargetMissedStatus = 3;

class Targets
{
public:
    // Prints the line (a printf format without the newline) followed by " [met]" or " [MISSED]".
    bool check(bool met, const char *format, ...) __attribute__((format(printf, 3, 4)))
    {
        va_list arguments;
        va_start(arguments, format);
        char line[512];
        std::vsnprintf(line, sizeof line, format, arguments);
        va_end(arguments);
        std::printf("%s [%s]\n", line, met ? "met" : "MISSED");
        std::fflush(stdout);
        ++mvChecked;
        if (!met)
            ++mvMissed;
        return met;
    }

    // Prints how many targets were missed and returns the benchmark's exit status.
    int finish() const
    {
        if (mvMissed == 0) {
            std::printf("all %d targets met\n", mvChecked);
            std::fflush(stdout);
            return 0;
        }
        std::printf("%d of %d targets MISSED\n", mvMissed, mvChecked);
        std::fflush(stdout);
        return kTargetMissedStatus;
    }

private:
    int mvMissed = 0;
    int mvChecked = 0;
};

} // namespace bench
