// A session manager on a message bus, speaking logind's names for what the session watchers use:
// the manager (GetSessionByPID, SessionNew, SessionRemoved), one session "31" (Id, Active,
// LockedHint, Seat; Lock, Unlock; PropertiesChanged) and seat "seat0" (ActiveSession). A process of
// its own, so the tests' blocking calls get their answers. It prints "ready" once it owns logind's
// name on the bus at argv[1], then reads one command a line and answers "ok" when it has sent what
// the command announces:
//   lock|unlock <signal 0/1> <property 0/1> <value in the property signal 0/1>
//   active <0/1>          seat <id, or "-" for none>       seatactive <id>
//   new|removed <session id>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QObject>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

// An (id, object path) pair as logind's properties carry it.
struct LogindRef
{
    // The id and path travel together, and both stream operators below handle the fields in this
    // order.
    QString id;
    QDBusObjectPath path;
};
// Lets the pair sit inside a QVariant, which QtDBus uses for property values. The marshalling
// itself is added by qDBusRegisterMetaType() in main().
Q_DECLARE_METATYPE(LogindRef)
QDBusArgument &operator<<(QDBusArgument &argument, const LogindRef &ref);
const QDBusArgument &operator>>(const QDBusArgument &argument, LogindRef &ref);

// The properties are read live from the public fields, so a property read returns whatever
// FakeLogind stored last. Writing a field announces nothing; FakeLogind sends PropertiesChanged
// itself.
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
    // Every pid belongs to the one session, so the calling test needs no login of its own. QtDBus
    // derives the call's signature from the parameter type, so changing uint would change what
    // callers must send.
    QDBusObjectPath GetSessionByPID(uint pid)
    {
        Q_UNUSED(pid)
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/_31"));
    }
signals:
    void SessionNew(const QString &id, const QDBusObjectPath &path);
    void SessionRemoved(const QString &id, const QDBusObjectPath &path);
};

// Writes one D-Bus structure of string and object path. The order must mirror operator>> and the
// signature (so) that clients expect; without the structure calls the two would go out as separate
// values.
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

namespace {

// The session object is registered here and the hand-built PropertiesChanged names the same path,
// so a client that matches signals by path receives both kinds.
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

// A D-Bus path escapes a leading digit as an underscore and its hex code, and the codes of 0 to 9
// are 30 to 39. Putting "_3" before the id therefore escapes its first digit: "42" becomes "_342".
// It holds only for ids that start with a digit.
QDBusObjectPath sessionPath(const QString &id)
{
    return QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/_3") + id);
}

class FakeLogind : public QObject
{
public:
    // The well-known name is claimed last, so a client that finds it on the bus also finds all
    // three objects. The chain stops at the first failure and start() returns false.
    bool start(const QString &address)
    {
        mvBus = QDBusConnection::connectToBus(address, QStringLiteral("fake-logind"));
        const auto exported = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                              QDBusConnection::ExportAllProperties;
        return mvBus.isConnected() &&
               mvBus.registerObject(QStringLiteral("/org/freedesktop/login1"), &mvManager, exported) &&
               mvBus.registerObject(kSessionPath, &mvSession, exported) &&
               mvBus.registerObject(QStringLiteral("/org/freedesktop/login1/seat/seat0"), &mvSeat,
                                    exported) &&
               mvBus.registerService(QStringLiteral("org.freedesktop.login1"));
    }

