/*
 * Tests UnifiedProtocol from both sides: calls made on the driver are checked as text entries
 * logged by a recording session, and signals emitted by that session are checked as they leave the
 * driver. makeDriver() hands the driver a maker callback that returns the recording session, and
 * that session writes into a list owned by the test object. Constructing a driver already logs one
 * entry, so most tests clear the list before the step they examine. The last test swaps the
 * recorder for the session built through ProtocolFactory and emits from the innermost server
 * object. Signals are delivered synchronously, so results are compared without running an event
 * loop.
 */
#include "ProtocolFactory.h"
#include "UPServer.h"
#include "UPServerAdapter.h"
#include "UnifiedProtocol.h"
#include "UnifiedServer.h"

#include <QMetaMethod>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Records every operation as "name(arguments)" into a list the test keeps, its own end included.
class RecordingServer : public UnifiedServer
{
    Q_OBJECT
public:
    // The list is borrowed and must outlive the server, because even the destructor appends to it.
    explicit RecordingServer(QStringList *calls) : mvCalls(calls) {}
    ~RecordingServer() override { *mvCalls << QStringLiteral("~"); }

    // note() returns void, so the comma operator is what lets one statement both log the call and
    // return true.
    bool connectToBaseUnit() override { return note(QStringLiteral("connectToBaseUnit()")), true; }
    // The signal goes out from inside the call, so a driver that closes its session receives
    // sgDisconnected before this function returns. teardownRelaysNothing depends on that.
    void disconnectFromBaseUnit() override
    {
        note(QStringLiteral("disconnectFromBaseUnit()"));
        // The session reports the loss of a live link when it is told to close it.
        emit sgDisconnected();
    }
    // A bool is promoted to int by arg(), so the log shows addToDisplay(1) or addToDisplay(0), not
    // true or false.
    void addToDisplay(bool onlyMe) override { note(QStringLiteral("addToDisplay(%1)").arg(onlyMe)); }
    void removeFromDisplay() override { note(QStringLiteral("removeFromDisplay()")); }
    void setUserName(const QString &name) override { note(QStringLiteral("setUserName(%1)").arg(name)); }
    // arg() writes the shortest form of a floating-point value: 25.0f is logged as 25 and 12.5f as
    // 12.5, which is how the expected lists spell them.
    void setMaximumFrameRate(float fps) override { note(QStringLiteral("setMaximumFrameRate(%1)").arg(fps)); }
    void setMaximumCPULoad(unsigned percent) override
    {
        note(QStringLiteral("setMaximumCPULoad(%1)").arg(percent));
    }
    void setMaximumResolution(int width, int height) override
    {
        note(QStringLiteral("setMaximumResolution(%1,%2)").arg(width).arg(height));
    }
    void setAVSyncTestEnabled(bool enabled) override
    {
        note(QStringLiteral("setAVSyncTestEnabled(%1)").arg(enabled));
    }
    void setCapturingEngineType(int type) override
    {
        note(QStringLiteral("setCapturingEngineType(%1)").arg(type));
    }
    void setSenderSideScalingEnabled(bool enabled) override
    {
        note(QStringLiteral("setSenderSideScalingEnabled(%1)").arg(enabled));
    }
    void setTimestampProvider(TVKTimestampProvider *provider) override
    {
        // Only null or non-null is logged. The pointer must not be dereferenced, since the clock
        // row passes the address of a plain int.
        note(QStringLiteral("setTimestampProvider(%1)").arg(provider ? "clock" : "null"));
    }
    void setDongleProperties(const QString &model, const QString &firmwareVersion,
                             const QString &serialNumber, const QString &macAddress) override
    {
        // The bars keep an empty field visible: an empty model gives a leading "|" in the entry.
        // Passing all four strings to one arg() call also keeps a percent sign in one value from
        // being taken as a placeholder for the next.
        note(QStringLiteral("setDongleProperties(%1|%2|%3|%4)")
                 .arg(model, firmwareVersion, serialNumber, macAddress));
    }
    void setTargetBitrate(float megabits) override
    {
        note(QStringLiteral("setTargetBitrate(%1)").arg(megabits));
    }
    void backupComposition() override { note(QStringLiteral("backupComposition()")); }

private:
    void note(const QString &call) { *mvCalls << call; }
    QStringList *mvCalls;
};

