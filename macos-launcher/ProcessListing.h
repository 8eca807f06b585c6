#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Reading the output of `ps -ax`: four columns (PID, TT, TIME, and the command with its arguments)
// separated by blanks, one process a line. The header line is read like any other and matches nothing.

// The PID column of the first process that runs executable: its command is executable alone or
// executable followed by a space and arguments. Nothing when no process does.
std::optional<std::string> findProcess(std::string_view listing, std::string_view executable);

// A PID column as a process id: a whole decimal number above 0 that fits a pid_t, nothing otherwise.
std::optional<pid_t> parseProcessId(std::string_view column);
