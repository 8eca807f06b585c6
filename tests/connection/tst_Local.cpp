/*
 * Checks how instances that share a name find each other over a local socket: who serves, who
 * connects, and what becomes of leftover files and paths that are too long. The executable plays
 * both sides. With "--client" main() hands over to runClient(), which acts as the second process;
 * otherwise it runs the tests. initTestCase() has to come first, because it moves the runtime and
 * temporary folders to private directories through the environment, which child processes inherit.
 */
#include "CapturingLogSink.h"
#include "PythonPeer.h"
#include "TVKLocalCommunication.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Child process: connects as a client (mode 0), prints its state, says "showStatus" and quits when it
// is told "exit".
int runClient(const QString &name)
{
    TVKLocalCommunication communication(name);
    const bool started = communication.mpStartCommunication(0);
    // The parent compares this line with "STATE 1". Output to a pipe is normally buffered, so
    // without the flush the parent would find nothing while the child is still running.
    std::printf("STATE %d\n", started ? communication.mpGetState() : 0);
    std::fflush(stdout);
    // Mode 0 can also end in serving when no server answers. That counts as a failure here, and
    // exit code 1 tells it apart from the timeout's 2.
    if (!started || communication.mpGetState() != TVKLocalCommunication::ConnectedAsClient)
        return 1;
    QObject::connect(&communication, &TVKLocalCommunication::sgMessageReceivedFromOtherInstance,
                     [](const QString &message) {
                         if (message == QLatin1String("exit"))
                             QCoreApplication::quit();
                     });
    // Bounds the child's life if "exit" never arrives. At 20 seconds it outlasts each of the
    // parent's 10 second waits.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(2); });
    communication.mpSendMessage(QStringLiteral("showStatus"));
    return QCoreApplication::exec();
}

} // namespace

class TestLocal : public QObject
{
    Q_OBJECT
private:
    TempDir mvRuntime;
    TempDir mvTmp;
    int mvNameCounter = 0;

