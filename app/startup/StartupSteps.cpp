/*
 * Provides start-up steps as free functions that keep no state of their own; what they share lives
 * in the process, in Qt's application identity, the environment and the log. The display check
 * only probes and reports. The identity has to be set before the default log path is asked for,
 * because Qt builds that folder from it. The single-instance check then decides whether the
 * process goes on or only runs a short event loop before it leaves.
 */
#include "StartupSteps.h"

#include "ICLoggerModel.h"
#include "TVKLocalCommunication.h"
#include "TVKLoggerManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <X11/Xlib.h>

#include <climits>
#include <cstdlib>

namespace {

// The platform Qt will load: the -platform argument, else QT_QPA_PLATFORM, else the X11 one unless
// the session says it is a Wayland one. Options after ':' are left out.
QString mfPlatformName(const QStringList &arguments)
{
    QString name;
    // There is no break, so the last pair wins. The bound i + 1 < size() ignores a trailing switch
    // that has no value.
    for (int i = 1; i + 1 < arguments.size(); ++i)
        if (arguments.at(i) == QLatin1String("-platform") || arguments.at(i) == QLatin1String("--platform"))
            name = arguments.at(i + 1);
    if (name.isEmpty())
        name = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
    // Only the exact word "wayland" selects Wayland; an unset or different session type counts as
    // X11.
    if (name.isEmpty())
        name = qgetenv("XDG_SESSION_TYPE") == "wayland" ? QStringLiteral("wayland") : QStringLiteral("xcb");
    // Cuts the options off so that the caller can compare the bare name: "xcb:option" becomes
    // "xcb".
    return name.section(QLatin1Char(':'), 0, 0);
}

// The display Qt's X11 platform opens: the value of the last "-display" (or "--display") that has
// one, as Qt takes the pair from the arguments, else DISPLAY (also for an empty value).
QByteArray mfDisplayName(const QStringList &arguments)
{
    QString name;
    // The index also skips the value, so a value that itself reads "-display" is not taken as
    // another switch. With "-display :0 -display :1" the result is ":1".
    for (int i = 1; i + 1 < arguments.size(); ++i)
        if (arguments.at(i) == QLatin1String("-display") || arguments.at(i) == QLatin1String("--display"))
            name = arguments.at(++i);
    return name.isEmpty() ? qgetenv("DISPLAY") : name.toLocal8Bit();
}

} // namespace

void gfSetApplicationIdentity()
{
    // Qt puts the organisation and application names into the per-user data path, so changing
    // either one moves the default log file.
    QCoreApplication::setOrganizationName(QStringLiteral("Kavro"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("lumicaster.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumicaster Client"));
    QCoreApplication::setApplicationVersion(QStringLiteral("02.07"));
}

QString gfDisplayProblem(const QStringList &arguments)
{
    if (mfPlatformName(arguments) != QLatin1String("xcb"))
        return {};
    const QByteArray name = mfDisplayName(arguments);
    // An empty name gets its own message, which tells the user what to set.
    if (name.isEmpty())
        return QStringLiteral("no X display: set DISPLAY");
    // A trial connection only, closed again below; Qt opens its own later. A null result means the
    // server could not be reached or refused the connection.
    Display *display = XOpenDisplay(name.constData());
    if (!display)
        return QStringLiteral("cannot open X display \"%1\"").arg(QString::fromLocal8Bit(name));
    XCloseDisplay(display);
    return {};
}

QString gfDefaultLogFilePath()
{
    // Qt lists the user's writable folder first. value(0) gives an empty string for an empty list,
    // where indexing would be out of range.
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation);
    const QString folder = folders.value(0);
    // Creates missing parent folders too, and succeeds when the folder is already there, so
    // repeated calls do no harm.
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("lumicaster.log"));
}

void gfSetUpLogging(TVKLoggerManager &manager, bool loggingEnabled, int level)
{
    if (!loggingEnabled)
        return;
    // The level is applied even when a log file is already open; only the choice of file below
    // depends on that.
    manager.mpSetLevel(level);
    QString fileName;
    // Only the return value matters here; the name itself is not used.
    if (!manager.mpGetLogFileName(fileName))
        manager.mpEnableFileLogging(gfDefaultLogFilePath());
}

