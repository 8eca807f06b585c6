#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class ICConsoleLogger;
class ICLoggerFile;
class ICLoggerObserver;
class ICSysLogger;

// Sets up the log sinks from the program's arguments and lets start-up change the level and turn the
// log file on later. Installs the Qt message handler (which stays installed after the manager goes).
// Every sink runs in a thread of its own; the default logging model owns them, the manager removes
// them when it is deleted. Called from the start-up thread only.
//
// Switches (exact, case-sensitive): "-debuglogging" (level 0), "-filelogging", "-logfile <name>"
// (default "baseunit.txt"; does not turn file logging on by itself), "-consolelogging", "-syslogging".
class TVKLoggerManager : public QObject
{
    Q_OBJECT
public:
    explicit TVKLoggerManager(const QStringList &arguments);
    ~TVKLoggerManager() override;

    // Each replaces a sink of its kind, at the manager's level.
    void mpEnableFileLogging(const QString &fileName);
    void mpEnableConsoleLogging();
    void mpEnableSysLogging();

    // Sets the level on the manager and on every sink it attached.
    void mpSetLevel(int level);
    int mpGetLevel() const { return mvLevel; }
    // False when no file sink is attached, or when its file could not be opened (nothing reaches it).
    bool mpGetLogFileName(QString &fileName) const;

    // The attached sinks in attach order.
    QList<ICLoggerObserver *> mpGetSinks() const { return mvSinks; }

private:
    void mfParseArguments(const QStringList &arguments);
    void mfReplace(ICLoggerObserver *&slot, ICLoggerObserver *sink);

    int mvLevel = 2;
    QList<ICLoggerObserver *> mvSinks;
    ICLoggerObserver *mvFileSink = nullptr;
    ICLoggerObserver *mvConsoleSink = nullptr;
    ICLoggerObserver *mvSysSink = nullptr;
};
