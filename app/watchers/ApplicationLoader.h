#pragma once

#include <QString>

// Waits, after the Button came back, until the program's own file can be opened again (the program
// usually runs from the Button's volume). Only logs what it found.
class ApplicationLoader
{
public:
    // Takes the program's path (GUI thread) and runs blockingLoad once in Qt's global thread pool;
    // returns at once. Nothing waits for the task.
    static void loadCurrentApplication();
    // The same for a given file.
    static void loadApplication(const QString &aApplicationPath);
    // Tries to open the file every 500 ms for up to 10000 ms; logs the outcome and the number of tries.
    static void blockingLoad(const QString &aApplicationPath);
};
