#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Starting the standard tools without a shell: each argument reaches the program exactly as given.
// The program (argv[0]) is looked up in PATH.

// Starts the program with standard output on outputFd (-1: the launcher's own). The child's pid, or
// -1 when it could not be started (no such program, no fork, no pipe).
pid_t startProgram(const std::vector<std::string> &argv, int outputFd = -1);

// Waits for a started program; true when it exited with status 0.
bool waitForProgram(pid_t pid);

// Runs the program to its end and returns what it wrote to standard output. Nothing when it could not
// be started, its output could not be read or it failed.
std::optional<std::string> readProgramOutput(const std::vector<std::string> &argv);
