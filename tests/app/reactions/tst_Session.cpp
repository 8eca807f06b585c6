/*
 * Checks how the core reacts to session events: locking, console changes, display and composition
 * changes, and leaving the original desktop. Most tests raise the event on the rig's session
 * double and compare the calls recorded by the connection thread, the tray menu and the popups.
 * One test uses the X display's real session source, so its signals arrive through the event loop
 * and have to be waited for. The log sink serves as evidence for steps that leave no other trace,
 * such as a timeout that decides to do nothing.
 */
#include "CapturingLogSink.h"
#include "CompositorStandIn.h"
#include "GrabixSettings.h"
#include "ReactionsRig.h"
#include "ReactionsTestHelpers.h"
#include "TVKLocalCommunication.h"
#include "TempDir.h"
#include "TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Shown when the engine type becomes advanced, which is recorded as 3; the text below belongs to
// basic, recorded as 2.
const QString kDetailed =
    QStringLiteral("This capture mode may capture more details but may have a lower performance.");
const QString kDefault =
    QStringLiteral("Default capture mode may capture faster but may lose some of the details.");

// Finds the entry by its text, or returns null. Tests call it again after each change, because the
// tray menu gets rebuilt and an action found earlier may no longer be the one shown.
QAction *captureMoreEntry(ClientCore &aCore)
{
    for (QAction *action : aCore.mpGetTrayIcon()->mpGetMenu()->actions()) {
        if (action->text() == QLatin1String("Capture more"))
            return action;
    }
    return nullptr;
}

QString popupText(ClientCore &aCore, const QString &aId)
{
    UserMessage *popup = gfFindPopup(aCore, aId);
    // A missing popup gives a null string, so a comparison with an expected text fails instead of
    // crashing.
    return popup ? popup->mpGetText() : QString();
}

} // namespace

class SessionTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs init() and cleanup() around each test and each data row, so a log line from an
    // earlier one cannot satisfy a later search.
    void init() { mvSink = CapturingLogSink::attach(0); }
    void cleanup() { mvSink->detach(); }
    void lockStateReachesTheConnection_data();
    void lockStateReachesTheConnection();
    void consoleDisconnectionHoldsTheConnectionBack();
    void displayChangeRereadsTheLayout();
    void captureModeFollowsOutsideCompositionChanges();
    void captureModeFollowsTheCompositingManager();
    void sameEngineTypeTwiceDoesNothing();
    void captureMoreByDefault();
    void singleInstanceChannelOnlyOnTheOriginalDesktop();

private:
    CapturingLogSink *mvSink = nullptr;
};

// Session codes: 5 log-on, 6 log-off, 7 lock, 8 unlock.
void SessionTest::lockStateReachesTheConnection_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("forwarded");
    // Being logged off counts as locked and logging on as unlocked, so four codes lead to two
    // calls.
    QTest::newRow("lock") << 7 << "mpSetSystemIsLocked(true)";
    QTest::newRow("logout") << 6 << "mpSetSystemIsLocked(true)";
    QTest::newRow("unlock") << 8 << "mpSetSystemIsLocked(false)";
    QTest::newRow("login") << 5 << "mpSetSystemIsLocked(false)";
}

void SessionTest::lockStateReachesTheConnection()
{
    QFETCH(int, code);
    QFETCH(QString, forwarded);
    ReactionsRig rig;
    // There is no connection thread yet, so the change can only be stored.
    rig.session().raiseSessionChange(code);
    QVERIFY(rig.calls().isEmpty());
    rig.core().mpConnectWithBaseUnit();
    // The same code a second time is still forwarded, although it does not alter the stored state.
    rig.session().raiseSessionChange(code);
    QCOMPARE(rig.calls(), QStringList{forwarded});
    // The next connection starts with the stored state.
    rig.calls().clear();
    rig.core().mpOnConnectionInitialized();
    // Only the first call is compared; the lock state has to come before whatever else a new
    // connection is told.
    QCOMPARE(rig.calls().first(), forwarded);
}