    // One command; false when it is not one.
    bool run(const QStringList &words)
    {
        // value() yields an empty string past the end of the list, so a blank line reaches the
        // final else. The branches index words directly only after checking its size.
        const QString command = words.value(0);
        // Anything but "1" counts as off, so "active yes" makes the session inactive.
        const bool on = words.value(1) == QLatin1String("1");
        if ((command == QLatin1String("lock") || command == QLatin1String("unlock")) && words.size() == 4) {
            setLocked(command == QLatin1String("lock"), on, words[2] == QLatin1String("1"),
                      words[3] == QLatin1String("1"));
        } else if (command == QLatin1String("active") && words.size() == 2) {
            mvSession.mvActive = on;
            propertyChanged(QStringLiteral("Active"), on, true);
        } else if (command == QLatin1String("seat") && words.size() == 2) {
            // The two seat commands send no signal: a client sees the new values at its next
            // property read.
            const QString seat = words[1];
            mvSession.mvSeat =
                seat == QLatin1String("-")
                    ? LogindRef{QString(), QDBusObjectPath(QStringLiteral("/"))}
                    : LogindRef{seat,
                                QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/seat/") + seat)};
        } else if (command == QLatin1String("seatactive") && words.size() == 2) {
            mvSeat.mvActive = LogindRef{words[1], sessionPath(words[1])};
        } else if (command == QLatin1String("new") && words.size() == 2) {
            // Only the id and path are announced. No session object is registered at that path, so
            // a client cannot read properties from it.
            emit mvManager.SessionNew(words[1], sessionPath(words[1]));
        } else if (command == QLatin1String("removed") && words.size() == 2) {
            emit mvManager.SessionRemoved(words[1], sessionPath(words[1]));
        } else {
            return false;
        }
        return true;
    }

private:
    // Like logind: the request to the locker first, then the hint the locker sets.
    void setLocked(bool locked, bool emitSignal, bool sendProperty, bool valueInSignal)
    {
        // Lock and Unlock leave through the exported signals of mvSession. "lock 1 1 0" emits
        // Lock, stores the hint, then sends PropertiesChanged with LockedHint named but without
        // its value.
        if (emitSignal) {
            if (locked)
                emit mvSession.Lock();
            else
                emit mvSession.Unlock();
        }
        // The field changes even when both signals are off, so "lock 0 0 0" is a silent change
        // that only a property read reveals. When the signal merely invalidates the name, this is
        // the value the client reads back.
        mvSession.mvLocked = locked;
        if (sendProperty)
            propertyChanged(QStringLiteral("LockedHint"), locked, valueInSignal);
    }

    // QtDBus does not send PropertiesChanged for exported properties, so it is built by hand.
    // "active 0" gives a map with Active = false and an empty invalidated list.
    void propertyChanged(const QString &name, const QVariant &value, bool valueInSignal)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(kSessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("PropertiesChanged"));
        QVariantMap changed;
        QStringList invalidated;
        if (valueInSignal)
            changed.insert(name, value);
        else
            invalidated << name;
        // Both containers are sent even when empty: the standard signal has the signature
        // sa{sv}as, and leaving one out would change it.
        signal << QStringLiteral("org.freedesktop.login1.Session") << changed << invalidated;
        // send() does not wait for a receiver, so the later "ok" means sent, not handled; a test
        // still has to wait for the effect.
        mvBus.send(signal);
    }

    // A placeholder, as QDBusConnection has no default constructor; start() assigns the real
    // connection.
    QDBusConnection mvBus{QString()};
    FakeLogindManager mvManager;
    FakeLogindSession mvSession;
    FakeLogindSeat mvSeat;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Registered before start() exports the objects, because QtDBus cannot marshal the Seat and
    // ActiveSession properties without it.
    qDBusRegisterMetaType<LogindRef>();
    FakeLogind logind;
    // argv[1] is touched only when argc is 2.
    if (argc != 2 || !logind.start(QString::fromLocal8Bit(argv[1]))) {
        std::fputs("fake logind: cannot serve on the bus\n", stderr);
        return 1;
    }
    std::puts("ready");
    // stdout to a pipe is block buffered, so without the flush the parent would wait for a line
    // that stays in this process.
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QTextStream lines(stdin);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        // One line is read per activation, and QTextStream may buffer more than that line, for
        // which the notifier does not fire again. The driver therefore waits for each answer
        // before it sends the next command.
        const QString line = lines.readLine();
        // A null line is end of input: the parent closed the pipe, and the process ends. An empty
        // line is not null and gets "bad command".
        if (line.isNull()) {
            application.quit();
            return;
        }
        const bool done = logind.run(line.split(' ', Qt::SkipEmptyParts));
        std::puts(done ? "ok" : "bad command");
        std::fflush(stdout);
    });
    return application.exec();
}

#include "fake_logind.moc"
