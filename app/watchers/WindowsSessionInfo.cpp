/*
 * Relays platform notifications as Qt signals. The constructor connects the three signals of the
 * event source to the slots and then starts it; the slots log, except for composition changes, and
 * emit the matching signal. No state is kept between notifications, so repeated ones are passed on
 * each time.
 */
#include "WindowsSessionInfo.h"

#include "ICLoggerModel.h"
#include "platform/SessionEventSource.h"

WindowsSessionInfo::WindowsSessionInfo(QWidget *apParent)
    : WindowsSessionInfo(platform::createSessionEventSource(), apParent)
{
}

WindowsSessionInfo::WindowsSessionInfo(std::unique_ptr<platform::SessionEventSource> apSource,
                                       QWidget *apParent)
    : QWidget(apParent), mvSource(std::move(apSource))
{
    connect(mvSource.get(), &platform::SessionEventSource::sessionChanged, this,
            &WindowsSessionInfo::mpOnSessionChange);
    connect(mvSource.get(), &platform::SessionEventSource::displayChanged, this,
            &WindowsSessionInfo::mpOnDisplayChange);
    connect(mvSource.get(), &platform::SessionEventSource::compositionChanged, this,
            &WindowsSessionInfo::mpOnCompositionChange);
    // Started only after the connections are made, so a notification raised during the start is
    // not lost. A failed start is just logged: the object stays usable, and its slots can still be
    // called directly.
    if (mvSource->start())
        gfLog(gLogDebug,
              QStringLiteral("The application will be able to catch session change notifications."));
    else
        gfLog(gLogWarn,
              QStringLiteral("The application will not be able to catch session change notifications."));
}

WindowsSessionInfo::~WindowsSessionInfo()
{
    // Ends the source while this object is still whole, so that nothing it emits can reach a
    // partly destroyed receiver, and before the log line reports it.
    mvSource.reset();
    gfLog(gLogDebug, QStringLiteral("Application unregistered for session change notifications."));
}

void WindowsSessionInfo::mpOnSessionChange(int aCode)
{
    using Source = platform::SessionEventSource;
    // The code arrives as a plain int, so values outside the handled cases are possible; they fall
    // to the default and cause neither a log line nor a signal.
    switch (aCode) {
    case Source::ConsoleConnect:
        gfLog(gLogDebug, QStringLiteral("The console has been connected."));
        emit sgConsoleConnected();
        break;
    case Source::ConsoleDisconnect:
        gfLog(gLogDebug, QStringLiteral("The console has been disconnected."));
        emit sgConsoleDisconnected();
        break;
    case Source::SessionLogon:
        gfLog(gLogDebug, QStringLiteral("The system has been logged in."));
        emit sgLoggedIn();
        break;
    case Source::SessionLogoff:
        gfLog(gLogDebug, QStringLiteral("The system has been logged out."));
        emit sgLoggedOut();
        break;
    case Source::SessionLock:
        gfLog(gLogDebug, QStringLiteral("The system has been locked."));
        emit sgLocked();
        break;
    case Source::SessionUnlock:
        gfLog(gLogDebug, QStringLiteral("The system has been unlocked."));
        emit sgUnlocked();
        break;
    default:
        break;
    }
}

void WindowsSessionInfo::mpOnDisplayChange()
{
    gfLog(gLogDebug, QStringLiteral("The desktop configuration has changed - sending signal"));
    // Carries no details: receivers have to query the new screen layout themselves.
    emit sgDesktopConfigChanged();
}

void WindowsSessionInfo::mpOnCompositionChange(bool aEnabled)
{
    emit sgCompositionChanged(aEnabled);
}
