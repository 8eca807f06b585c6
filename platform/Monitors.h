#pragma once

#include <QRect>
#include <QString>

#include <vector>

namespace platform {

// One monitor of the desktop. Numbers are positions in the display server's monitor list,
// counted from 1; every part of the program that names a display by number uses them.
struct Monitor
{
    int number = 0;
    QRect geometry;
    bool primary = false;
    QString name;
};

// The monitors in the display server's order; empty without a display.
std::vector<Monitor> listMonitors();
// The primary monitor: the one showing the primary output, else the first. False without a display.
bool primaryMonitor(Monitor *monitor);

} // namespace platform