// Codes 2 and 1: console disconnected and connected again.
void SessionTest::consoleDisconnectionHoldsTheConnectionBack()
{
    ReactionsRig rig;
    rig.core().mpConnectWithBaseUnit();
    QCOMPARE(rig.threadCount(), 1);
    rig.session().raiseSessionChange(2);
    // The core lets go of the thread at once, after asking it to shut down.
    QVERIFY(!rig.core().mpGetConnectionThread());
    QVERIFY(rig.calls().contains(QStringLiteral("mpShutdown(true)")));
    // Waits until the connection timeout has run. Counting the threads earlier would not show that
    // the timeout refrained from connecting while the console was away.
    QTRY_VERIFY(mvSink->contains(QStringLiteral("[ClientCore::mpOnBaseUnitConnectionTimeout]")));
    QCOMPARE(rig.threadCount(), 1);

    // The request to connect is still standing, so the return of the console makes a second
    // thread.
    rig.session().raiseSessionChange(1);
    QCOMPARE(rig.threadCount(), 2);
    QVERIFY(rig.core().mpGetConnectionThread());

    // Without a request the console's return connects nothing.
    rig.core().mpDisconnectFromBaseUnit(true);
    rig.session().raiseSessionChange(2);
    rig.session().raiseSessionChange(1);
    QCOMPARE(rig.threadCount(), 2);
}

void SessionTest::displayChangeRereadsTheLayout()
{
    ReactionsRig rig;
    // The rig's construction has already queried the layout and built the menu, so both counters
    // are compared with their values from here.
    const int queries = rig.display().queries;
    const int generation = rig.core().mpGetTrayIcon()->mpGetMenuGeneration();
    // Changing the double alone is not noticed; the core reads the new size when the display
    // change is raised.
    rig.display().paths.front().geometry = QRect(0, 0, 1280, 1024);
    rig.session().raiseDisplayChange();
    QVERIFY(rig.display().queries > queries);
    QCOMPARE(TVKDesktop::mpGetDesktopConfig().paths.first().geometry.size(), QSize(1280, 1024));
    QCOMPARE(rig.core().mpGetTrayIcon()->mpGetMenuGeneration(), generation + 1);
}

// "Capture more" shows its message once; the composition change the engine switch causes is ignored;
// a later one made elsewhere moves the engine type and the menu entry along.
void SessionTest::captureModeFollowsOutsideCompositionChanges()
{
    ReactionsRig rig;
    rig.core().mpConnectWithBaseUnit();
    // Emitted by hand in place of a real connection being established.
    emit rig.thread()->sgConnected();
    QAction *entry = captureMoreEntry(rig.core());
    QVERIFY(entry);
    // Drops what was recorded so far, so that the exact lists below hold only the effects of this
    // test's steps.
    rig.calls().clear();

    entry->trigger();
    QCOMPARE(rig.core().mpGetCapturingEngineType(), TVKCapturingEngineTypeEngineAdvanced);
    QCOMPARE(popupText(rig.core(), QStringLiteral("capturemode")), kDetailed);
    QVERIFY(captureMoreEntry(rig.core())->isChecked());

    // This first report is taken as the echo of the switch just made and adds no call.
    rig.session().raiseCompositionChange(true);
    QCOMPARE(rig.core().mpGetCapturingEngineType(), TVKCapturingEngineTypeEngineAdvanced);
    QCOMPARE(rig.calls(), QStringList{QStringLiteral("mpSetCapturingEngineType(3)")});

    // The repeated "on" agrees with the advanced engine, while "off" contradicts it. Together they
    // add one backup and one switch to type 2, in this order, since the backup has to hold the
    // state from before the switch.
    rig.session().raiseCompositionChange(true);
    rig.session().raiseCompositionChange(false);
    QCOMPARE(rig.core().mpGetCapturingEngineType(), TVKCapturingEngineTypeEngineBasic);
    QCOMPARE(rig.calls(), (QStringList{QStringLiteral("mpSetCapturingEngineType(3)"),
                                       QStringLiteral("mpBackupComposition"),
                                       QStringLiteral("mpSetCapturingEngineType(2)")}));
    QVERIFY(!captureMoreEntry(rig.core())->isChecked());
    QCOMPARE(popupText(rig.core(), QStringLiteral("capturemode")), kDefault);
}

