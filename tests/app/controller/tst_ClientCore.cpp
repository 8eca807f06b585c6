/*
 * Drives the client's controller with fake connection threads and checks its states, the calls it
 * makes and the messages the user sees. Calls on a fake thread are recorded as text in rig.calls,
 * while the tests play the thread's part by emitting its signals. The size of rig.created shows
 * whether a connection was built again. Effects the controller brings about at once are checked
 * directly after the signal; those that wait for a timer or the event loop are polled with the
 * QTRY macros. One log sink serves the whole run and is emptied before each test.
 */
#include "ControllerRig.h"

#include "CapturingLogSink.h"
#include "TVKLocalCommunication.h"
#include "TempDir.h"
#include "TrayIcon.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

// Reaches the controller's private state for the state table.
class ClientCoreTestAccess
{
public:
    // One row's worth of controller state. The rows fill it by position, so a change in the order
    // of these fields silently changes the meaning of the table, as several neighbours are plain
    // bools.
    struct Flags
    {
        bool exiting;
        bool authenticationFailed;
        bool baseUnitConnected;
        BaseUnitConnection::OnDisplayState display;
        bool thread;
        int mode;
        bool buttonLink;
    };

    // Writes the flags straight into the controller, lets mfUpdateState() derive the state from
    // them and returns the result. The signal and the log line of a transition come from that same
    // call, which is what stateTable() counts afterwards.
    static ClientCore::State stateFor(ClientCore &aCore, const Flags &aFlags, BaseUnitConnectionThread *aThread)
    {
        aCore.mvExiting = aFlags.exiting;
        aCore.mvAuthenticationFailed = aFlags.authenticationFailed;
        aCore.mvBaseUnitConnectionEstablished = aFlags.baseUnitConnected;
        aCore.mvOnDisplayState = aFlags.display;
        aCore.mvConnectionThread = aFlags.thread ? aThread : nullptr;
        aCore.mvConnectionMode = aFlags.mode;
        aCore.mvButtonConnectionEstablished = aFlags.buttonLink;
        aCore.mfUpdateState();
        const ClientCore::State state = aCore.mpGetState();
        // The fake thread is a local of the calling test and dies before the rig does, so the
        // controller must not keep a pointer to it.
        aCore.mvConnectionThread = nullptr;
        return state;
    }
};

// Lets QTest::addColumn and QFETCH carry the struct inside a QVariant. It has to stand at
// namespace scope, after the struct is complete and before the first use.
Q_DECLARE_METATYPE(ClientCoreTestAccess::Flags)

class TestClientCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before the first rig or local channel exists, so that a lookup of the runtime
        // directory finds the temporary one.
        qputenv("XDG_RUNTIME_DIR", mvRuntimeDir.path().toUtf8());
        mvLog = CapturingLogSink::attach(0);
    }
    void cleanupTestCase() { mvLog->detach(); }
    // Qt Test calls this before each test function and each data row, so a log check cannot be
    // satisfied by a message left from an earlier one.
    void init() { mvLog->clear(); }

    // The rows fix the precedence of the checks: exiting, then failed authentication, then an
    // established connection, then a missing thread, and last the mode with the Button link. Rows
    // for the stronger conditions set the weaker ones as well, so a changed order shows up as a
    // wrong state.
    void stateTable_data()
    {
        using F = ClientCoreTestAccess::Flags;
        using B = BaseUnitConnection;
        QTest::addColumn<F>("flags");
        QTest::addColumn<int>("state");
        QTest::newRow("exiting wins") << F{true, true, true, B::ONDISPLAY, true, 1, true} << int(ClientCore::INACTIVE);
        QTest::newRow("authentication failed wins over connected")
            << F{false, true, true, B::ONDISPLAY, true, 1, true} << int(ClientCore::AUTHENTICATIONFAILED);
        QTest::newRow("connected, on display") << F{false, false, true, B::ONDISPLAY, true, 1, true}
                                               << int(ClientCore::SHARING);
        QTest::newRow("connected, adding") << F{false, false, true, B::ADDINGTODISPLAY, true, 1, true}
                                           << int(ClientCore::SHARING);
        QTest::newRow("connected, removing") << F{false, false, true, B::REMOVINGFROMDISPLAY, true, 1, true}
                                             << int(ClientCore::READYTOSHARE);
        // No thread and no link here, yet the state is READYTOSHARE: the established connection is
        // looked at before either of them.
        QTest::newRow("connected, not on display") << F{false, false, true, B::NOTONDISPLAY, false, 1, false}
                                                   << int(ClientCore::READYTOSHARE);
        // The link flag is set on purpose; without a thread it does not count.
        QTest::newRow("no thread") << F{false, false, false, B::NOTONDISPLAY, false, 1, true}
                                   << int(ClientCore::INACTIVE);
        // Waiting for the Button belongs to mode 1 alone. With the same missing link, modes 2 and
        // 3 below are already connecting.
        QTest::newRow("Button mode, no link") << F{false, false, false, B::NOTONDISPLAY, true, 1, false}
                                              << int(ClientCore::WAITINGFORDONGLE);
        QTest::newRow("Button mode, link up") << F{false, false, false, B::NOTONDISPLAY, true, 1, true}
                                              << int(ClientCore::CONNECTINGWITHBASEUNIT);
        QTest::newRow("network mode") << F{false, false, false, B::NOTONDISPLAY, true, 2, false}
                                      << int(ClientCore::CONNECTINGWITHBASEUNIT);
        QTest::newRow("hybrid mode") << F{false, false, false, B::NOTONDISPLAY, true, 3, false}
                                     << int(ClientCore::CONNECTINGWITHBASEUNIT);
    }
    void stateTable()
    {
        QFETCH(ClientCoreTestAccess::Flags, flags);
        QFETCH(int, state);
        ControllerRig rig;
        // Declared after the rig, so it is destroyed first; stateFor() has taken it out of the
        // controller by then.
        FakeConnectionThread thread(rig.calls);
        QSignalSpy changed(rig.core.get(), &ClientCore::sgStateChanged);
        QCOMPARE(int(ClientCoreTestAccess::stateFor(*rig.core, flags, &thread)), state);
        // A new controller starts as INACTIVE, so a row that expects INACTIVE is no transition and
        // must neither emit the signal nor be logged.
        QCOMPARE(changed.count(), state == ClientCore::INACTIVE ? 0 : 1);
        if (state != ClientCore::INACTIVE)
            QVERIFY(mvLog->contains(QStringLiteral("Application state changed from INACTIVE to %1.")
                                        .arg(ClientCore::mfStateToString(state))));
    }

    // Settings made before a connection exists reach the thread through its construction
    // parameters. The user name and the frame rate of 30 are not set here, so they show that
    // defaults are handed over too.
    void connectionCarriesTheStoredSettings()
    {
        ControllerRig rig;
        rig.core->mpSetConnectionMode(3);
        rig.core->mpSetBaseUnitAddress(QStringLiteral("10.0.0.7"), 6542);
        rig.core->mpSetGStreamerSource(QStringLiteral("videotestsrc"));
        rig.core->mpConnectWithBaseUnit();
        QCOMPARE(rig.created.size(), 1);
        const ConnectionThreadParameters &p = rig.created.first();
        QCOMPARE(p.connectionMode, 3);
        QCOMPARE(p.host, QStringLiteral("10.0.0.7"));
        QCOMPARE(p.port, quint16(6542));
        QCOMPARE(p.userName, rig.core->mpGetUserName());
        QCOMPARE(p.maximumFrameRate, 30u);
        QCOMPARE(p.gstreamerSource, QStringLiteral("videotestsrc"));
        // No Button link was reported, but mode 3 does not wait for one.
        QCOMPARE(rig.core->mpGetState(), ClientCore::CONNECTINGWITHBASEUNIT);
        QCOMPARE(rig.messageText("status"), QStringLiteral("Connecting to Base Unit..."));
    }

    // The settings push carries the values stored while no thread existed, in a fixed order; a value
    // set twice is forwarded once.
    void settingsPush()
    {
        ControllerRig rig;
        rig.core->mpSetAVSyncTestEnabled(true);
        rig.core->mpSetEncodingStatisticsEnabled(true);
        rig.core->mpConnectWithBaseUnit();
        // Building the thread forwards nothing; the push waits until the thread reports that its
        // connection is initialized.
        QVERIFY(rig.calls->isEmpty());
        emit rig.thread->sgConnectionInitialized();
        // The expected load limit follows the machine the test runs on: 8 threads give 100, 2 or 3
        // give 70, and a single one gives 30.
        const unsigned int cpu = QThread::idealThreadCount() >= 4 ? 100 : QThread::idealThreadCount() >= 2 ? 70 : 30;
        const QStringList expected{
            "mpSetSystemIsLocked(false)",
            "mpSetCurrentDesktopIsOriginalDesktop(true)",
            "mpSetVideoJPEGQuality(50)",
            "mpSetAVSyncTestEnabled(true)",
            "mpSetCodecType(2)",
            QStringLiteral("mpSetMaximumCPULoad(%1)").arg(cpu),
            "mpSetMaximumFrameRate(30)",
            "mpSetFrameRateControlEnabled(true)",
            "mpSetMaximumResolution(1920x1080)",
            QStringLiteral("mpSetUserName(%1)").arg(rig.core->mpGetUserName()),
            "mpSetSenderSideScalingEnabled(true)",
            "mpSetEncoderSettings(1,0)",
            "mpSetCapturingEngineType(2)",
        };
        // Compares the whole list, so an extra call, a missing one or a swapped pair fails.
        QCOMPARE(*rig.calls, expected);

        rig.calls->clear();
        // Five setter calls leave two forwarded ones. The first and the fourth change a value; the
        // second, third and fifth repeat what is already stored.
        rig.core->mpSetAVSyncTestEnabled(false);
        rig.core->mpSetAVSyncTestEnabled(false);
        rig.core->mpSetEncodingStatisticsEnabled(true);
        rig.core->mpSetEncodingStatisticsEnabled(false);
        rig.core->mpSetEncodingStatisticsEnabled(false);
        QCOMPARE(*rig.calls, QStringList({"mpSetAVSyncTestEnabled(false)", "mpSetEncoderSettings(0,0)"}));
    }

    void connectedTwiceChangesNothing()
    {
        ControllerRig rig;
        rig.connectFully();
        QCOMPARE(rig.core->mpGetState(), ClientCore::READYTOSHARE);
        QVERIFY(rig.core->mpIsConnectedWithBaseUnit());
        QSignalSpy changed(rig.core.get(), &ClientCore::sgStateChanged);
        mvLog->clear();
        emit rig.thread->sgConnected();
        QCOMPARE(changed.count(), 0);
        // The handler did run, as its log line proves, so the missing signal comes from the
        // unchanged state and not from a lost call.
        QVERIFY(mvLog->contains(QStringLiteral("[ClientCore::mpOnBaseUnitConnectionEstablished]")));
        QVERIFY(!mvLog->messages().join('\n').contains(QStringLiteral("Application state changed")));
    }

    // A loss shows where to take the Button, shuts the thread down and builds a new one a second after
    // the old one ended.
    void lossRebuildsAfterASecond()
    {
        ControllerRig rig;
        rig.connectFully();
        // A guarded pointer, because rig.thread refers to the replacement once that is built.
        QPointer<FakeConnectionThread> first = rig.thread;
        emit rig.thread->sgDisconnected();
        QVERIFY(rig.calls->contains("mpShutdown(true)"));
        // The controller lets go of the thread within the signal itself, which makes the state
        // INACTIVE until the replacement arrives.
        QVERIFY(!rig.core->mpGetConnectionThread());
        QCOMPARE(rig.core->mpGetState(), ClientCore::INACTIVE);
        QCOMPARE(rig.messageText("returnbutton"),
                 QStringLiteral("Connection with Base Unit lost, please return Lumicaster Button to the meeting room."));
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.created.size() == 2, 3000);
        // The bound is below 1000 ms because the clock starts only after the signal was handled,
        // and coarse Qt timers may fire a little early.
        QVERIFY2(clock.elapsed() >= 800, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(first.isNull());
        // Waiting for the Button, not connecting: the loss also dropped the link flag, and the new
        // thread has not reported a link yet.
        QCOMPARE(rig.core->mpGetState(), ClientCore::WAITINGFORDONGLE);
    }

    // After a failed authentication a disconnect neither ends the thread nor schedules a rebuild,
    // since a new attempt would fail in the same way until the Button is paired. Only an explicit
    // connect leaves this state.
    void authenticationFailureHoldsTheThread()
    {
        ControllerRig rig;
        rig.connectFully();
        emit rig.thread->sgAuthenticationFailed();
        QCOMPARE(rig.core->mpGetState(), ClientCore::AUTHENTICATIONFAILED);
        QCOMPARE(rig.messageText("status"),
                 QStringLiteral("Connection failed. Please pair the Lumicaster Button again with the Base Unit."));
        emit rig.thread->sgDisconnected();
        QVERIFY(!rig.calls->contains("mpShutdown(true)"));
        QVERIFY(rig.core->mpGetConnectionThread());
        // Longer than the one second a rebuild takes after a loss, so a scheduled one would have
        // shown up by now.
        QTest::qWait(1500);
        QCOMPARE(rig.created.size(), 1);
        QCOMPARE(rig.core->mpGetState(), ClientCore::AUTHENTICATIONFAILED);

        rig.core->mpConnectWithBaseUnit();
        QVERIFY(rig.calls->contains("mpShutdown(true)"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.created.size(), 2, 3000);
        // The failure outranks all but exiting in the state table, so this state also proves that
        // the new connect cleared it.
        QCOMPARE(rig.core->mpGetState(), ClientCore::WAITINGFORDONGLE);
    }

    void shortMeetingRoomName()
    {
        const QString thirty(30, QLatin1Char('r'));
        QCOMPARE(ClientCore::mfGetShortMeetingRoomName(thirty), thirty);
        // The limit is 30 characters before the dots: 30 stay as they are, while 31 become the
        // first 30 plus "...", 33 in all.
        QCOMPARE(ClientCore::mfGetShortMeetingRoomName(thirty + "s"), thirty + "...");

        ControllerRig rig;
        rig.connectFully();
        emit rig.thread->sgMeetingRoomNameChanged(thirty + "s");
        QCOMPARE(rig.messageText("status"), QStringLiteral("Ready to share on %1...").arg(thirty));
        emit rig.thread->sgDisconnected();
        // Four dots are right here: three from the shortened name and one that ends the sentence.
        QCOMPARE(rig.messageText("returnbutton"),
                 QStringLiteral("Connection with Base Unit lost, please return Lumicaster Button to meeting room %1....")
                     .arg(thirty));
        QTRY_VERIFY(!rig.message("status"));
    }

    // Another instance of this user reaches the controller through the real channel.
    void messagesFromAnotherInstance()
    {
        const QString name = QStringLiteral("lumicasterclient-test");
        auto *server = new TVKLocalCommunication(name);
        QVERIFY(server->mpStartCommunication(2));
        ControllerRig rig(server);
        rig.core->mpConnectWithBaseUnit();
        // The popup is closed first, so that its later return can only come from the message.
        rig.core->mpGetUserMessageManager()->mpCloseMessage(QStringLiteral("status"));
        rig.core->mpHideUserInterface(false);
        QTRY_VERIFY(!rig.message("status"));

        TVKLocalCommunication other(name);
        QVERIFY(other.mpStartCommunication(1));
        other.mpSendMessage(QStringLiteral("bogus"));
        // The log line marks the moment the unknown message was handled; checking the popup
        // earlier would prove nothing.
        QTRY_VERIFY(mvLog->contains(QStringLiteral("Received message from local peer: <<bogus>>")));
        QVERIFY(!rig.message("status"));

        other.mpSendMessage(QStringLiteral("showStatus"));
        QTRY_COMPARE(rig.messageText("status"), QStringLiteral("Waiting for Lumicaster Button"));
        QVERIFY(!rig.core->mpIsExiting());
        QCOMPARE(rig.quits, 0);
    }

    // Exit: the Button is told, the thread ends (waited for), the UI goes, and the quit follows 3 s later.
    void exitOrder()
    {
        ControllerRig rig;
        rig.connectFully();
        // Drops the records of connecting, so the lists below hold only what the exit causes.
        rig.calls->clear();
        mvLog->clear();
        rig.core->mpExit();
        QCOMPARE(*rig.calls, QStringList({"mpSendCloseMessageToDongle", "mpShutdown(true)"}));
        QVERIFY(!rig.core->mpGetTrayIcon()->isVisible());
        QCOMPARE(rig.core->mpGetState(), ClientCore::INACTIVE);
        const QStringList log = mvLog->messages();
        const int exit = log.indexOf("[ClientCore::mpExit]");
        const int hide = log.indexOf("Hiding user interface elements.");
        const int clear = log.indexOf("[ClientCore::mpClearBaseUnitConnection]");
        // indexOf gives -1 for a missing entry. Testing the first index and then the rising order
        // covers the absence of the other two as well.
        QVERIFY(exit >= 0 && exit < hide && hide < clear);

        // Brackets the delay of 3 s: no quit after 2.5 s, then exactly one within the next 1.5 s.
        QTest::qWait(2500);
        QCOMPARE(rig.quits, 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.quits, 1, 1500);
        QCOMPARE(rig.created.size(), 1); // no rebuild while exiting
    }

    // After connectFully() nothing is being shared, and the removal is requested all the same. The
    // exit itself follows a moment later, which leaves the thread time to act on the request.
    void exitMessageRemovesFromDisplayFirst()
    {
        ControllerRig rig;
        rig.connectFully();
        rig.calls->clear();
        rig.core->mpOnMessageReceivedFromAnotherInstance(QStringLiteral("exit"));
        QCOMPARE(*rig.calls, QStringList{"mpRemoveFromDisplay"});
        QVERIFY(!rig.core->mpIsExiting());
        QTRY_VERIFY_WITH_TIMEOUT(rig.core->mpIsExiting(), 2000);
    }

    // Only the log is checked, without waiting out the 20 s. The reconnect message depends on the
    // removal before it, so the order of the two calls matters.
    void buttonBackWithinTwentySeconds()
    {
        ControllerRig rig;
        rig.core->mpOnButtonRemoved(false);
        QVERIFY(mvLog->contains(QStringLiteral(
            "The Button is removed. The application will exit after 20 secs if not reconnected in the meantime.")));
        rig.core->mpOnButtonInserted(QStringLiteral("/media/button/Lumicaster_for_Windows.exe"));
        QVERIFY(mvLog->contains(QStringLiteral("Button is reconnected within 20 sec.")));
        QVERIFY(mvLog->contains(
            QStringLiteral("The Button is inserted. Path is: /media/button/Lumicaster_for_Windows.exe")));
    }

    // Losing the Button link takes the Base Unit connection and the tray icon with it, but the
    // controller still builds a new thread and goes on.
    void buttonLinkBrokenHidesTheIcon()
    {
        ControllerRig rig;
        rig.connectFully();
        QVERIFY(rig.core->mpGetTrayIcon()->isVisible());
        emit rig.thread->sgDongleConnectionBroken(true);
        QVERIFY(!rig.core->mpGetTrayIcon()->isVisible());
        QVERIFY(!rig.core->mpIsConnectedWithBaseUnit());
        QVERIFY(rig.calls->contains("mpShutdown(true)"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.created.size(), 2, 3000);
    }

    // Destroying the controller ends the connection thread and the detector before it goes.
    void destructionEndsTheConnection()
    {
        ControllerRig rig;
        rig.connectFully();
        QPointer<FakeConnectionThread> thread = rig.thread;
        rig.core.reset();
        // The list is reached through the rig, so it can still be read after the controller is
        // gone.
        QVERIFY(rig.calls->contains("mpShutdown(true)"));
        // Polled, since the thread object may be deleted only when the event loop runs again.
        QTRY_VERIFY(thread.isNull());
    }

private:
    TempDir mvRuntimeDir;
    // Set in initTestCase(), which runs before the first init(), so the slots use it without a
    // null check.
    CapturingLogSink *mvLog = nullptr;
};

QTEST_MAIN(TestClientCore)
#include "tst_ClientCore.moc"