// Every signal of the driver, each as "name(arguments)"; the order holds within one signal only.
class ProtocolSignals
{
public:
    // Attaches one spy to each signal found in Protocol's own meta-object. Starting at
    // methodOffset() leaves out inherited ones such as QObject's destroyed(), which would
    // otherwise show up when a driver is deleted. Signals emitted before construction are not
    // seen, so the moment of creation decides what a test observes.
    explicit ProtocolSignals(Protocol *driver)
    {
        const QMetaObject &meta = Protocol::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() == QMetaMethod::Signal)
                mvSpies.emplace_back(new QSignalSpy(driver, method));
        }
    }

    // Returns what was recorded since the previous call and empties the spies. The spies are
    // separate objects from the driver, so this can still be called after the driver has been
    // deleted.
    QStringList take()
    {
        QStringList events;
        for (const auto &spy : mvSpies) {
            for (const QList<QVariant> &arguments : *spy) {
                QStringList texts;
                for (const QVariant &argument : arguments)
                    texts << text(argument);
                // signal() holds the full signature, such as sgUserMessage(QString,QString,int).
                // The part before the bracket is kept and the actual values are put in place of
                // the types.
                events << QStringLiteral("%1(%2)").arg(QString::fromLatin1(spy->signal().split('(').first()),
                                                       texts.join(QLatin1Char(',')));
            }
            spy->clear();
        }
        // Sorting makes the result independent of the order in which Protocol declares its
        // signals, so expected lists must be written in sorted order. Tests that care about the
        // sequence across signals connect their own lambdas instead.
        events.sort();
        return events;
    }

private:
    // QVariant::toString() yields an empty string for a QSize, so sizes are written out as
    // 1920x1080. The desktop mode is written as its number, matching the int() cast in the
    // expected value.
    static QString text(const QVariant &argument)
    {
        if (argument.userType() == QMetaType::QSize)
            return QStringLiteral("%1x%2").arg(argument.toSize().width()).arg(argument.toSize().height());
        if (argument.userType() == qMetaTypeId<TVKExtendedDesktopMode>())
            return QString::number(int(argument.value<TVKExtendedDesktopMode>()));
        return argument.toString();
    }

    // Held by pointer because a QSignalSpy is a QObject and can be neither copied nor moved when
    // the vector grows.
    std::vector<std::unique_ptr<QSignalSpy>> mvSpies;
};

using DriverStep = std::function<void(UnifiedProtocol &)>;
using ServerEmission = std::function<void(UnifiedServer &)>;

} // namespace

// QTest::addColumn and QFETCH need these types known to the meta-type system. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace and ahead of the
// first use.
Q_DECLARE_METATYPE(DriverStep)
Q_DECLARE_METATYPE(ServerEmission)

class TestUnifiedProtocol : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void buildsTheSessionWithoutConnecting();
    // Qt Test runs a slot ending in _data first, to fill the table, and then runs the slot of the
    // same name once per row.
    void relaysTheSessionSignals_data();
    void relaysTheSessionSignals();
    void lossGivesUpWithoutReconnecting();
    void mapsOperationsOntoTheSession_data();
    void mapsOperationsOntoTheSession();
    void startStopAndAudioRequests();
    void teardownRelaysNothing();
    void factoryBuildsTheRealSession();

private:
    std::unique_ptr<UnifiedProtocol> makeDriver();

    QStringList mvCalls;
    QString mvMadeWith;
    // These two exist only to supply distinct, valid addresses for the pointers in makeDriver();
    // their values are never read.
    int mvClientToken = 0;
    int mvControlToken = 0;
};

void TestUnifiedProtocol::init()
{
    // One test object serves all tests and data rows, so entries left by the previous driver,
    // including its closing "~", have to go before the next one starts.
    mvCalls.clear();
    mvMadeWith.clear();
}

void TestUnifiedProtocol::cleanup()
{
    // The registration is static and outlives a single test. A default-constructed maker replaces
    // the one that factoryBuildsTheRealSession registers, and cleanup() runs even when that test
    // stops at a failed check.
    ProtocolFactory::mpRegister(BaseUnitConnection::ProtocolUnified, ProtocolFactory::Maker());
}

