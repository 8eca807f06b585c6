#include "platform/linux/LogindSessionEventSource.h"

#include "platform/linux/Logind.h"
#include "platform/linux/X11DisplayChangeWatcher.h"

namespace platform {

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

LogindSessionEventSource::LogindSessionEventSource(const QDBusConnection &bus, bool watchDisplay,
                                                   QObject *parent)
    : SessionEventSource(parent), mvBus(bus), mvWatchDisplay(watchDisplay)
{
}

LogindSessionEventSource::~LogindSessionEventSource() = default;

bool LogindSessionEventSource::start()
{
    if (mvWatchDisplay && !mvDisplay) {
        mvDisplay = new X11DisplayChangeWatcher(this);
        connect(mvDisplay, &X11DisplayChangeWatcher::changed, this, &SessionEventSource::displayChanged);
        connect(mvDisplay, &X11DisplayChangeWatcher::compositionChanged, this,
                &SessionEventSource::compositionChanged);
        const bool started = mvDisplay->start();
        if (!started || !mvDisplay->watchesLayout())
            qWarning("[LogindSessionEventSource] No X display with RandR: display changes are not reported.");
        if (!started || !mvDisplay->watchesComposition())
            qWarning(
                "[LogindSessionEventSource] No X display with XFixes: composition changes are not reported.");
    }
    return mfSubscribe();
}

bool LogindSessionEventSource::mfSubscribe()
{
    if (!mvSessionPath.isEmpty())
        return true;
    if (!mvBus.isConnected())
        return false;
    QString error;
    const QString path = logind::ownSessionPath(mvBus, &error);
    if (path.isEmpty()) {
        qWarning("[LogindSessionEventSource] This program belongs to no login session: %s",
                 qPrintable(error));
        return false;
    }
    const QVariant id = logind::property(mvBus, path, logind::kSessionInterface, QStringLiteral("Id"));
    const QVariant active =
        logind::property(mvBus, path, logind::kSessionInterface, QStringLiteral("Active"));
    const QVariant locked =
        logind::property(mvBus, path, logind::kSessionInterface, QStringLiteral("LockedHint"));
    if (!id.isValid() || !active.isValid() || !locked.isValid())
        return false;
    const QString &service = logind::kService;
    const bool subscribed =
        mvBus.connect(service, path, logind::kSessionInterface, QStringLiteral("Lock"), this,
                      SLOT(mfOnLock())) &&
        mvBus.connect(service, path, logind::kSessionInterface, QStringLiteral("Unlock"), this,
                      SLOT(mfOnUnlock())) &&
        mvBus.connect(service, path, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                      SLOT(mfOnPropertiesChanged(QString, QVariantMap, QStringList))) &&
        mvBus.connect(service, logind::kManagerPath, logind::kManagerInterface, QStringLiteral("SessionNew"),
                      this, SLOT(mfOnSessionNew(QString, QDBusObjectPath))) &&
        mvBus.connect(service, logind::kManagerPath, logind::kManagerInterface,
                      QStringLiteral("SessionRemoved"), this,
                      SLOT(mfOnSessionRemoved(QString, QDBusObjectPath)));
    if (!subscribed)
        return false;
    mvSessionPath = path;
    mvSessionId = id.toString();
    mvActive = active.toBool();
    mvLocked = locked.toBool();
    return true;
}

void LogindSessionEventSource::mfOnLock()
{
    mfSetLocked(true);
}

void LogindSessionEventSource::mfOnUnlock()
{
    mfSetLocked(false);
}

void LogindSessionEventSource::mfOnPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                                     const QStringList &invalidated)
{
    if (interface != logind::kSessionInterface)
        return;
    // Values come with the signal, or only their names, to be read again.
    auto value = [&](const QString &name) {
        if (changed.contains(name))
            return changed.value(name);
        if (invalidated.contains(name))
            return logind::property(mvBus, mvSessionPath, logind::kSessionInterface, name);
        return QVariant();
    };
    const QVariant active = value(QStringLiteral("Active"));
    if (active.isValid())
        mfSetActive(active.toBool());
    const QVariant locked = value(QStringLiteral("LockedHint"));
    if (locked.isValid())
        mfSetLocked(locked.toBool());
}

bool LogindSessionEventSource::mfIsOwnSession(const QString &id, const QDBusObjectPath &path) const
{
    return id == mvSessionId || path.path() == mvSessionPath;
}

void LogindSessionEventSource::mfOnSessionNew(const QString &id, const QDBusObjectPath &path)
{
    if (mfIsOwnSession(id, path))
        emit sessionChanged(SessionLogon);
}

void LogindSessionEventSource::mfOnSessionRemoved(const QString &id, const QDBusObjectPath &path)
{
    if (mfIsOwnSession(id, path))
        emit sessionChanged(SessionLogoff);
}

void LogindSessionEventSource::mfSetLocked(bool locked)
{
    if (locked == mvLocked)
        return;
    mvLocked = locked;
    emit sessionChanged(locked ? SessionLock : SessionUnlock);
}

void LogindSessionEventSource::mfSetActive(bool active)
{
    if (active == mvActive)
        return;
    mvActive = active;
    emit sessionChanged(active ? ConsoleConnect : ConsoleDisconnect);
}

std::unique_ptr<SessionEventSource> createSessionEventSource()
{
    return std::make_unique<LogindSessionEventSource>(QDBusConnection::systemBus());
}

} // namespace platform