    // The counter is raised before use, so the first name is "lumitest1". A fresh name per call
    // keeps one test from meeting the socket or lock file of another.
    QString uniqueName() { return QStringLiteral("lumitest%1").arg(++mvNameCounter); }

private slots:
    void initTestCase()
    {
        QVERIFY(mvRuntime.isValid() && mvTmp.isValid());
        // The XDG rules want a runtime directory that only its owner can enter, mode 0700.
        QFile::setPermissions(mvRuntime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        // Set before any communication object exists, so that server, client and mpServerPath()
        // all work from the same directories.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(mvRuntime.path()));
        qputenv("TMPDIR", QFile::encodeName(mvTmp.path()));
    }

    void secondProcessReachesTheFirst()
    {
        const QString name = uniqueName();
        TVKLocalCommunication server(name);
        QVERIFY(server.mpStartCommunication(0));
        QCOMPARE(server.mpGetState(), int(TVKLocalCommunication::Serving));
        // Both spies are attached before the child starts, so its connection cannot be missed.
        QSignalSpy messages(&server, &TVKLocalCommunication::sgMessageReceivedFromOtherInstance);
        QSignalSpy counts(&server, &TVKLocalCommunication::sgNumberOfConnectionsChanged);

        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--client"), name});
        // The macro runs the event loop while it waits, which the server needs to accept and read.
        // The child prints its state before it sends, so a received message means the line has
        // been written.
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 10000);
        QCOMPARE(messages[0][0].toString(), QStringLiteral("showStatus"));
        QCOMPARE(client.readAllStandardOutput().trimmed(), QByteArray("STATE 1"));
        QCOMPARE(counts.size(), 1);
        // The signal carries the old count, then the new one: 0 to 1 when the client arrives, 1 to
        // 0 when it leaves.
        QCOMPARE(counts[0], (QList<QVariant>{0u, 1u}));

        server.mpSendMessage(QStringLiteral("exit"));
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QProcess::NotRunning, 10000);
        QCOMPARE(client.exitCode(), 0);
        QTRY_COMPARE(counts.size(), 2);
        QCOMPARE(counts[1], (QList<QVariant>{1u, 0u}));
    }

    void modesRespectARunningServer()
    {
        const QString name = uniqueName();
        TVKLocalCommunication first(name);
        // Mode 2 serves or fails; unlike mode 0 it does not turn into a client when a server is
        // already there.
        QVERIFY(first.mpStartCommunication(2));

        TVKLocalCommunication second(name);
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        QVERIFY(!second.mpStartCommunication(2));
        QCOMPARE(second.mpGetState(), int(TVKLocalCommunication::NotCommunicating));
        // The running server's socket is not stale: nothing was removed.
        QVERIFY(sink->contains(QStringLiteral("nothing stale to remove")));
        QVERIFY2(!sink->contains(QStringLiteral("Server file removed successfully.")),
                 qPrintable(sink->messages().join('\n')));
        sink->detach();
        // An unknown mode is refused with false and leaves the object usable: the next call still
        // connects.
        QVERIFY(!second.mpStartCommunication(7));
        QVERIFY(second.mpStartCommunication(1));
        QCOMPARE(second.mpGetState(), int(TVKLocalCommunication::ConnectedAsClient));
        // The first server is still the one answering.
        QSignalSpy messages(&first, &TVKLocalCommunication::sgMessageReceivedFromOtherInstance);
        second.mpSendMessage(QStringLiteral("one"));
        second.mpSendMessage(QStringLiteral("two"));
        // Checking the second entry also checks the order of arrival.
        QTRY_COMPARE(messages.size(), 2);
        QCOMPARE(messages[1][0].toString(), QStringLiteral("two"));

        first.mpStopCommunication();
        QVERIFY(!QFileInfo::exists(TVKLocalCommunication::mpServerPath(name)));
    }

    void clientOnlyModeMakesNoServer()
    {
        const QString name = uniqueName();
        TVKLocalCommunication lonely(name);
        // Mode 1 only connects. With no server it must fail without leaving a socket file, which a
        // later start would have to treat as stale.
        QVERIFY(!lonely.mpStartCommunication(1));
        QCOMPARE(lonely.mpGetState(), int(TVKLocalCommunication::NotCommunicating));
        QVERIFY(!QFileInfo::exists(TVKLocalCommunication::mpServerPath(name)));
    }

    void staleSocketFileIsReplaced()
    {
        const QString name = uniqueName();
        const QString path = TVKLocalCommunication::mpServerPath(name);
        // An empty ordinary file stands where the socket belongs. Nobody answers behind it, so
        // mode 0 has to remove it before it can listen.
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        TVKLocalCommunication communication(name);
        QVERIFY(communication.mpStartCommunication(0));
        QCOMPARE(communication.mpGetState(), int(TVKLocalCommunication::Serving));
        QVERIFY(sink->contains(QStringLiteral("Server file removed successfully.")));
        sink->detach();
    }

    // A path too long for a local socket is named in the warning, and a lock file beside it still
    // keeps a second holder of the name out until the first goes.
    void tooLongASocketPathFallsBackOnALockFile()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        // A Unix socket address holds roughly a hundred bytes of path, 108 on Linux. The name
        // alone has at least 129 characters, so the path is too long in whatever directory it
        // lies.
        const QString name = uniqueName() + QString(120, QLatin1Char('n'));
        // Held by pointer so that the test can destroy it midway and see its lock released.
        auto first = std::make_unique<TVKLocalCommunication>(name);
        QVERIFY(!first->mpStartCommunication(0));
        QCOMPARE(first->mpGetState(), int(TVKLocalCommunication::NotCommunicating));
        const QString warning = QStringLiteral("The socket path <<%1>> is too long")
                                    .arg(TVKLocalCommunication::mpServerPath(name));
        QTRY_VERIFY(sink->contains(warning));
        sink->detach();
        QCOMPARE(first->mpLockInstance(), TVKLocalCommunication::LockTaken);
        // Asking again while holding the lock succeeds; a holder is not shut out by its own lock
        // file.
        QCOMPARE(first->mpLockInstance(), TVKLocalCommunication::LockTaken);

        TVKLocalCommunication second(name);
        QVERIFY(!second.mpStartCommunication(0));
        // The lock tells two objects apart even within one process, so no child process is needed
        // here.
        QCOMPARE(second.mpLockInstance(), TVKLocalCommunication::LockHeldElsewhere);
        first.reset();
        QCOMPARE(second.mpLockInstance(), TVKLocalCommunication::LockTaken);
    }

    void socketIsPrivateAndOutsideTmp()
    {
        const QString name = QStringLiteral("lumicasterclient");
        // Another user's entry in the shared temporary folder must not matter.
        QFile squatter(mvTmp.file(name));
        QVERIFY(squatter.open(QIODevice::WriteOnly));
        squatter.close();

        TVKLocalCommunication server(name);
        QVERIFY(server.mpStartCommunication(0));
        QCOMPARE(server.mpGetState(), int(TVKLocalCommunication::Serving));
        const QString path = TVKLocalCommunication::mpServerPath(name);
        // The socket must lie directly in the runtime directory, not in the temporary folder where
        // the squatter has taken the same name.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(mvRuntime.path()).absoluteFilePath());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // Masking with the group and other bits must leave nothing: only the owner may reach the
        // socket.
        QCOMPARE(QFileInfo(path).permissions() & others, QFile::Permissions());

        // A peer we did not write: length-prefixed UTF-8 over AF_UNIX.
        QSignalSpy messages(&server, &TVKLocalCommunication::sgMessageReceivedFromOtherInstance);
        QProcess python;
        python.setProcessChannelMode(QProcess::ForwardedChannels);
        // The path after the script arrives as sys.argv[1]. The script sends 00 0a, which is 10,
        // the byte length of "showStatus", and closes at once, so the message must survive the
        // early disconnect.
        python.start(QStringLiteral(LUMI_PYTHON), {QStringLiteral("-c"),
                                                   QStringLiteral("import socket,sys\n"
                                                                  "s=socket.socket(socket.AF_UNIX)\n"
                                                                  "s.connect(sys.argv[1])\n"
                                                                  "s.sendall(b'\\x00\\x0ashowStatus')\n"
                                                                  "s.close()\n"),
                                                   path});
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 1, 10000);
        QCOMPARE(messages[0][0].toString(), QStringLiteral("showStatus"));
        QTRY_COMPARE_WITH_TIMEOUT(python.state(), QProcess::NotRunning, 10000);
        QCOMPARE(python.exitCode(), 0);
    }
};

int main(int argc, char **argv)
{
    // Handled before QTest sees the arguments, since it would reject "--client" as an unknown
    // option.
    if (argc == 3 && qstrcmp(argv[1], "--client") == 0) {
        QCoreApplication app(argc, argv);
        return runClient(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestLocal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Local.moc"
