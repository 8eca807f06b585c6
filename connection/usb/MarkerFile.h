#pragma once

// Marker files switch on diagnostic and security features of the Button link. They live at the
// root of the file system the program runs from; tests point a marker elsewhere.

#include <string>

// The path where the marker (a name such as "/.logtraffic") is looked for: its override when one
// is set, else the mount root of the working directory followed by the name.
std::string gfMarkerFilePath(const std::string &marker);
// Whether the marker exists and can be opened for reading.
bool gfMarkerFileExists(const std::string &marker);
// Points a marker at another path; an empty path removes the override.
void gfSetMarkerFileOverride(const std::string &marker, const std::string &path);

// The per-user folder for state files ($XDG_STATE_HOME or ~/.local/state, then lumicaster/), created
// with mode 0700 when missing. Empty when it cannot be made or is not a folder owned by the user.
std::string gfUserStateFolder();