// A compositing manager starting and stopping on the X display moves the engine type and the menu
// entry along each time, after backing the composition up on the connection: switching the engine
// does not switch the composition here, so no change counts as the switch's own.
void SessionTest::captureModeFollowsTheCompositingManager()
{
    ReactionsRig::Options options;
    options.displaySessionSource = true;
    ReactionsRig rig(options);
    rig.core().mpConnectWithBaseUnit();
    emit rig.thread()->sgConnected();
    QVERIFY(captureMoreEntry(rig.core()));
    QVERIFY(!captureMoreEntry(rig.core())->isChecked());
    rig.calls().clear();
    // Other calls may be recorded in between; the comparison is limited to these two kinds.
    const QRegularExpression captureCalls(QStringLiteral("^(mpBackupComposition|mpSetCapturingEngineType)"));
    const QString backup = QStringLiteral("mpBackupComposition");

    QSignalSpy changes(&rig.sessionWatcher(), &WindowsSessionInfo::sgCompositionChanged);
    CompositorStandIn compositor;
    QStringList expected;
    // Started, stopped, started again, and gone as a crashing one goes.
    for (int change = 1; change <= 4; ++change) {
        const bool on = change % 2 == 1;
        if (!on && change == 4)
            compositor.leave();
        else if (on)
            QVERIFY(compositor.take());
        else
            compositor.release();
        // The signal comes from the X display through the event loop. An exact count also catches
        // a change that is reported twice.
        QTRY_COMPARE(changes.count(), change);
        const TVKCapturingEngineType type =
            on ? TVKCapturingEngineTypeEngineAdvanced : TVKCapturingEngineTypeEngineBasic;
        QVERIFY2(rig.core().mpGetCapturingEngineType() == type,
                 qPrintable(QStringLiteral("change %1").arg(change)));
        QCOMPARE(captureMoreEntry(rig.core())->isChecked(), on);
        QCOMPARE(popupText(rig.core(), QStringLiteral("capturemode")), on ? kDetailed : kDefault);
        // The list is not cleared between rounds, so each comparison covers the whole history, two
        // entries per change.
        expected << backup << QStringLiteral("mpSetCapturingEngineType(%1)").arg(int(type));
        QCOMPARE(rig.calls().filter(captureCalls), expected);
    }
}

void SessionTest::sameEngineTypeTwiceDoesNothing()
{
    ReactionsRig rig;
    rig.core().mpConnectWithBaseUnit();
    rig.core().mpSetCapturingEngineType(TVKCapturingEngineTypeEngineAdvanced);
    // Closed in between, so that a message shown by the second call would be found.
    rig.core().mpGetUserMessageManager()->mpCloseMessage(QStringLiteral("capturemode"));
    rig.core().mpSetCapturingEngineType(TVKCapturingEngineTypeEngineAdvanced);
    QCOMPARE(rig.calls(), QStringList{QStringLiteral("mpSetCapturingEngineType(3)")});
    QVERIFY(!gfFindPopup(rig.core(), QStringLiteral("capturemode")));

    // Outside 1 to 3: stored and forwarded, with the failure message.
    rig.core().mpSetCapturingEngineType(TVKCapturingEngineType(7));
    QCOMPARE(rig.calls().last(), QStringLiteral("mpSetCapturingEngineType(7)"));
    QCOMPARE(popupText(rig.core(), QStringLiteral("capturemode")),
             QStringLiteral("Unable to change capture mode"));
}

