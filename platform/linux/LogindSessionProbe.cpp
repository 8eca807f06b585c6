/*
 * Answers questions about the login session by reading logind properties and the screen saver
 * extension afresh on each call; only the session's path is kept. Both logind questions go through
 * mfHasSession() first, which looks the path up once and settles the answer for the life of the
 * object. A result that cannot be obtained turns into a fixed default instead of an error, so
 * callers get no sign of it beyond the log.
 */
#include "platform/linux/LogindSessionProbe.h"

#include "platform/linux/Logind.h"

#include <QDBusObjectPath>

// After Qt's headers: Xlib's macros (CursorShape, None, Bool) break them.
#include "platform/linux/X11Display.h"

#include <X11/extensions/scrnsaver.h>

#include <memory>

namespace platform {

namespace {

const QString kFixedSessionId = QStringLiteral("console");

// Lets unique_ptr release memory that Xlib allocated, which must go to XFree() and not to delete.
struct XFreeDeleter
{
    void operator()(void *data) const { XFree(data); }
};

} // namespace

LogindSessionProbe::LogindSessionProbe(const QDBusConnection &bus) : mvBus(bus)
{
}

bool LogindSessionProbe::mfHasSession()
{
    if (!mvLookedUp) {
        // Set before the attempt, so a failed lookup is final too: neither it nor its warning is
        // repeated, and a session that appears later goes unnoticed.
        mvLookedUp = true;
        if (!mvBus.isConnected()) {
            qWarning("[LogindSessionProbe] No system bus: the session counts as active and unlocked.");
            return false;
        }
        QString error;
        mvSessionPath = logind::ownSessionPath(mvBus, &error);
        if (mvSessionPath.isEmpty())
            qWarning("[LogindSessionProbe] This program belongs to no login session (%s): the session counts "
                     "as active and unlocked.",
                     qPrintable(error));
    }
    return !mvSessionPath.isEmpty();
}

void LogindSessionProbe::mfWarnOnce(const QString &text)
{
    if (!mvWarned)
        qWarning("[LogindSessionProbe] %s", qPrintable(text));
    mvWarned = true;
}

QString LogindSessionProbe::consoleSessionId()
{
    if (!mfHasSession())
        return kFixedSessionId;
    const QString ownId =
        logind::property(mvBus, mvSessionPath, logind::kSessionInterface, QStringLiteral("Id")).toString();
    QString seatPath;
    const QString seat = logind::idOfPair(
        logind::property(mvBus, mvSessionPath, logind::kSessionInterface, QStringLiteral("Seat")), &seatPath);
    // A session without a seat has no console to compare with, so its own id is the answer. The
    // path "/" is how logind writes "no object".
    if (seat.isEmpty() || seatPath.isEmpty() || seatPath == QLatin1String("/"))
        return ownId;
    // The seat's active session may be another user's, so this id can differ from ownId.
    return logind::idOfPair(
        logind::property(mvBus, seatPath, logind::kSeatInterface, QStringLiteral("ActiveSession")));
}

bool LogindSessionProbe::isOwnSessionActive()
{
    if (!mfHasSession())
        return true;
    const QVariant active =
        logind::property(mvBus, mvSessionPath, logind::kSessionInterface, QStringLiteral("Active"));
    const QVariant locked =
        logind::property(mvBus, mvSessionPath, logind::kSessionInterface, QStringLiteral("LockedHint"));
    if (!active.isValid() || !locked.isValid()) {
        // A manager that stops answering must not hold the Button's detection back.
        mfWarnOnce(QStringLiteral("The session's state cannot be read; it counts as active and unlocked."));
        return true;
    }
    // A successful read arms the warning again, so each new run of failures is logged once.
    mvWarned = false;
    // A session in the foreground but locked (Active true, LockedHint true) gives false.
    return active.toBool() && !locked.toBool();
}

bool LogindSessionProbe::isScreenSaverRunning()
{
    Display *display = threadDisplay();
    int eventBase = 0, errorBase = 0;
    if (!display || !XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return false;
    std::unique_ptr<XScreenSaverInfo, XFreeDeleter> info(XScreenSaverAllocInfo());
    if (!info || !XScreenSaverQueryInfo(display, DefaultRootWindow(display), info.get()))
        return false;
    // Both other states, off and disabled, give false, just like a missing display or extension.
    return info->state == ScreenSaverOn;
}

std::unique_ptr<SessionProbe> createSessionProbe()
{
    return std::make_unique<LogindSessionProbe>(QDBusConnection::systemBus());
}

} // namespace platform
