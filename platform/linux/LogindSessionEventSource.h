#pragma once

#include "platform/SessionEventSource.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace platform {

class X11DisplayChangeWatcher;

// Session changes from logind on the given bus, for this process's own session: Lock/Unlock and the
// LockedHint property give lock and unlock (each state once), the Active property console connect
// and disconnect, the manager's SessionNew/SessionRemoved of this session log-on and log-off.
// Signals are taken only from the manager's owner on the bus, never from another sender. Display
// changes come from the X display's RandR notifications when watchDisplay is set, composition changes
// from the owner of the compositing manager's selection on that display. Lives in the GUI thread.
class LogindSessionEventSource : public SessionEventSource
{
    Q_OBJECT
public:
    explicit LogindSessionEventSource(const QDBusConnection &bus, bool watchDisplay = true,
                                      QObject *parent = nullptr);
    ~LogindSessionEventSource() override;

    bool start() override;

private slots:
    void mfOnLock();
    void mfOnUnlock();
    void mfOnPropertiesChanged(const QString &interface, const QVariantMap &changed,
                               const QStringList &invalidated);
    void mfOnSessionNew(const QString &id, const QDBusObjectPath &path);
    void mfOnSessionRemoved(const QString &id, const QDBusObjectPath &path);

private:
    bool mfSubscribe();
    bool mfIsOwnSession(const QString &id, const QDBusObjectPath &path) const;
    void mfSetLocked(bool locked);
    void mfSetActive(bool active);

    QDBusConnection mvBus;
    bool mvWatchDisplay;
    X11DisplayChangeWatcher *mvDisplay = nullptr;
    QString mvSessionPath;
    QString mvSessionId;
    bool mvLocked = false;
    bool mvActive = true;
};

} // namespace platform
