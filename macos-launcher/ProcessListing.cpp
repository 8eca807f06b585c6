#include "ProcessListing.h"

#include <limits>

namespace {

struct ProcessLine
{
    std::string_view pid;
    std::string_view command;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view skipBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// Cuts the first column off text (which starts at it) and returns it.
std::string_view takeColumn(std::string_view &text)
{
    std::string_view::size_type end = 0;
    while (end < text.size() && !isBlank(text[end])) {
        ++end;
    }
    const std::string_view column = text.substr(0, end);
    text = skipBlanks(text.substr(end));
    return column;
}

std::optional<ProcessLine> splitLine(std::string_view line)
{
    line = skipBlanks(line);
    ProcessLine process;
    process.pid = takeColumn(line);
    const std::string_view tty = takeColumn(line);
    const std::string_view time = takeColumn(line);
    if (process.pid.empty() || tty.empty() || time.empty() || line.empty()) {
        return std::nullopt;
    }
    process.command = line;
    return process;
}

bool runs(std::string_view command, std::string_view executable)
{
    if (command.substr(0, executable.size()) != executable) {
        return false;
    }
    return command.size() == executable.size() || command[executable.size()] == ' ';
}

} // namespace

std::optional<std::string> findProcess(std::string_view listing, std::string_view executable)
{
    while (!listing.empty()) {
        const std::string_view::size_type end = listing.find('\n');
        const std::string_view line = listing.substr(0, end);
        listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
        const std::optional<ProcessLine> process = splitLine(line);
        if (process && runs(process->command, executable)) {
            return std::string(process->pid);
        }
    }
    return std::nullopt;
}

std::optional<pid_t> parseProcessId(std::string_view column)
{
    if (column.empty()) {
        return std::nullopt;
    }
    pid_t pid = 0;
    for (const char c : column) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        if (pid > (std::numeric_limits<pid_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        pid = pid * 10 + digit;
    }
    if (pid <= 0) {
        return std::nullopt;
    }
    return pid;
}