// Each test gets a fresh driver around a RecordingServer. The callback captures this, so the
// driver must not outlive the test object; the tests keep it in a local variable. The session is
// returned as a raw pointer and is destroyed along with the driver, as teardownRelaysNothing
// checks.
std::unique_ptr<UnifiedProtocol> TestUnifiedProtocol::makeDriver()
{
    // Only the pointers' identity matters: the stand-in never uses them.
    auto *client = reinterpret_cast<TVKConnectionClient *>(&mvClientToken);
    auto *control = reinterpret_cast<TVKUSBDongleConnection *>(&mvControlToken);
    return std::make_unique<UnifiedProtocol>(
        client, control, QStringLiteral("Alice"), QStringLiteral("10.0.0.7:6542"),
        QStringLiteral("videotestsrc"),
        [this, client, control](const QString &address, TVKConnectionClient *c, TVKUSBDongleConnection *d,
                                const QString &version) -> UnifiedServer * {
            // The comparisons log 1 when the driver passes on the very pointers it was given. The
            // version is supplied by the driver, as this test never hands one in.
            mvMadeWith =
                QStringLiteral("%1 %2 %3 %4").arg(address).arg(c == client).arg(d == control).arg(version);
            return new RecordingServer(&mvCalls);
        });
}

void TestUnifiedProtocol::buildsTheSessionWithoutConnecting()
{
    auto driver = makeDriver();
    // Address, both pointer matches and version, in that order. That the text is there at all
    // shows the maker ran during construction.
    QCOMPARE(mvMadeWith, QStringLiteral("10.0.0.7:6542 1 1 02.07.02.0002"));
    // The name is pushed as soon as the session exists. An extra connectToBaseUnit() here would
    // mean that construction already opens the link.
    QCOMPARE(mvCalls, QStringList{QStringLiteral("setUserName(Alice)")});
    QVERIFY(!driver->mpIsConnected());

    mvCalls.clear();
    driver->mpConnect();
    QCOMPARE(mvCalls, QStringList{QStringLiteral("connectToBaseUnit()")});
}

void TestUnifiedProtocol::relaysTheSessionSignals_data()
{
    QTest::addColumn<ServerEmission>("emission");
    QTest::addColumn<QStringList>("expected");

    // The argument 7 is dropped on the way, since the driver's signal carries no parameter.
    QTest::newRow("authentication failure loses its code")
        << ServerEmission([](UnifiedServer &s) { emit s.sgAuthenticationFailed(7); })
        << QStringList{"sgAuthenticationFailed()"};
    QTest::newRow("session ID becomes the connection ID")
        << ServerEmission([](UnifiedServer &s) { emit s.sgSessionIDChanged(QStringLiteral("S-17")); })
        << QStringList{"sgConnectionIDChanged(S-17)"};
    QTest::newRow("native resolution") << ServerEmission([](UnifiedServer &s) {
        emit s.sgNativeResolutionOfReceiverChanged(QSize(1920, 1080));
    }) << QStringList{"sgNativeResolutionChanged(1920x1080)"};
    QTest::newRow("captured screen lost")
        << ServerEmission([](UnifiedServer &s) { emit s.sgCapturedScreenLost(TVKExtendedDesktop); })
        << QStringList{QStringLiteral("sgCapturedScreenLost(%1)").arg(int(TVKExtendedDesktop))};
    // Emitted as on, then off, but expected the other way round because take() sorts: "sgIsN"
    // comes before "sgIsO".
    QTest::newRow("display state") << ServerEmission([](UnifiedServer &s) {
        emit s.sgIsOnDisplay();
        emit s.sgIsNotOnDisplay();
    }) << QStringList{"sgIsNotOnDisplay()", "sgIsOnDisplay()"};
    QTest::newRow("user message") << ServerEmission([](UnifiedServer &s) {
        emit s.sgUserMessage(QStringLiteral("Full"), QStringLiteral("cannotshare"), 0);
    }) << QStringList{"sgUserMessage(Full,cannotshare,0)"};
    QTest::newRow("Base Unit details")
        << ServerEmission([](UnifiedServer &s) {
               emit s.sgBaseUnitVersionNumberChanged(QStringLiteral("5.2.1"));
               emit s.sgBaseUnitProductNameChanged(QStringLiteral("Hub"));
               emit s.sgVersionOfClientSoftwareOnBaseUnitChanged(QStringLiteral("4.1"));
               emit s.sgVersionOfButtonFirmwareOnBaseUnitChanged(QStringLiteral("3.3"));
               emit s.sgMeetingRoomNameChanged(QStringLiteral("Harbour"));
           })
        << QStringList{"sgBaseUnitProductNameChanged(Hub)", "sgBaseUnitVersionNumberChanged(5.2.1)",
                       "sgMeetingRoomNameChanged(Harbour)", "sgVersionOfButtonFirmwareOnBaseUnitChanged(3.3)",
                       "sgVersionOfClientSoftwareOnBaseUnitChanged(4.1)"};
    QTest::newRow("connected") << ServerEmission([](UnifiedServer &s) { emit s.sgConnected(); })
                               << QStringList{"sgBaseUnitConnected()"};
}

