/*
 * Checks the progress shown while the client connects, first as plain arithmetic and then through
 * the controller. The step tests feed gfConnectionProgressStep() a run, the memory shared by runs
 * and the two elapsed times, and compare what it wrote back. The other tests build a
 * ControllerRig, most with a clock of their own, so that 30 s pass by setting a variable, and read
 * the popups' texts. The memory is static in ClientCore and outlives a rig, so a test that depends
 * on its contents sets it first.
 */
#include "ControllerRig.h"

#include "ConnectionProgress.h"

#include <QApplication>
#include <QMap>
#include <QTest>

// Gives the tests the controller's private progress data: the static memory, which they may
// overwrite, and the run of one controller, which is read only.
class ClientCoreTestAccess
{
public:
    static ConnectionProgressMemory &memory() { return ClientCore::mvProgressMemory; }
    static const ConnectionProgressRun &run(const ClientCore &aCore) { return aCore.mvProgress; }
    static bool running(const ClientCore &aCore) { return aCore.mvProgressRunning; }
    // In Button mode a run starts when the link comes up. This starts one without a link, which is
    // the way to reach the give-up text for a Button that was never seen.
    static void startWithoutButton(ClientCore &aCore)
    {
        aCore.mvButtonConnectedOnce = false;
        aCore.mfStartConnectionProgress();
    }
};

