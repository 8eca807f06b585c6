#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QThread>

// A session manager on a private bus, speaking logind's names for what the watchers use: the
// manager (GetSessionByPID, SessionNew, SessionRemoved), one session "31" (Id, Active, LockedHint,
// Seat; Lock, Unlock; PropertiesChanged) and seat "seat0" (ActiveSession). It runs in a thread of
// its own, so a blocking call from the test thread gets its answer. Change it only through the
// mp* calls, which run in its thread.

// An (id, object path) pair as logind's properties carry it.
struct LogindRef
{
    QString id;
    QDBusObjectPath path;
};
Q_DECLARE_METATYPE(LogindRef)
QDBusArgument &operator<<(QDBusArgument &argument, const LogindRef &ref);
const QDBusArgument &operator>>(const QDBusArgument &argument, LogindRef &ref);

class FakeLogindSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(bool Active READ active)
    Q_PROPERTY(bool LockedHint READ lockedHint)
    Q_PROPERTY(LogindRef Seat READ seat)
public:
    QString id() const { return QStringLiteral("31"); }
    bool active() const { return mvActive; }
    bool lockedHint() const { return mvLocked; }
    LogindRef seat() const { return mvSeat; }

    bool mvActive = true;
    bool mvLocked = false;
    LogindRef mvSeat{QStringLiteral("seat0"),
                     QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/seat/seat0"))};

signals:
    void Lock();
    void Unlock();
};

class FakeLogindSeat : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Seat")
    Q_PROPERTY(LogindRef ActiveSession READ activeSession)
public:
    LogindRef activeSession() const { return mvActive; }
    LogindRef mvActive{QStringLiteral("31"),
                       QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/_31"))};
};

class FakeLogindManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    QDBusObjectPath GetSessionByPID(uint pid)
    {
        Q_UNUSED(pid)
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/_31"));
    }
signals:
    void SessionNew(const QString &id, const QDBusObjectPath &path);
    void SessionRemoved(const QString &id, const QDBusObjectPath &path);
};

class FakeLogind : public QObject
{
    Q_OBJECT
public:
    static const QString kSessionPath;

    // Connects to the bus at the address and takes logind's name, in a thread of its own.
    explicit FakeLogind(const QString &busAddress);
    ~FakeLogind() override;
    bool isRunning() const { return mvRunning; }

    // Each runs in the fake's thread and returns when done. emitSignal and sendProperty choose how
    // the change is announced (Lock/Unlock, PropertiesChanged with the value or only its name).
    void setLocked(bool locked, bool emitSignal, bool sendProperty, bool valueInSignal = true);
    void setActive(bool active);
    void setSeat(const QString &seatId);
    void setActiveSessionOfSeat(const QString &id);
    void announceSession(bool added, const QString &id);

private:
    Q_INVOKABLE void mfStart(const QString &busAddress);
    Q_INVOKABLE void mfStop();
    Q_INVOKABLE void mfSetLocked(bool locked, bool emitSignal, bool sendProperty, bool valueInSignal);
    Q_INVOKABLE void mfSetActive(bool active);
    Q_INVOKABLE void mfSetSeat(const QString &seatId);
    Q_INVOKABLE void mfSetActiveSessionOfSeat(const QString &id);
    Q_INVOKABLE void mfAnnounceSession(bool added, const QString &id);
    void mfPropertyChanged(const QString &name, const QVariant &value, bool valueInSignal);
    void mfRun(const char *method, QGenericArgument a = QGenericArgument(),
               QGenericArgument b = QGenericArgument(), QGenericArgument c = QGenericArgument(),
               QGenericArgument d = QGenericArgument());

    QThread mvThread;
    bool mvRunning = false;
    FakeLogindManager *mvManager = nullptr;
    FakeLogindSession *mvSession = nullptr;
    FakeLogindSeat *mvSeat = nullptr;
};