void TestUnifiedProtocol::relaysTheSessionSignals()
{
    QFETCH(ServerEmission, emission);
    QFETCH(QStringList, expected);
    auto driver = makeDriver();
    ProtocolSignals events(driver.get());
    // Drops the setUserName(Alice) entry from construction, so that the final check covers only
    // calls made while relaying.
    mvCalls.clear();

    emission(*driver->mpGetServer());
    QCOMPARE(events.take(), expected);
    // Relaying runs one way: passing a signal on must not make the driver call back into the
    // session.
    QCOMPARE(mvCalls, QStringList());
}

void TestUnifiedProtocol::lossGivesUpWithoutReconnecting()
{
    auto driver = makeDriver();
    // A single list filled by three lambdas keeps the order across signals, which ProtocolSignals
    // would lose.
    QStringList order;
    connect(driver.get(), &Protocol::sgBaseUnitConnected, this, [&] { order << "connected"; });
    connect(driver.get(), &Protocol::sgBaseUnitDisconnected, this, [&] { order << "disconnected"; });
    connect(driver.get(), &Protocol::sgGivingUpOnConnection, this, [&] { order << "givingUp"; });
    driver->mpConnect();
    mvCalls.clear();

    emit driver->mpGetServer()->sgConnected();
    QVERIFY(driver->mpIsConnected());
    emit driver->mpGetServer()->sgDisconnected();
    QVERIFY(!driver->mpIsConnected());
    QCOMPARE(order, (QStringList{"connected", "disconnected", "givingUp"}));
    // The list was cleared after mpConnect(), so an automatic retry would show up here as a second
    // connectToBaseUnit().
    QCOMPARE(mvCalls, QStringList());
}

void TestUnifiedProtocol::mapsOperationsOntoTheSession_data()
{
    QTest::addColumn<DriverStep>("step");
    QTest::addColumn<QStringList>("expected");
    // The parameter type turns each lambda into a DriverStep before it is streamed. The table
    // requires the exact column type, and a bare lambda would not match it.
    const auto row = [](const char *name, DriverStep step, QStringList expected) {
        QTest::newRow(name) << step << expected;
    };
    // Static, so the lambda can name it without a capture and its address is still valid when the
    // row runs, after this function has returned.
    static int clock;

    row("add, me only", [](UnifiedProtocol &p) { p.mpAddToDisplay(true); }, {"addToDisplay(1)"});
    row("add, with others", [](UnifiedProtocol &p) { p.mpAddToDisplay(false); }, {"addToDisplay(0)"});
    row("remove", [](UnifiedProtocol &p) { p.mpRemoveFromDisplay(); }, {"removeFromDisplay()"});
    row("disconnect", [](UnifiedProtocol &p) { p.mpDisconnect(); }, {"disconnectFromBaseUnit()"});
    // The driver takes MAC, serial and firmware, while the session takes model, firmware, serial
    // and MAC. Distinct values in each position reveal a swap, and the model is passed on empty.
    row("dongle record: empty model, firmware, serial, MAC",
        [](UnifiedProtocol &p) {
            p.mpSetDongleProperties(QStringLiteral("00:11:22:33:44:55"), QStringLiteral("SN-42"),
                                    QStringLiteral("3.1.4"));
        },
        {"setDongleProperties(|3.1.4|SN-42|00:11:22:33:44:55)"});
    row("user name", [](UnifiedProtocol &p) { p.mpSetUserName(QStringLiteral("Bob")); },
        {"setUserName(Bob)"});
    row("frame-rate ceiling", [](UnifiedProtocol &p) { p.mpSetMaximumFrameRate(25); },
        {"setMaximumFrameRate(25)"});
    row("CPU load", [](UnifiedProtocol &p) { p.mpSetMaximumCPULoad(60); }, {"setMaximumCPULoad(60)"});
    row("resolution", [](UnifiedProtocol &p) { p.mpSetMaximumResolution(QSize(1280, 720)); },
        {"setMaximumResolution(1280,720)"});
    row("A/V sync test", [](UnifiedProtocol &p) { p.mpSetAVSyncTestEnabled(true); },
        {"setAVSyncTestEnabled(1)"});
    row("engine", [](UnifiedProtocol &p) { p.mpSetCapturingEngineType(TVKCapturingEngineTypeEngineBasic); },
        {"setCapturingEngineType(2)"});
    row("sender-side scaling", [](UnifiedProtocol &p) { p.mpSetSenderSideScalingEnabled(false); },
        {"setSenderSideScalingEnabled(0)"});
    row("bit rate", [](UnifiedProtocol &p) { p.mpBitrateChangeRequest(2.5f); }, {"setTargetBitrate(2.5)"});
    row("clock",
        [](UnifiedProtocol &p) {
            p.mpSetTimestampProvider(reinterpret_cast<TVKTimestampProvider *>(&clock));
        },
        {"setTimestampProvider(clock)"});
    row("no clock", [](UnifiedProtocol &p) { p.mpSetTimestampProvider(nullptr); },
        {"setTimestampProvider(null)"});
    // The empty list means that none of these six calls may reach the session.
    row("settings the session has no use for",
        [](UnifiedProtocol &p) {
            p.mpShowMessageOnDisplay(QStringLiteral("t"), QStringLiteral("m"));
            p.mpSetVideoJPEGQuality(80);
            p.mpSetCodecType(TVKCodecTypeHybrid);
            p.mpSetFrameRateControlEnabled(true);
            p.mpSetEncodingStatisticsLog(TVKEncoderSettings{true, true});
            p.mpOnDesktopConfigChanged();
        },
        {});
}

