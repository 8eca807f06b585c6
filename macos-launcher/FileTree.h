#pragma once

#include <string>

// True when path names a directory (a symbolic link to one counts).
bool isDirectory(const std::string &path);

// Removes path and everything below it. Symbolic links inside the tree, and path itself when it is
// one, are removed as links: nothing outside the tree is touched. True when all of it went.
bool removeTree(const std::string &path);
