#include "TempDir.h"
#include "platform/linux/LogindSessionEventSource.h"
#include "platform/linux/LogindSessionProbe.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

// The fake logind program on the bus, driven line by line.
class FakeLogind
{
public:
    explicit FakeLogind(const QString &busAddress)
    {
        mvProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mvProcess.start(QStringLiteral(LUMI_FAKE_LOGIND), {busAddress});
        mvRunning = mvProcess.waitForStarted(10000) && answer() == QLatin1String("ready");
    }
    ~FakeLogind()
    {
        mvProcess.closeWriteChannel();
        if (!mvProcess.waitForFinished(10000))
            mvProcess.kill();
    }
    bool isRunning() const { return mvRunning; }

    // Sends one command; true once the fake has sent what it announces.
    bool run(const QString &command)
    {
        mvProcess.write(command.toUtf8() + '\n');
        return answer() == QLatin1String("ok");
    }
    bool setLocked(bool locked, bool viaSignal, bool viaProperty, bool valueInSignal = true)
    {
        return run(QStringLiteral("%1 %2 %3 %4")
                       .arg(locked ? "lock" : "unlock")
                       .arg(int(viaSignal))
                       .arg(int(viaProperty))
                       .arg(int(valueInSignal)));
    }
    bool setActive(bool active) { return run(QStringLiteral("active %1").arg(int(active))); }

private:
    QString answer()
    {
        const QDeadlineTimer deadline(10000);
        while (!mvProcess.canReadLine() && mvProcess.state() == QProcess::Running && !deadline.hasExpired())
            mvProcess.waitForReadyRead(100);
        return QString::fromUtf8(mvProcess.readLine()).trimmed();
    }

    QProcess mvProcess;
    bool mvRunning = false;
};

} // namespace