void TestUnifiedProtocol::mapsOperationsOntoTheSession()
{
    QFETCH(DriverStep, step);
    QFETCH(QStringList, expected);
    auto driver = makeDriver();
    // Without this, each row would also have to list the setUserName(Alice) entry from
    // construction.
    mvCalls.clear();
    step(*driver);
    QCOMPARE(mvCalls, expected);
}

// All steps act on the same driver and build on the state left by earlier ones, so inserting or
// reordering a step changes what later ones should expect. A start sends the frame rate unless the
// driver is already running with the same rate and flag. Stopping sends nothing but ends that
// comparison, so 12.5 with false is sent again after a stop. While running, turning audio off or
// backing up the composition also repeats the current rate.
void TestUnifiedProtocol::startStopAndAudioRequests()
{
    auto driver = makeDriver();
    mvCalls.clear();
    struct Step
    {
        const char *what;
        DriverStep step;
        QStringList expected;
    };
    const std::vector<Step> steps{
        {"stop before any start", [](UnifiedProtocol &p) { p.mpStopScreenGrabber(); }, {}},
        {"audio while stopped", [](UnifiedProtocol &p) { p.mpStartAudio(); }, {}},
        {"start",
         [](UnifiedProtocol &p) { p.mpStartScreenGrabber(25.0f, true); },
         {"setMaximumFrameRate(25)"}},
        {"repeated start", [](UnifiedProtocol &p) { p.mpStartScreenGrabber(25.0f, true); }, {}},
        {"start, other flag",
         [](UnifiedProtocol &p) { p.mpStartScreenGrabber(25.0f, false); },
         {"setMaximumFrameRate(25)"}},
        {"start, other rate",
         [](UnifiedProtocol &p) { p.mpStartScreenGrabber(12.5f, false); },
         {"setMaximumFrameRate(12.5)"}},
        {"audio again", [](UnifiedProtocol &p) { p.mpStartAudio(); }, {}},
        {"audio off while running",
         [](UnifiedProtocol &p) { p.mpStopAudio(); },
         {"setMaximumFrameRate(12.5)"}},
        {"backup while running",
         [](UnifiedProtocol &p) { p.mpBackupComposition(); },
         {"backupComposition()", "setMaximumFrameRate(12.5)"}},
        {"stop", [](UnifiedProtocol &p) { p.mpStopScreenGrabber(); }, {}},
        {"stop again", [](UnifiedProtocol &p) { p.mpStopScreenGrabber(); }, {}},
        {"backup while stopped",
         [](UnifiedProtocol &p) { p.mpBackupComposition(); },
         {"backupComposition()"}},
        {"the last start's values again after a stop",
         [](UnifiedProtocol &p) { p.mpStartScreenGrabber(12.5f, false); },
         {"setMaximumFrameRate(12.5)"}},
    };
    for (const Step &s : steps) {
        s.step(*driver);
        // Compared by hand rather than with QCOMPARE so that the failure text can name the step.
        // QFAIL leaves the function, so later steps do not run on an unexpected state.
        if (mvCalls != s.expected)
            QFAIL(qPrintable(QStringLiteral("%1: got [%2], expected [%3]")
                                 .arg(s.what, mvCalls.join(", "), s.expected.join(", "))));
        mvCalls.clear();
    }
}

