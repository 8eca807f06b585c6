#include "BaseUnitConnectionThread.h"
#include "ControlProbe.h"
#include "EmulatedButtonDevice.h"
#include "FakeProtocol.h"
#include "TVKUSBDongleConnection.h"
#include "TVKVisibleMutexLocker.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>

namespace {

// What the test learns of its drivers. Written in the connection thread, read in the test's.
struct DriverRecord
{
    std::mutex lock;
    int made = 0;
    bool gone = false;
    QStringList lastCalls; // the calls of the last driver, once it is deleted
};

// A recording driver that can fire every report the connection relays to the controller, in the
// connection thread; with fireOnDisconnect it fires them from mpDisconnect, that is while the facade
// shuts the connection down.
class ReportingDriver : public FakeProtocol
{
    Q_OBJECT
public:
    ReportingDriver(const ProtocolSetup &setup, std::shared_ptr<DriverRecord> record)
        : FakeProtocol(setup), mvRecord(std::move(record))
    {
        connected = true;
    }
    ~ReportingDriver() override
    {
        std::lock_guard<std::mutex> hold(mvRecord->lock);
        mvRecord->gone = true;
        mvRecord->lastCalls = calls;
    }

    bool fireOnDisconnect = false;
    // A task for runPending, set by the test's thread before it calls runPending by name.
    std::function<void(ReportingDriver *)> pending;

    // The blocking call's hand-over runs on futexes ThreadSanitizer cannot see: it is marked here,
    // before Qt touches the call in this thread, and at the end of runPending.
    static char *handOver()
    {
        static char key;
        return &key;
    }
    bool event(QEvent *event) override
    {
        gfVisibleHandOverAcquire(handOver());
        return FakeProtocol::event(event);
    }

    // The tag makes the Button's answers new, so that the connection reports them again.
    void fireReports(const QString &tag)
    {
        emit sgBaseUnitConnected();    // sgConnected
        emit sgAuthenticationFailed(); // sgAuthenticationFailed
        emit sgIsOnDisplay();          // sgDisplayStateChanged
        emit sgMeetingRoomNameChanged(QStringLiteral("Room 7"));
        emit sgUserMessage(QStringLiteral("text"), QStringLiteral("cannotshare"), 0);
        emit sgConnectionIDChanged(QStringLiteral("id-1"));
        emit sgNativeResolutionChanged(QSize(1920, 1200));
        emit sgCapturedScreenLost(TVKMainDesktop);
        emit sgBaseUnitVersionNumberChanged(QStringLiteral("4.1"));
        emit sgBaseUnitProductNameChanged(QStringLiteral("Base"));
        emit sgVersionOfClientSoftwareOnBaseUnitChanged(QStringLiteral("2.7"));
        emit sgVersionOfButtonFirmwareOnBaseUnitChanged(QStringLiteral("3.2"));
        if (TVKUSBDongleConnection *control = setup.controlConnection) {
            emit control->sgGetMfctInfoReceived(QStringLiteral("GetSerial"), QStringLiteral("SN-") + tag);
            emit control->sgGetMfctInfoReceived(QStringLiteral("GetVersionNumber"), QStringLiteral("9.9-") + tag);
            emit control->sgParameterValueRetreived(QStringLiteral("ssid"), QStringLiteral("late-net"));
            emit control->sgGetButtonErrorStatusUpdate(7);
        }
        emit sgGivingUpOnConnection(); // sgDisconnected
    }
    void mpDisconnect() override
    {
        FakeProtocol::mpDisconnect();
        if (fireOnDisconnect)
            fireReports(QStringLiteral("late"));
    }

public slots:
    void runPending()
    {
        pending(this);
        pending = nullptr;
        gfVisibleHandOverRelease(handOver());
    }

private:
    std::shared_ptr<DriverRecord> mvRecord;
};

// Spies on every signal the facade declares; names() lists those that arrived.
class FacadeSpies
{
public:
    explicit FacadeSpies(QObject *facade)
    {
        const QMetaObject &meta = BaseUnitConnectionThread::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            const QByteArray signal = "2" + method.methodSignature();
            mvSpies.emplace_back(method.name(), std::make_unique<QSignalSpy>(facade, signal.constData()));
        }
    }
    QStringList names() const
    {
        QStringList arrived;
        for (const auto &spy : mvSpies)
            if (!spy.second->isEmpty())
                arrived << QString::fromLatin1(spy.first);
        arrived.sort();
        return arrived;
    }
    QSignalSpy &spy(const char *name)
    {
        for (auto &spy : mvSpies)
            if (spy.first == name)
                return *spy.second;
        qFatal("no signal %s", name);
    }
    void clear()
    {
        for (auto &spy : mvSpies)
            spy.second->clear();
    }

private:
    std::vector<std::pair<QByteArray, std::unique_ptr<QSignalSpy>>> mvSpies;
};

