#pragma once

#include <QString>
#include <QStringList>

class QTranslator;
class TVKLocalCommunication;
class TVKLoggerManager;

// The steps of the program's start-up that need neither the controller nor the connection, in the
// order main runs them. All run on the GUI thread, after the application object exists, except
// gfDisplayProblem.

// Qt's X11 platform aborts the process when it has no display, with advice that does not fit. Run
// before the application object exists: empty when the program can go on, otherwise the line to
// print before ending. The display is the one of "-display <name>" when given, else DISPLAY. Only
// the X11 platform is checked (the default one, unless the session is a Wayland one); a platform
// chosen by -platform or QT_QPA_PLATFORM is left to Qt.
QString gfDisplayProblem(const QStringList &arguments);

// Organisation, domain, application name and version; the log folder is derived from them.
void gfSetApplicationIdentity();

// "lumicaster.log" in the per-user application data folder, which is created when missing.
QString gfDefaultLogFilePath();

// With logging on: the manager's level, and file logging into the default log file unless the
// manager's own switches already opened one.
void gfSetUpLogging(TVKLoggerManager &manager, bool loggingEnabled, int level);

// The start banner naming the client's version, one info line each.
QStringList gfStartBanner(const QString &clientVersion);
void gfWriteStartBanner(const QString &clientVersion);

// Points GST_PLUGIN_PATH at "gstreamer-1.0" below the current directory when it is unset and that
// folder exists ("DEV_GST_PLUGIN_PATH" when it does not); nothing when it is set.
void gfSetGStreamerPluginPath();

// Loads the compiled-in catalogue of the system locale into the translator and installs it,
// loaded or not. True when one was loaded.
bool gfInstallTranslation(QTranslator &translator);

// The single-instance check on the channel. True when this process is the only
// instance (also when that cannot be determined); false when another instance runs, after telling it
// to show its status: the caller then ends with gfLeaveAsSecondInstance.
bool gfCheckSingleInstance(TVKLocalCommunication &channel);
// Runs the event loop for 1000 ms so that the message reaches the first instance.
void gfLeaveAsSecondInstance();

// An environment variable read as a decimal number; text that is not a number counts as 0.
int gfEnvironmentNumber(const char *name);
