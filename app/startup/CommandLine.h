#pragma once

#include <QString>
#include <QStringList>

// Exit codes of the program.
enum ExitCode : int
{
    gExitNormal = 0,           // normal end, also a second instance
    gExitDeploymentFailed = 1, // the shipped libraries could not be loaded
    gExitNoDisplay = 1,        // the X11 platform has no display to open
    gExitUsage = 2             // a switch without its value, or a value out of range
};

// The values the program's switches set; the defaults apply when a switch is absent.
struct CommandLineOptions
{
    bool loggingEnabled = false;
    int logLevel = 0; // debug
    bool autoShow = false;
    bool usbAudioEnabled = true;
    bool noVersionCheck = false;
    bool hybridConnectionMode = false;
    QString baseUnitAddress;
    quint16 baseUnitPort = 6542;
    bool bandwidthTest = false;
    QString bandwidthTestFileName;
    bool connectionTest = false;
    bool extendedDesktopTest = false;
    bool avSyncTest = false;
    bool codecStatistics = false;
    bool batteryStatistics = false;
    int batteryThreshold = 10;
    bool connectionDisabled = false;
    QString gstreamerSource;
    int capturingEngineType = 0; // not given
    QString osText;
    QString osColor;
    QString osContent;
    int osWidth = 0;
    int osHeight = 0;

    // The test driver's mode the switches ask for: 0 connection test, 1 bandwidth test,
    // 2 extended-desktop test, -1 none. The connection test wins over the others, the bandwidth
    // test over the extended-desktop test.
    int testerMode() const;
};

// What reading the switches gave: the values, the text to print on the standard output, the debug
// lines to log once logging exists, and whether the program goes on (exitCode < 0) or ends.
struct CommandLineResult
{
    CommandLineOptions options;
    QString output;
    QStringList logLines;
    int exitCode = -1;

    bool mpProceed() const { return exitCode < 0; }
};

// Reads the switches from the second argument on, one at a time, by exact, case-sensitive
// comparison. A valued switch takes the next argument whatever it looks like. An unknown argument
// (the logging manager's own switches included) prints "ERROR: Invalid switch ..." and parsing goes
// on. A missing value, an unknown capturing engine, the log level "status" and a port outside
// 1..65535 or a battery threshold outside 0..100 end parsing with gExitUsage.
CommandLineResult gfParseCommandLine(const QStringList &arguments);