// The session probe and the session event source against a logind of our own, in a process of its
// own, on a private bus.
class LogindTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        mvDaemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1"),
                        QStringLiteral("--address=unix:path=") + mvDir.file(QStringLiteral("bus"))});
        QVERIFY2(mvDaemon.waitForStarted(10000), "dbus-daemon did not start");
        const QDeadlineTimer deadline(10000);
        while (!mvDaemon.canReadLine() && !deadline.hasExpired())
            mvDaemon.waitForReadyRead(100);
        mvAddress = QString::fromUtf8(mvDaemon.readLine()).trimmed();
        QVERIFY2(!mvAddress.isEmpty(), "dbus-daemon gave no address");
    }

    void cleanupTestCase()
    {
        mvDaemon.terminate();
        mvDaemon.waitForFinished(10000);
    }

    void init()
    {
        mvLogind = std::make_unique<FakeLogind>(mvAddress);
        QVERIFY(mvLogind->isRunning());
        mvBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(mvAddress, QStringLiteral("client")));
        QVERIFY(mvBus->isConnected());
    }

    void cleanup()
    {
        mvBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        mvLogind.reset();
    }

    void probeReadsTheSession()
    {
        platform::LogindSessionProbe probe(*mvBus);
        QCOMPARE(probe.consoleSessionId(), QStringLiteral("31"));
        QVERIFY(probe.isOwnSessionActive());

        QVERIFY(mvLogind->setLocked(true, false, false));
        QVERIFY(!probe.isOwnSessionActive());
        QVERIFY(mvLogind->setLocked(false, false, false));
        QVERIFY(mvLogind->setActive(false));
        QVERIFY(!probe.isOwnSessionActive());
        QVERIFY(mvLogind->setActive(true));
        QVERIFY(probe.isOwnSessionActive());

        QVERIFY(mvLogind->run(QStringLiteral("seatactive 42")));
        QCOMPARE(probe.consoleSessionId(), QStringLiteral("42"));
        // Without a seat the own session is the console's.
        QVERIFY(mvLogind->run(QStringLiteral("seat -")));
        QCOMPARE(probe.consoleSessionId(), QStringLiteral("31"));
        QVERIFY(!probe.isScreenSaverRunning() || qEnvironmentVariableIsSet("DISPLAY"));
    }

    void probeWithoutBus()
    {
        const QDBusConnection noBus = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nobus"));
        platform::LogindSessionProbe probe(noBus);
        QTest::ignoreMessage(
            QtWarningMsg, "[LogindSessionProbe] No system bus: the session counts as active and unlocked.");
        QCOMPARE(probe.consoleSessionId(), QStringLiteral("console"));
        QVERIFY(probe.isOwnSessionActive());
        QCOMPARE(probe.consoleSessionId(), QStringLiteral("console"));
        QDBusConnection::disconnectFromBus(QStringLiteral("nobus"));
    }

    // However logind announces a lock (its request to the locker, the hint, or both), each state
    // is reported once.
    void lockAndUnlock_data()
    {
        QTest::addColumn<bool>("viaSignal");
        QTest::addColumn<bool>("viaProperty");
        QTest::addColumn<bool>("valueInSignal");
        QTest::newRow("Lock/Unlock only") << true << false << true;
        QTest::newRow("LockedHint only") << false << true << true;
        QTest::newRow("both") << true << true << true;
        QTest::newRow("both, hint only invalidated") << true << true << false;
    }

    void lockAndUnlock()
    {
        QFETCH(bool, viaSignal);
        QFETCH(bool, viaProperty);
        QFETCH(bool, valueInSignal);
        platform::LogindSessionEventSource source(*mvBus, false);
        QSignalSpy changes(&source, &platform::SessionEventSource::sessionChanged);
        QVERIFY(source.start());

        QVERIFY(mvLogind->setLocked(true, viaSignal, viaProperty, valueInSignal));
        QTRY_COMPARE(codes(changes), QList<int>{7});
        QVERIFY(mvLogind->setLocked(false, viaSignal, viaProperty, valueInSignal));
        QTRY_COMPARE(codes(changes), (QList<int>{7, 8}));
        // An unlock of an unlocked session says nothing.
        QVERIFY(mvLogind->setLocked(false, viaSignal, viaProperty, valueInSignal));
        QVERIFY(mvLogind->setActive(false));
        QTRY_COMPARE(codes(changes), (QList<int>{7, 8, 2}));
    }

    void activeAndSessions()
    {
        platform::LogindSessionEventSource source(*mvBus, false);
        QSignalSpy changes(&source, &platform::SessionEventSource::sessionChanged);
        QVERIFY(source.start());
        for (const char *command : {"active 0", "active 1", "new 42", "removed 42", "removed 1", "new 1"})
            QVERIFY(mvLogind->run(QString::fromLatin1(command)));
        QTRY_COMPARE(codes(changes), (QList<int>{2, 1, 6, 5}));
    }

    // Logind's signals sent by gdbus, a client we did not write, from a connection that does not
    // own logind's name: a local user could send them so, and they must change nothing. The same
    // message from the name's owner is taken.
    void signalsOnlyFromLogind()
    {
        platform::LogindSessionEventSource source(*mvBus, false);
        QSignalSpy changes(&source, &platform::SessionEventSource::sessionChanged);
        QVERIFY(source.start());
        for (const QString &name :
             {QStringLiteral("Lock"), QStringLiteral("Unlock"), QStringLiteral("Lock")}) {
            // As a bus client ("--session" on our bus): with "--address" gdbus talks peer to peer and
            // the bus drops what it sends.
            QProcess gdbus;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mvAddress);
            gdbus.setProcessEnvironment(environment);
            gdbus.start(QStringLiteral("gdbus"),
                        {QStringLiteral("emit"), QStringLiteral("--session"), QStringLiteral("--object-path"),
                         kSessionPath, QStringLiteral("--signal"),
                         QStringLiteral("org.freedesktop.login1.Session.") + name});
            QVERIFY(gdbus.waitForFinished(10000));
            QCOMPARE(gdbus.exitCode(), 0);
        }
        // A message the source must see after gdbus's: when it arrives, gdbus's have been handled.
        QVERIFY(mvLogind->setActive(false));
        QTRY_COMPARE(codes(changes), QList<int>{2});
        QVERIFY(mvLogind->setLocked(true, true, false));
        QTRY_COMPARE(codes(changes), (QList<int>{2, 7}));
    }

private:
    static QList<int> codes(const QSignalSpy &spy)
    {
        QList<int> result;
        for (const QList<QVariant> &arguments : spy)
            result << arguments.first().toInt();
        return result;
    }

    TempDir mvDir;
    QProcess mvDaemon;
    QString mvAddress;
    std::unique_ptr<FakeLogind> mvLogind;
    std::unique_ptr<QDBusConnection> mvBus;
};

QTEST_GUILESS_MAIN(LogindTest)
#include "tst_Logind.moc"
