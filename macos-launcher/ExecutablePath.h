#pragma once

#include <string>

// The folder the running launcher lives in (its path without the last component), of any length.
// Empty when the system cannot tell.
std::string getExecutablePath(int argc, char **argv);