void TestUnifiedProtocol::teardownRelaysNothing()
{
    auto driver = makeDriver();
    // Puts the driver in the connected state first, so that there is a link to lose. The spies are
    // created afterwards and do not see this signal.
    emit driver->mpGetServer()->sgConnected();
    ProtocolSignals events(driver.get());
    mvCalls.clear();

    driver.reset();
    // The session must be told to close before it is destroyed. RecordingServer emits
    // sgDisconnected during the first of these entries, yet the check below expects nothing from
    // the driver.
    QCOMPARE(mvCalls, (QStringList{"disconnectFromBaseUnit()", "~"}));
    QCOMPARE(events.take(), QStringList());
}

// The real session behind the driver, as the factory builds it: the record and the relays reach it
// and come back from it. No Base Unit is involved.
void TestUnifiedProtocol::factoryBuildsTheRealSession()
{
    // Has to come before mpCreate(), which finds the driver through this registration.
    UnifiedProtocol::mpRegisterMaker();
    ProtocolSetup setup;
    setup.userName = QStringLiteral("Alice");
    setup.baseUnitAddress = QStringLiteral("127.0.0.1:6542");
    std::unique_ptr<Protocol> protocol(ProtocolFactory::mpCreate(BaseUnitConnection::ProtocolUnified, setup));
    // The cast gives null both when the factory returned nothing and when it returned another
    // type, so the QVERIFY after it covers both cases.
    auto *driver = qobject_cast<UnifiedProtocol *>(protocol.get());
    QVERIFY(driver);
    auto *adapter = qobject_cast<UPServerAdapter *>(driver->mpGetServer());
    QVERIFY(adapter);
    UPServer *server = adapter->server();
    // Building the session through the factory must not start a connection.
    QCOMPARE(server->state(), UPServer::Idle);

    driver->mpSetDongleProperties(QStringLiteral("00:11"), QStringLiteral("SN-42"), QStringLiteral("3.1.4"));
    const UPDongleProperties &record = server->dongleProperties();
    QCOMPARE(QStringList({record.model, record.firmwareVersion, record.serialNumber, record.macAddress}),
             QStringList({"", "3.1.4", "SN-42", "00:11"}));

    ProtocolSignals events(driver);
    QStringList order;
    connect(driver, &Protocol::sgBaseUnitDisconnected, this, [&] { order << "disconnected"; });
    connect(driver, &Protocol::sgGivingUpOnConnection, this, [&] { order << "givingUp"; });
    // Emitted on the inner server, so each signal has to pass through the adapter and then the
    // driver before a spy sees it.
    emit server->sgSessionIDChanged(QStringLiteral("S-9"));
    emit server->sgAuthenticationFailed(unifiedprotocol::ErrorCodes(3));
    emit server->sgConnected();
    QVERIFY(driver->mpIsConnected());
    emit server->sgDisconnected();
    // The loss must be reported before giving up; the sorted list below could not show that.
    QCOMPARE(order, (QStringList{"disconnected", "givingUp"}));
    QCOMPARE(events.take(),
             (QStringList{"sgAuthenticationFailed()", "sgBaseUnitConnected()", "sgBaseUnitDisconnected()",
                          "sgConnectionIDChanged(S-9)", "sgGivingUpOnConnection()"}));

    // A QPointer turns null once its object is destroyed. No event loop runs between the reset and
    // the check, so the server has to be deleted immediately with the protocol, not by a deferred
    // delete.
    QPointer<UPServer> watched(server);
    protocol.reset();
    QVERIFY(watched.isNull());
    // The earlier take() emptied the spies, so anything found here would have been emitted during
    // teardown.
    QCOMPARE(events.take(), QStringList());
}

// Runs the tests under a QCoreApplication, without needing a display. The moc include after it is
// required because the Q_OBJECT classes are defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestUnifiedProtocol)
#include "tst_UnifiedProtocol.moc"
