/*
 * Plays logind on a private bus from a thread of its own. Each public setter goes through mfRun,
 * which calls the mf method of the matching name in that thread and waits for it. There the method
 * changes the fields of the exported manager, session or seat object, which D-Bus property reads
 * then return, and sends signals where the change calls for them. The constructor and destructor
 * start and stop the service the same way.
 */
#include "FakeLogind.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

const QString FakeLogind::kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

namespace {

// mfStop and mfPropertyChanged find the connection again by this name. Names are shared by the
// whole process, so only one fake can run at a time.
const QString kConnectionName = QStringLiteral("fake-logind");

} // namespace

// The order of the fields sets the D-Bus signature, a string and then an object path; the reading
// operator must keep the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const LogindRef &ref)
{
    argument.beginStructure();
    argument << ref.id << ref.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, LogindRef &ref)
{
    argument.beginStructure();
    argument >> ref.id >> ref.path;
    argument.endStructure();
    return argument;
}

FakeLogind::FakeLogind(const QString &busAddress)
{
    qDBusRegisterMetaType<LogindRef>();
    // From here on, queued calls to this object run in mvThread. The thread must be started before
    // the first mfRun, which would otherwise wait forever.
    moveToThread(&mvThread);
    mvThread.start();
    // Waits for mfStart to finish, so isRunning is meaningful as soon as the constructor returns.
    mfRun("mfStart", Q_ARG(QString, busAddress));
}

FakeLogind::~FakeLogind()
{
    // The stop needs the thread's event loop, so it comes before quit; after that, a blocking call
    // would never return.
    mfRun("mfStop");
    mvThread.quit();
    mvThread.wait();
}

void FakeLogind::mfRun(const char *method, QGenericArgument a, QGenericArgument b, QGenericArgument c,
                       QGenericArgument d)
{
    // The method is looked up by name, so it must be invokable and the argument types must match.
    // Called from the fake's own thread this would deadlock.
    QMetaObject::invokeMethod(this, method, Qt::BlockingQueuedConnection, a, b, c, d);
}

void FakeLogind::mfStart(const QString &busAddress)
{
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, kConnectionName);
    // Created here, not in the constructor, so that the objects belong to the fake's thread.
    mvManager = new FakeLogindManager;
    mvSession = new FakeLogindSession;
    mvSeat = new FakeLogindSeat;
    const auto exported = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                          QDBusConnection::ExportAllProperties;
    // The objects are registered before the service name, so a client that sees the name finds
    // them all. The chain stops at the first failure and leaves mvRunning false.
    mvRunning = bus.isConnected() &&
                bus.registerObject(QStringLiteral("/org/freedesktop/login1"), mvManager, exported) &&
                bus.registerObject(kSessionPath, mvSession, exported) &&
                bus.registerObject(QStringLiteral("/org/freedesktop/login1/seat/seat0"), mvSeat, exported) &&
                bus.registerService(QStringLiteral("org.freedesktop.login1"));
}

void FakeLogind::mfStop()
{
    QDBusConnection::disconnectFromBus(kConnectionName);
    delete mvManager;
    delete mvSession;
    delete mvSeat;
}

void FakeLogind::setLocked(bool locked, bool emitSignal, bool sendProperty, bool valueInSignal)
{
    mfRun("mfSetLocked", Q_ARG(bool, locked), Q_ARG(bool, emitSignal), Q_ARG(bool, sendProperty),
          Q_ARG(bool, valueInSignal));
}

void FakeLogind::setActive(bool active)
{
    mfRun("mfSetActive", Q_ARG(bool, active));
}

void FakeLogind::setSeat(const QString &seatId)
{
    mfRun("mfSetSeat", Q_ARG(QString, seatId));
}

void FakeLogind::setActiveSessionOfSeat(const QString &id)
{
    mfRun("mfSetActiveSessionOfSeat", Q_ARG(QString, id));
}

void FakeLogind::announceSession(bool added, const QString &id)
{
    mfRun("mfAnnounceSession", Q_ARG(bool, added), Q_ARG(QString, id));
}

void FakeLogind::mfSetLocked(bool locked, bool emitSignal, bool sendProperty, bool valueInSignal)
{
    // Like logind: the request to the locker first, then the hint the locker sets.
    if (emitSignal) {
        if (locked)
            emit mvSession->Lock();
        else
            emit mvSession->Unlock();
    }
    // Set before the property signal, so a watcher that reads the property in response gets the
    // new value.
    mvSession->mvLocked = locked;
    if (sendProperty)
        mfPropertyChanged(QStringLiteral("LockedHint"), locked, valueInSignal);
}

void FakeLogind::mfSetActive(bool active)
{
    mvSession->mvActive = active;
    mfPropertyChanged(QStringLiteral("Active"), active, true);
}

void FakeLogind::mfSetSeat(const QString &seatId)
{
    // Sends no signal; watchers see the change when they next read Seat. An object path can't be
    // empty, so a session without a seat carries "/".
    mvSession->mvSeat =
        seatId.isEmpty()
            ? LogindRef{QString(), QDBusObjectPath(QStringLiteral("/"))}
            : LogindRef{seatId, QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/seat/") + seatId)};
}

void FakeLogind::mfSetActiveSessionOfSeat(const QString &id)
{
    // The id is appended to "_3", so id "2" gives the path ending in session/_32.
    mvSeat->mvActive =
        LogindRef{id, QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/_3") + id)};
}

void FakeLogind::mfAnnounceSession(bool added, const QString &id)
{
    const QDBusObjectPath path(QStringLiteral("/org/freedesktop/login1/session/_3") + id);
    if (added)
        emit mvManager->SessionNew(id, path);
    else
        emit mvManager->SessionRemoved(id, path);
}

void FakeLogind::mfPropertyChanged(const QString &name, const QVariant &value, bool valueInSignal)
{
    // Qt doesn't send PropertiesChanged for exported properties, so the message is built by hand:
    // interface name, changed values, then names without values. With valueInSignal false the name
    // goes into the last list, and the watcher has to fetch the value itself.
    QDBusMessage signal = QDBusMessage::createSignal(
        kSessionPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    QVariantMap changed;
    QStringList invalidated;
    if (valueInSignal)
        changed.insert(name, value);
    else
        invalidated << name;
    signal << QStringLiteral("org.freedesktop.login1.Session") << changed << invalidated;
    QDBusConnection(kConnectionName).send(signal);
}