class TestConnectionProgress : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds the state before one check and the values expected after it. A check adds
    // rate * factor * elapsed ms, at most 25. The factor is 1 at the target and changes by 1 for
    // every 25 points between target and progress, held between 0 and 2. Progress 60 with target
    // 75 gives 1 + 15 / 25 = 1.6.
    void step_data()
    {
        QTest::addColumn<float>("progress");
        QTest::addColumn<float>("target");
        QTest::addColumn<int>("last");
        QTest::addColumn<float>("rate");
        QTest::addColumn<bool>("firstStageTaken");
        QTest::addColumn<int>("lastStatus");
        QTest::addColumn<qint64>("t");
        QTest::addColumn<qint64>("s");
        QTest::addColumn<bool>("connectedOnce");
        QTest::addColumn<int>("status");
        // Expected:
        QTest::addColumn<float>("newProgress");
        QTest::addColumn<float>("newTarget");
        QTest::addColumn<float>("newRate");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("giveUp");

        const float r0 = connectionprogress::kInitialRate;
        // 50 / 10000 = 0.005 %/ms; behind the target the factor is capped at 2: 0.005 * 2 * 100 = 1.
        QTest::newRow("status 4 at 10 s") << 10.f << 15.f << 9900 << r0 << true << 0 << qint64(10000) << qint64(5000)
                                          << true << 4 << 11.f << 50.f << 0.005f << true << false;
        // The target moves to 75 first, then the rate becomes 75 / 15000 = 0.005 and the factor
        // 1.6, so 100 ms add 0.8. Computed with the old target of 50, the factor would be 0.6.
        QTest::newRow("status 5 at 15 s") << 60.f << 50.f << 14900 << 0.005f << true << 4 << qint64(15000)
                                          << qint64(5000) << true << 5 << 60.f + 0.005f * 1.6f * 100.f << 75.f
                                          << 0.005f << true << false;
        // 1200 ms at the initial rate add exactly 1, which makes that rate 1/1200 per ms.
        QTest::newRow("at the target: factor 1") << 15.f << 15.f << 1000 << r0 << true << 0 << qint64(2200)
                                                 << qint64(1200) << true << 0 << 16.f << 15.f << r0 << false << false;
        // 1 - 75 / 25 is -2 and is held at 0, so a bar that is too far ahead stands still and
        // never runs backwards.
        QTest::newRow("far ahead: factor 0") << 90.f << 15.f << 1000 << r0 << true << 0 << qint64(1100)
                                             << qint64(100) << true << 0 << 90.f << 15.f << r0 << false << false;
        // Uncapped, this would add 1 * 2 * 1000 = 2000.
        QTest::newRow("step capped at 25") << 0.f << 50.f << 0 << 1.f << true << 0 << qint64(1000) << qint64(1000)
                                           << true << 0 << 25.f << 50.f << 1.f << false << false;
        // The memory may carry a rate from an earlier run, here 0.5; a check at time 0 replaces
        // it.
        QTest::newRow("first check sets the initial rate") << 0.f << 0.f << 0 << 0.5f << true << 0 << qint64(0)
                                                            << qint64(0) << true << 0 << 0.f << 0.f << r0 << false
                                                            << false;
        // The stage has lasted 40 s, beyond its limit, but entering the first stage restarts the
        // stage clock, so the progress does not give up. The step of about 53 is capped at 25.
        QTest::newRow("first stage: target 15, stage restarts") << 0.f << 0.f << 0 << r0 << false << 0
                                                                << qint64(40000) << qint64(40000) << true << 0
                                                                << 25.f << 15.f << r0 << true << false;
        QTest::newRow("30 s in one stage") << 5.f << 15.f << 30000 << r0 << true << 0 << qint64(30100)
                                           << qint64(30001) << true << 0 << 5.f + r0 * 1.4f * 100.f << 15.f << r0
                                           << false << true;
        // Together with the row above this fixes the limit as exclusive: 30001 ms give up, 30000
        // ms do not.
        QTest::newRow("just 30 s is not yet a stall") << 5.f << 15.f << 29900 << r0 << true << 0 << qint64(30000)
                                                      << qint64(30000) << true << 0 << 5.f + r0 * 1.4f * 100.f << 15.f
                                                      << r0 << false << false;
        // The stage is only 100 ms old, so the total of more than 120000 ms alone ends the run.
        // The status was 5 before, which means no restart, yet the rate is computed anew as 75 /
        // 120001. Progress is 20 above the target, hence the factor 1 - 20 / 25 = 0.2, over 1 ms.
        QTest::newRow("120 s in all") << 95.f << 75.f << 120000 << r0 << true << 5 << qint64(120001) << qint64(100)
                                      << true << 5 << 95.f + (75.f / 120001.f) * 0.2f * 1.f << 75.f
                                      << 75.f / 120001.f << false << true;
    }
    void step()
    {
        QFETCH(float, progress);
        QFETCH(float, target);
        QFETCH(int, last);
        QFETCH(float, rate);
        QFETCH(bool, firstStageTaken);
        QFETCH(int, lastStatus);
        QFETCH(qint64, t);
        QFETCH(qint64, s);
        QFETCH(bool, connectedOnce);
        QFETCH(int, status);
        ConnectionProgressRun run{progress, target, last};
        ConnectionProgressMemory memory{rate, firstStageTaken, lastStatus};
        const ConnectionProgressStep result =
            gfConnectionProgressStep(run, memory, t, s, connectedOnce, static_cast<quint8>(status));
        // QTEST compares with the column of the current row. For floats the comparison is fuzzy,
        // so the rounding in the formulas above does no harm.
        QTEST(run.progress, "newProgress");
        QTEST(run.target, "newTarget");
        QTEST(memory.rate, "newRate");
        QTEST(result.restartStageClock, "restart");
        QTEST(result.giveUp, "giveUp");
        QCOMPARE(run.lastAttemptTime, int(t));
        QCOMPARE(memory.lastErrorStatus, status);
        // Once taken, the first stage stays taken; the flag is set by the first check that knows
        // of a Button connection.
        QVERIFY(memory.firstStageTaken == (firstStageTaken || connectedOnce));
    }

    // A run whose first check comes 5 ms after the start still moves, even when the process never saw
    // an attempt time of 0.
    void firstLateCheckMoves()
    {
        qint64 now = 1000;
        // Each reading of the clock moves it by 5 ms, so no check can fall on the very start of
        // the run.
        ControllerRig rig(nullptr, [&now] { return now += 5; });
        // A rate of 0 stands for a process in which no check has set one yet. If the run kept it,
        // the bar would stay at 0 for good.
        ClientCoreTestAccess::memory().rate = 0.0f;
        rig.core->mpConnectWithBaseUnit();
        emit rig.thread->sgDongleConnectionEstablished();
        QVERIFY(ClientCoreTestAccess::running(*rig.core));
        QVERIFY(ClientCoreTestAccess::run(*rig.core).progress > 0.0f);
        QVERIFY(rig.message("status"));
        emit rig.thread->sgConnected();
        QVERIFY(!ClientCoreTestAccess::running(*rig.core));
    }

    void giveUpTexts_data()
    {
        QTest::addColumn<bool>("buttonSeen");
        QTest::addColumn<QString>("text");
        QTest::newRow("Button seen") << true
                                     << "Could not connect to Base Unit. Please check if the Base Unit is switched on.";
        QTest::newRow("Button never seen") << false
                                           << "Could not connect with Lumicaster Button. Please plug in the Button.";
    }
    // Both cases use the same popup id; the text alone depends on whether a Button link was ever
    // seen.
    void giveUpTexts()
    {
        QFETCH(bool, buttonSeen);
        QFETCH(QString, text);
        qint64 now = 0;
        ControllerRig rig(nullptr, [&now] { return now; });
        rig.core->mpConnectWithBaseUnit();
        if (buttonSeen)
            emit rig.thread->sgDongleConnectionEstablished();
        else
            ClientCoreTestAccess::startWithoutButton(*rig.core);
        QVERIFY(ClientCoreTestAccess::running(*rig.core));
        // Just beyond the 30 s stage limit, reached without real waiting.
        now = 30101;
        rig.core->mpOnCheckGlobalConnection();
        QCOMPARE(rig.messageText("couldnotconnecttobutton"), text);
        QVERIFY(!ClientCoreTestAccess::running(*rig.core));
    }

    // The Base Unit cannot be reached: what the user reads, in order. In Button mode the driver gives
    // up after its attempts, the connection is rebuilt 1000 ms after its thread ended, and the new
    // one opens the Button again; that moment is no wait for a Button, which never left. After 30 s
    // in one stage the progress gives up, and the next link starts a run of its own. In hybrid mode
    // without a Button no link ever comes, and the progress still gives up.
    void unreachableBaseUnit_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("button");
        QTest::addColumn<QStringList>("seen");
        const QString waiting = QStringLiteral("status: Waiting for Lumicaster Button");
        const QString connecting = QStringLiteral("status: Connecting to Base Unit...");
        const QString bar = QStringLiteral(" [bar]");
        QTest::newRow("Button mode, Button plugged in")
            << 1 << true
            << QStringList{
                   waiting, connecting + bar,
                   "couldnotconnecttobutton: Could not connect to Base Unit. Please check if the Base "
                   "Unit is switched on.",
                   connecting, connecting + bar};
        QTest::newRow("hybrid mode, no Button")
            << 3 << false
            << QStringList{
                   connecting + bar,
                   "couldnotconnecttobutton: Could not connect with Lumicaster Button. Please plug in "
                   "the Button.",
                   connecting};
    }
    void unreachableBaseUnit()
    {
        QFETCH(int, mode);
        QFETCH(bool, button);
        // Earlier tests and the previous row leave their rate, stage and status in the static
        // memory, which would change the course of this run.
        ClientCoreTestAccess::memory() = ConnectionProgressMemory();
        qint64 now = 0;
        ControllerRig rig(nullptr, [&now] { return now; });
        QStringList seen;
        QMap<QString, QString> last;
        // Each popup's text, with its bar when it shows one, whenever it changed.
        const auto look = [&] {
            // The order matters: when the progress gives up, both popups change within one look,
            // and the expected list names the give-up text before the status that lost its bar.
            for (const QString &id : {QStringLiteral("couldnotconnecttobutton"), QStringLiteral("status")}) {
                UserMessage *popup = rig.message(id);
                // A popup that is fading out counts as gone.
                const QString text =
                    !popup || popup->mpIsDisappearing()
                        ? QString()
                        : id + QStringLiteral(": ") + popup->mpGetText() +
                              (popup->mpIsProgressShown() ? QStringLiteral(" [bar]") : QString());
                if (!text.isEmpty() && text != last.value(id))
                    seen << text;
                // Stored when empty too, so a text that vanishes and returns is recorded a second
                // time.
                last[id] = text;
            }
        };
        // A check of the progress as its timer makes it, while the progress runs.
        const auto check = [&] {
            if (ClientCoreTestAccess::running(*rig.core))
                rig.core->mpOnCheckGlobalConnection();
            look();
        };
        // The connection's thread gives up, ends, and is rebuilt; with the Button, the new one opens it.
        const auto cycle = [&] {
            // Five seconds for the attempts and one after the link make 6000 ms per cycle on the
            // test's clock. That clock stands still while the real rebuild delay passes below. It
            // is moved first, so the loop at the end terminates even if the wait fails, as the
            // macro then leaves only this lambda.
            now += 5000;
            check();
            emit rig.thread->sgDisconnected();
            check();
            // Read after the loss was reported; the rebuild needs a timer, so the new thread is
            // not counted yet.
            const int threads = rig.created.size();
            QTRY_COMPARE_WITH_TIMEOUT(rig.created.size(), threads + 1, 10000);
            check();
            if (button)
                emit rig.thread->sgDongleConnectionEstablished();
            now += 1000;
            check();
        };

        rig.core->mpSetConnectionMode(mode);
        rig.core->mpConnectWithBaseUnit();
        look();
        if (button)
            emit rig.thread->sgDongleConnectionEstablished();
        check();
        // Past the stage limit, and one link more.
        while (now <= connectionprogress::kStageLimitMs)
            cycle();
        QTEST(seen, "seen");
    }

    // The status popup follows the status text; with nothing to say it closes.
    void emptyStatusClosesThePopup()
    {
        ControllerRig rig;
        rig.core->mpConnectWithBaseUnit();
        QCOMPARE(rig.messageText("status"), QStringLiteral("Waiting for Lumicaster Button"));
        rig.core->mpDisconnectFromBaseUnit(true);
        QCOMPARE(rig.core->mpGetState(), ClientCore::INACTIVE);
        QString text;
        // Starts as true so that the check below proves the call wrote to it.
        bool warning = true;
        rig.core->mpGetStatusText(text, warning);
        QVERIFY(text.isEmpty());
        QVERIFY(!warning);
        // Asking for the status would normally open the popup; with an empty text the same request
        // closes it.
        rig.core->mpOnMessageReceivedFromAnotherInstance(QStringLiteral("showStatus"));
        QTRY_VERIFY(!rig.message("status"));
    }
};

QTEST_MAIN(TestConnectionProgress)
#include "tst_ConnectionProgress.moc"