void SessionTest::captureMoreByDefault()
{
    // The core reads the variable while it is constructed. It is removed directly afterwards so
    // that later rigs start with the basic engine.
    qputenv("LUMICASTER_CAPTUREMOREBYDEFAULT", "1");
    ReactionsRig rig;
    qunsetenv("LUMICASTER_CAPTUREMOREBYDEFAULT");
    QCOMPARE(rig.core().mpGetCapturingEngineType(), TVKCapturingEngineTypeEngineAdvanced);
    QCOMPARE(rig.composition().state, 1);
    // The backup holds 0, the composition state before the switch to 1. The default of 9 makes a
    // missing backup fail, where a default of 0 would hide it.
    QCOMPARE(rig.registry().values.value(
                 QLatin1String(kGrabixKey) + QStringLiteral("|Dwm.Composition.Backup"), 9u),
             0u);
    QCOMPARE(popupText(rig.core(), QStringLiteral("capturemode")), kDetailed);
}

// Off the original desktop the channel goes, so a second instance becomes the server; coming back
// connects to it.
void SessionTest::singleInstanceChannelOnlyOnTheOriginalDesktop()
{
    // Allocated with new because the core takes it over through the options. State 2 means it acts
    // as the server under this name, state 1 that it joined an existing one.
    auto *channel = new TVKLocalCommunication(QString::fromLatin1(ClientCore::kSingleInstanceName));
    QVERIFY(channel->mpStartCommunication(0));
    QCOMPARE(channel->mpGetState(), 2);
    ReactionsRig::Options options;
    options.channel = channel;
    ReactionsRig rig(options);
    // Lets the core finish its own desktop check first, then makes sure that the check left the
    // channel in place.
    QTRY_VERIFY(mvSink->contains(QStringLiteral("The executable is running on the input desktop.")));
    QTest::qWait(50);
    QCOMPARE(rig.core().mpGetLocalCommunication(), channel);
    // Provides a thread that records the two desktop changes compared at the end.
    rig.core().mpConnectWithBaseUnit();

    rig.core().mpOnNoLongerOnOriginalDesktop();
    QVERIFY(!rig.core().mpGetLocalCommunication());
    // Uses the same name; it can only become the server because the core has given that name up.
    // The old channel pointer is not used past this point.
    TVKLocalCommunication other(QString::fromLatin1(ClientCore::kSingleInstanceName));
    QVERIFY(other.mpStartCommunication(0));
    QCOMPARE(other.mpGetState(), 2);
    QSignalSpy peers(&other, &TVKLocalCommunication::sgNumberOfConnectionsChanged);

    rig.core().mpOnBackToOriginalDeskop();
    QVERIFY(rig.core().mpGetLocalCommunication());
    QCOMPARE(rig.core().mpGetLocalCommunication()->mpGetState(), 1);
    QTRY_COMPARE(peers.size(), 1);
    // A message from the new server has to show up in the log, which proves that the recreated
    // channel is connected to the core again and not merely open.
    other.mpSendMessage(QStringLiteral("showStatus"));
    QTRY_VERIFY(mvSink->contains(QStringLiteral("Received message from local peer: <<showStatus>>")));
    QCOMPARE(rig.calls(), (QStringList{QStringLiteral("mpSetCurrentDesktopIsOriginalDesktop(false)"),
                                       QStringLiteral("mpSetCurrentDesktopIsOriginalDesktop(true)")}));
}

// A main of its own instead of QTEST_MAIN, because the environment has to be prepared before
// QApplication exists. The temporary runtime directory keeps the run apart from the user's session
// and, declared first, is removed last.
int main(int argc, char **argv)
{
    TempDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // A value inherited from the shell would start each rig with the advanced engine and upset the
    // tests that expect basic.
    qunsetenv("LUMICASTER_CAPTUREMOREBYDEFAULT");
    QApplication app(argc, argv);
    SessionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Session.moc"
