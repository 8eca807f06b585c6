#include "CapturingLogSink.h"
#include "ReactionsRig.h"
#include "TempDir.h"
#include "Tester.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

const QString kPrefix = QStringLiteral("###########TESTER########### -> ");

QStringList testerSteps(const CapturingLogSink &aSink)
{
    QStringList steps;
    for (const QString &message : aSink.messages()) {
        if (message.startsWith(kPrefix))
            steps << message.mid(kPrefix.size());
    }
    return steps;
}

} // namespace

class TesterTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { mvSink = CapturingLogSink::attach(0); }
    void cleanup() { mvSink->detach(); }
    void connectionTestCycles();
    void bandwidthTestFile();
    void extendedDesktopToggles();

private:
    CapturingLogSink *mvSink = nullptr;
};

// Mode 0: connect; on the connection share at once; a pause of 0 disconnects at once, and the next
// pause connects again.
void TesterTest::connectionTestCycles()
{
    ReactionsRig rig;
    Tester tester(&rig.core(), 0);
    int pauses = 0;
    tester.mpSetPauseSource([&pauses] {
        ++pauses;
        return 0;
    });
    tester.mfConnect();
    QCOMPARE(testerSteps(*mvSink), QStringList{"CONNECT"});
    QVERIFY(rig.thread());

    emit rig.thread()->sgConnected();
    QCOMPARE(testerSteps(*mvSink), (QStringList{"CONNECT", "CONNECTED (1)", "SHARE"}));
    QVERIFY(rig.calls().contains(QStringLiteral("mpAddToDisplay(false)")));
    QCOMPARE(pauses, 1);

    QTRY_COMPARE_WITH_TIMEOUT(testerSteps(*mvSink).size(), 5, 1000);
    QCOMPARE(testerSteps(*mvSink).mid(3), (QStringList{"DISCONNECT", "CONNECT"}));
    QVERIFY(!rig.core().mpIsConnectedWithBaseUnit());
    // The controller rebuilds once the old thread has ended; that connection counts as the second.
    QTRY_COMPARE(rig.threadCount(), 2);
    emit rig.thread()->sgConnected();
    QCOMPARE(testerSteps(*mvSink).mid(5), (QStringList{"CONNECTED (2)", "SHARE"}));
}

// Mode 1: a missing file brings up the warning box at each state change that finds the connection;
// an existing one goes to the performance test.
void TesterTest::bandwidthTestFile()
{
    ReactionsRig rig;
    Tester tester(&rig.core(), 1);
    TempDir temp;
    tester.mpSetPerformanceTestFile(temp.file(QStringLiteral("missing.bin")));
    tester.mfConnect();
    QString title;
    QString text;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            box->close();
        }
    });
    closer.start(20);
    emit rig.thread()->sgConnected();
    QCOMPARE(title, QStringLiteral("Performance Test"));
    QCOMPARE(text, QStringLiteral("The selected file does not exist."));
    QVERIFY(rig.calls().filter(QStringLiteral("mpDoPerformanceTest")).isEmpty());

    const QString file = temp.write(QStringLiteral("payload.bin"), QByteArray(1024, 'x'));
    tester.mpSetPerformanceTestFile(file);
    rig.core().mpOnMeetingRoomNameChanged(QStringLiteral("Room"));
    QCOMPARE(rig.calls().last(), QStringLiteral("mpDoPerformanceTest(%1)").arg(file));
}

// Mode 2: the captured desktop toggles every 2500 ms, and each state change asks to share.
void TesterTest::extendedDesktopToggles()
{
    ReactionsRig rig;
    platform::DisplayPathInfo extra = rig.display().paths.front();
    extra.id = 2;
    extra.deviceName = QStringLiteral("OUT2");
    extra.primary = false;
    extra.geometry = QRect(1920, 0, 1920, 1080);
    rig.display().paths.push_back(extra);
    TVKDesktop::mpUpdateDesktopConfig();
    QCOMPARE(TVKDesktop::mpGetDesktopConfig().mode, TVKMainDesktop);

    QElapsedTimer clock;
    clock.start();
    Tester tester(&rig.core(), 2);
    tester.mfConnect();
    QTRY_COMPARE_WITH_TIMEOUT(TVKDesktop::mpGetDesktopConfig().mode, TVKExtendedDesktop, 4000);
    const qint64 first = clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(TVKDesktop::mpGetDesktopConfig().mode, TVKMainDesktop, 4000);
    const qint64 second = clock.elapsed();
    // A 2500 ms coarse timer may fire up to 5 % early, and the polls see a change up to 50 ms late.
    QVERIFY2(first >= 2375 && second - first >= 2325,
             qPrintable(QStringLiteral("%1 %2").arg(first).arg(second)));

    rig.calls().clear();
    emit rig.thread()->sgConnected();
    QCOMPARE(rig.calls(), QStringList{QStringLiteral("mpAddToDisplay(false)")});
}

QTEST_MAIN(TesterTest)
#include "tst_Tester.moc"