// One facade in hybrid mode on the emulated Button, whose configuration picks the classic type, here
// made as a ReportingDriver.
struct ThreadRig
{
    ThreadRig()
    {
        buttonemu::EmulatedButton::Options options;
        button.plugIn(options);
        button.button->setConfig("pairingdevice.version", "7.7");
        button.button->setManufacturerInfo(26, "SN-0042");
        button.button->setManufacturerInfo(29, "3.1.4");
        button.button->setParameter("ssid", "MeetingRoom7");
        peer.listen(QHostAddress::LocalHost);
        gfRegisterProtocolDrivers();
        auto shared = record;
        ProtocolFactory::mpRegister(BaseUnitConnection::ProtocolClassic,
                                    [this, shared](const ProtocolSetup &setup) -> Protocol * {
                                        auto *made = new ReportingDriver(setup, shared);
                                        std::lock_guard<std::mutex> hold(shared->lock);
                                        ++shared->made;
                                        driver = made;
                                        return made;
                                    });
    }
    ~ThreadRig()
    {
        if (facade)
            facade->mpShutdown(true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProtocolFactory::mpRegister(BaseUnitConnection::ProtocolClassic, {});
    }

    void build()
    {
        facade = new BaseUnitConnectionThread(3, QStringLiteral("127.0.0.1"), peer.serverPort(), false,
                                              QStringLiteral("alice"), 25, 60, false, QString());
        spies = std::make_unique<FacadeSpies>(facade);
    }
    // Builds the facade and waits until its driver runs and the link is up.
    bool buildAndStart()
    {
        build();
        if (!spies->spy("sgProtocolTypeChanged").wait(10000))
            return false;
        return QTest::qWaitFor([this] { return currentLed() == QLatin1String("white steady"); }, 5000);
    }

    // Runs the function in the connection thread with the driver, when it still exists.
    void withDriver(const std::function<void(ReportingDriver *)> &function)
    {
        // Only for a driver the connection still runs: nothing here deletes it meanwhile.
        ReportingDriver *live = nullptr;
        {
            std::lock_guard<std::mutex> hold(record->lock);
            if (record->gone || !driver)
                return;
            live = driver;
            live->pending = function;
        }
        gfVisibleHandOverRelease(ReportingDriver::handOver());
        QMetaObject::invokeMethod(live, "runPending", Qt::BlockingQueuedConnection);
        gfVisibleHandOverAcquire(ReportingDriver::handOver());
    }
    QStringList driverCalls()
    {
        QStringList calls;
        withDriver([&calls](ReportingDriver *d) { calls = d->calls; });
        return calls;
    }
    QString currentLed()
    {
        QList<QByteArray> bodies;
        for (const auto &request : button.button->requests())
            if (request.type == 21)
                bodies << QByteArray::fromStdString(request.body);
        return gfLitLed(bodies);
    }
    bool buttonGot(int type)
    {
        for (const auto &request : button.button->requests())
            if (request.type == type)
                return true;
        return false;
    }
    bool driverGone()
    {
        std::lock_guard<std::mutex> hold(record->lock);
        return record->gone;
    }

    // "driver:<call>", "led:<lit LED>", "button:<request type>" or "driver gone": has it happened?
    bool shows(const QString &evidence)
    {
        if (evidence.startsWith(QLatin1String("driver:")))
            return driverCalls().contains(evidence.mid(7));
        if (evidence.startsWith(QLatin1String("led:")))
            return currentLed() == evidence.mid(4);
        if (evidence.startsWith(QLatin1String("button:")))
            return buttonGot(evidence.mid(7).toInt());
        return evidence == QLatin1String("driver gone") && driverGone();
    }

    EmulatedButtonDevice button;
    QTcpServer peer; // the hybrid address: a listener that nobody talks to
    std::shared_ptr<DriverRecord> record = std::make_shared<DriverRecord>();
    ReportingDriver *driver = nullptr; // guarded by record->lock; lives in the connection thread
    QPointer<BaseUnitConnectionThread> facade;
    std::unique_ptr<FacadeSpies> spies;
};

struct CallCase
{
    const char *name;
    std::function<void(BaseUnitConnectionThread &)> call;
    QString evidence;
    std::function<void(BaseUnitConnectionThread &)> before;
};

const std::vector<CallCase> &callCases()
{
    using F = BaseUnitConnectionThread;
    static const std::vector<CallCase> cases = {
        {"mpAddToDisplay", [](F &f) { f.mpAddToDisplay(true); }, "driver:mpAddToDisplay(1)", {}},
        {"mpRemoveFromDisplay", [](F &f) { f.mpRemoveFromDisplay(); }, "driver:mpRemoveFromDisplay()",
         [](F &f) { f.mpAddToDisplay(false); }},
        {"mpBackupComposition", [](F &f) { f.mpBackupComposition(); }, "driver:mpBackupComposition()", {}},
        {"mpSendCloseMessageToDongle", [](F &f) { f.mpSendCloseMessageToDongle(); }, "button:36", {}},
        {"mpSetMaximumFrameRate", [](F &f) { f.mpSetMaximumFrameRate(12); }, "driver:mpSetMaximumFrameRate(12)",
         {}},
        {"mpSetMaximumCPULoad", [](F &f) { f.mpSetMaximumCPULoad(33); }, "driver:mpSetMaximumCPULoad(33)", {}},
        {"mpSetMaximumResolution", [](F &f) { f.mpSetMaximumResolution(QSize(800, 600)); },
         "driver:mpSetMaximumResolution(800x600)", {}},
        {"mpSetVideoJPEGQuality", [](F &f) { f.mpSetVideoJPEGQuality(77); }, "driver:mpSetVideoJPEGQuality(77)",
         {}},
        {"mpSetCodecType", [](F &f) { f.mpSetCodecType(TVKCodecTypeHybrid); }, "driver:mpSetCodecType(1)", {}},
        {"mpSetCapturingEngineType", [](F &f) { f.mpSetCapturingEngineType(TVKCapturingEngineTypeEngineAdvanced); },
         "driver:mpSetCapturingEngineType(3)", {}},
        {"mpSetSystemIsLocked", [](F &f) { f.mpSetSystemIsLocked(true); }, "led:white blinking", {}},
        {"mpSetCurrentDesktopIsOriginalDesktop", [](F &f) { f.mpSetCurrentDesktopIsOriginalDesktop(false); },
         "led:white blinking", {}},
        {"mpSetFrameRateControlEnabled", [](F &f) { f.mpSetFrameRateControlEnabled(false); },
         "driver:mpSetFrameRateControlEnabled(0)", {}},
        {"mpSetAVSyncTestEnabled", [](F &f) { f.mpSetAVSyncTestEnabled(true); },
         "driver:mpSetAVSyncTestEnabled(1)", {}},
        {"mpSetSenderSideScalingEnabled", [](F &f) { f.mpSetSenderSideScalingEnabled(true); },
         "driver:mpSetSenderSideScalingEnabled(1)", {}},
        {"mpSetEncoderSettings", [](F &f) { f.mpSetEncoderSettings(TVKEncoderSettings{true, false}); },
         "driver:mpSetEncodingStatisticsLog(1,0)", {}},
        {"mpBitrateChangeRequest", [](F &f) { f.mpBitrateChangeRequest(2.5f); },
         "driver:mpBitrateChangeRequest(2.5)", {}},
        {"mpSetUserName", [](F &f) { f.mpSetUserName(QStringLiteral("bob")); }, "driver:mpSetUserName(bob)", {}},
        {"mpDoPerformanceTest", [](F &f) { f.mpDoPerformanceTest(QStringLiteral("/nonexistent/file")); },
         "driver gone", {}},
        {"mpShowMessageOnDisplay",
         [](F &f) { f.mpShowMessageOnDisplay(QStringLiteral("Title"), QStringLiteral("Text")); },
         "driver:mpShowMessageOnDisplay(Title,Text)", {}},
    };
    return cases;
}

} // namespace