QStringList gfStartBanner(const QString &clientVersion)
{
    QString osName = QSysInfo::prettyProductName();
    if (osName.isEmpty())
        osName = QStringLiteral("Unknown...");
    // The platform name is filled in only once the QGuiApplication object exists. __DATE__ and
    // __TIME__ are fixed when this source is compiled, so BUILD does not change when only other
    // sources are rebuilt.
    return {QStringLiteral("Lumicaster Client started."),
            QStringLiteral("=========================="),
            QStringLiteral("VERSION: %1").arg(clientVersion),
            QStringLiteral("BUILD: %1 %2").arg(QLatin1String(__DATE__), QLatin1String(__TIME__)),
            QStringLiteral("CPU CORES: %1").arg(QThread::idealThreadCount()),
            QStringLiteral("Window Manager: %1").arg(QGuiApplication::platformName()),
            QStringLiteral("OS VERSION: %1").arg(osName),
            QStringLiteral("QT VERSION: %1").arg(QLatin1String(qVersion())),
            QStringLiteral("Current directory: %1").arg(QDir::toNativeSeparators(QDir::currentPath()))};
}

void gfWriteStartBanner(const QString &clientVersion)
{
    for (const QString &line : gfStartBanner(clientVersion))
        gfLog(gLogInfo, line);
}

void gfSetGStreamerPluginPath()
{
    // True for an unset variable and also for one set to an empty text, so both are replaced.
    if (qEnvironmentVariableIsEmpty("GST_PLUGIN_PATH")) {
        const QString folder =
            QDir::toNativeSeparators(QDir::currentPath()) + QStringLiteral("/gstreamer-1.0");
        const QString value = QFileInfo(folder).isDir() ? folder : QStringLiteral("DEV_GST_PLUGIN_PATH");
        // Changes this process's environment. GStreamer reads the variable when it initialises, so
        // this step has to come before that.
        qputenv("GST_PLUGIN_PATH", value.toLocal8Bit());
    }
    // Reads the variable again, so the line shows the path in force even when it was set from
    // outside.
    gfLog(gLogDebug, QStringLiteral("Looking for GStreamer plugins in <%1>")
                         .arg(QString::fromLocal8Bit(qgetenv("GST_PLUGIN_PATH"))));
}

bool gfInstallTranslation(QTranslator &translator)
{
    // Qt tries the more specific name first and then shorter ones: for Austrian German
    // "lumicaster_de_AT.qm" before "lumicaster_de.qm". The leading ":" points into the compiled-in
    // resources.
    const bool loaded = translator.load(QLocale(), QStringLiteral("lumicaster"), QStringLiteral("_"),
                                        QStringLiteral("://translations"), QStringLiteral(".qm"));
    gfLog(gLogInfo, loaded ? QStringLiteral("Translation loaded successfully.")
                           : QStringLiteral("Translation not loaded successfully."));
    // Qt keeps only the pointer, so the translator must live as long as its texts are needed.
    QCoreApplication::installTranslator(&translator);
    return loaded;
}

bool gfCheckSingleInstance(TVKLocalCommunication &channel)
{
    channel.mpStartCommunication(0);
    // The state left by the start call decides: Serving makes this the first instance,
    // NotCommunicating falls back to the lock, and any other state counts as a reachable running
    // instance.
    switch (channel.mpGetState()) {
    case TVKLocalCommunication::Serving:
        return true;
    case TVKLocalCommunication::NotCommunicating:
        // Two clients driving one Button is what the check prevents: without the socket, a lock file
        // still tells whether another instance runs. Only where neither can be made does the client start
        // blind, since refusing would keep it from ever starting there.
        switch (channel.mpLockInstance()) {
        case TVKLocalCommunication::LockTaken:
            gfLog(gLogWarn,
                  QStringLiteral("Local communication problem: no other instance can reach this one, "
                                 "but none is running."));
            return true;
        case TVKLocalCommunication::LockHeldElsewhere:
            gfLog(gLogInfo,
                  QStringLiteral("Exiting because another instance is already running (it could not "
                                 "be told to show its status)."));
            return false;
        case TVKLocalCommunication::LockUnavailable:
            // Leaves only the inner switch; control goes on to the warning below and returns true.
            break;
        }
        gfLog(gLogWarn, QStringLiteral("Local communication problem. Cannot determine if application is "
                                       "already running or not."));
        return true;
    default:
        channel.mpSendMessage(QStringLiteral("showStatus"));
        gfLog(gLogInfo, QStringLiteral("Exiting because another instance is already running."));
        return false;
    }
}

void gfLeaveAsSecondInstance()
{
    // Has to be set before exec, which blocks until quit; the timer fires inside that loop.
    QTimer::singleShot(1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

int gfEnvironmentNumber(const char *name)
{
    // An unset variable gives an empty array, whose data is an empty C string, so the result is 0.
    const QByteArray text = qgetenv(name);
    // Leading digits count, as with the C library's conversion; anything else gives 0.
    const long value = std::strtol(text.constData(), nullptr, 10);
    // Where long has 64 bits, a value can exceed int; limiting it first turns 3000000000 into
    // 2147483647 instead of an unrelated number.
    return int(qBound(long(INT_MIN), value, long(INT_MAX)));
}