// The facade over a connection in its own thread: queued calls by slot name, relays, shut-down.
class ConnectionThreadTest : public QObject
{
    Q_OBJECT

private slots:
    void eachCallLandsOnTheConnection_data()
    {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < callCases().size(); ++i)
            QTest::newRow(callCases()[i].name) << int(i);
    }
    void eachCallLandsOnTheConnection()
    {
        QFETCH(int, row);
        const CallCase &c = callCases()[size_t(row)];
        ThreadRig rig;
        QVERIFY(rig.buildAndStart());
        if (c.before) {
            c.before(*rig.facade);
            QTRY_VERIFY(!rig.driverCalls().filter(QStringLiteral("mpAddToDisplay")).isEmpty());
        }
        QVERIFY2(!rig.shows(c.evidence), qPrintable(c.evidence));
        c.call(*rig.facade);
        QTRY_VERIFY2_WITH_TIMEOUT(rig.shows(c.evidence), qPrintable(c.evidence), 5000);
    }

    // The slot table must hold only names and types the connection has: anything else is dropped.
    void unknownNameOrTypeFailsQuietly()
    {
        BaseUnitConnection connection(false, QStringLiteral("alice"), 25, 60, false);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such method.*mpNoSuchSlot")));
        QVERIFY(!QMetaObject::invokeMethod(&connection, "mpNoSuchSlot", Qt::QueuedConnection));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such method.*mpSetSystemIsLocked")));
        QVERIFY(!QMetaObject::invokeMethod(&connection, "mpSetSystemIsLocked", Qt::QueuedConnection, Q_ARG(int, 1)));
        QCoreApplication::processEvents();
        QVERIFY(!connection.mfGetSystemIsLocked());
    }

    void callsBeforeTheConnectionIsKnownAreDropped()
    {
        ThreadRig rig;
        rig.build();
        // The connection becomes known only when this thread runs the worker's report.
        rig.facade->mpSetMaximumCPULoad(33);
        QVERIFY(rig.spies->spy("sgProtocolTypeChanged").wait(10000));
        const QStringList loads = rig.driverCalls().filter(QStringLiteral("mpSetMaximumCPULoad"));
        QCOMPARE(loads, QStringList{QStringLiteral("mpSetMaximumCPULoad(60)")});
        QCOMPARE(rig.spies->spy("sgConnectionInitialized").size(), 1);
    }

    // Every relay arrives in this thread; after the shut-down only the two uncut ones still do.
    void relaysAndShutdown()
    {
        ThreadRig rig;
        QThread *const gui = QThread::currentThread();
        rig.build();
        QStringList elsewhere;
        QObject::connect(rig.facade.data(), &BaseUnitConnectionThread::sgProtocolTypeChanged, rig.facade.data(),
                         [&](BaseUnitConnection::ProtocolType) {
                             if (QThread::currentThread() != gui)
                                 elsewhere << QStringLiteral("sgProtocolTypeChanged");
                         }, Qt::DirectConnection);
        QVERIFY(rig.spies->spy("sgProtocolTypeChanged").wait(10000));
        QTRY_COMPARE(rig.currentLed(), QStringLiteral("white steady"));
        QCOMPARE(rig.spies->spy("sgProtocolTypeChanged").at(0).at(0).value<BaseUnitConnection::ProtocolType>(),
                 BaseUnitConnection::ProtocolClassic);

        // Start-up reports of the Button; then everything the driver and the control connection report.
        QTRY_VERIFY(rig.spies->names().contains(QStringLiteral("sgButtonVersionNumberChanged")));
        rig.withDriver([](ReportingDriver *d) { d->fireReports(QStringLiteral("live")); });
        const QStringList all = {
            "sgAuthenticationFailed", "sgBaseUnitProductNameChanged", "sgBaseUnitVersionNumberChanged",
            "sgButtonErrorStatusUpdate", "sgButtonVersionNumberChanged", "sgCapturedScreenLost",
            "sgCloseUserMessage", "sgConnected", "sgConnectionIDAvailable", "sgConnectionInitialized",
            "sgDisconnected", "sgDisplayStateChanged", "sgDongleConnectionEstablished",
            "sgMeetingRoomNameChanged", "sgNativeResolutionChanged", "sgProtocolTypeChanged", "sgSSIDChanged",
            "sgSerialNumberOfButtonReceived", "sgUserMessage", "sgVersionOfButtonFirmwareOnBaseUnitChanged",
            "sgVersionOfButtonPairingDeviceChanged", "sgVersionOfClientSoftwareOnBaseUnitChanged"};
        // sgDongleConnectionBroken needs the Button to go away, which the shut-down below must not see.
        QTRY_COMPARE(rig.spies->names(), all);
        QCOMPARE(rig.spies->spy("sgVersionOfButtonPairingDeviceChanged").at(0).at(0).toString(),
                 QStringLiteral("7.7"));
        QCOMPARE(rig.spies->spy("sgMeetingRoomNameChanged").at(0).at(0).toString(), QStringLiteral("Room 7"));
        QVERIFY(elsewhere.isEmpty());

        // On the display, the shut-down removes the image and disconnects; what the connection reports
        // meanwhile stays in its thread, but for the two uncut relays.
        rig.withDriver([](ReportingDriver *d) { d->fireOnDisconnect = true; });
        rig.spies->clear();
        QElapsedTimer clock;
        clock.start();
        rig.facade->mpShutdown(true);
        QVERIFY(clock.elapsed() < 30000); // a hang guard
        QVERIFY(rig.facade->isFinished());
        rig.facade->mpShutdown(true); // a second one does nothing
        QCoreApplication::processEvents();
        QCOMPARE(rig.spies->names(), QStringList{QStringLiteral("sgButtonErrorStatusUpdate")});
        QCOMPARE(rig.spies->spy("sgButtonErrorStatusUpdate").at(0).at(0).toInt(), 7);
        {
            std::lock_guard<std::mutex> hold(rig.record->lock);
            QVERIFY(rig.record->gone);
            QStringList ending;
            for (const QString &call : rig.record->lastCalls)
                if (call == QLatin1String("mpRemoveFromDisplay()") || call == QLatin1String("mpDisconnect()"))
                    ending << call;
            QCOMPARE(ending, (QStringList{"mpRemoveFromDisplay()", "mpDisconnect()"}));
        }
        rig.spies.reset();
        QTRY_VERIFY(rig.facade.isNull()); // the ended thread deletes its facade
    }

    void shutdownBeforeInitAndTwice()
    {
        ThreadRig rig;
        rig.build();
        QPointer<BaseUnitConnectionThread> facade = rig.facade;
        // Before this thread has run the worker's report: only the worker's deletion is queued.
        facade->mpShutdown(true);
        QVERIFY(facade->isFinished());
        facade->mpShutdown(true);
        QCoreApplication::processEvents();
        QCOMPARE(rig.spies->names(), QStringList());
        {
            std::lock_guard<std::mutex> hold(rig.record->lock);
            QCOMPARE(rig.record->made, 0);
        }
        QVERIFY(!rig.buttonGot(12)); // no configuration was asked of the Button
        rig.spies.reset();
        QTRY_VERIFY(facade.isNull());
    }
};

QTEST_GUILESS_MAIN(ConnectionThreadTest)
#include "tst_ConnectionThread.moc"
