#include "CapturingLogSink.h"
#include "ConnectionRig.h"
#include "TVKConnectionClient.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <functional>

namespace {

using Conn = BaseUnitConnection;

// A connection client that only counts buffer-status requests.
class CountingClient : public TVKConnectionClient
{
public:
    TVKAbstractConnection *mpAddConnection(const QString &, const QString &) override { return nullptr; }
    TVKAbstractUDPConnection *mpAddUDPConnection(const QString &, quint16, quint16, int) override
    {
        return nullptr;
    }
    void mpLogBufferStatus() override { ++bufferStatusLogged; }
    int bufferStatusLogged = 0;
};

struct Setter
{
    const char *name;
    std::function<void(Conn &)> same;    // the stored value again
    std::function<void(Conn &)> changed; // a new value
    const char *pushed;                  // what the driver receives for the new value
};

const QList<Setter> &setters()
{
    static const QList<Setter> table = {
        {"user name", [](Conn &c) { c.mpSetUserName(QStringLiteral("alice")); },
         [](Conn &c) { c.mpSetUserName(QStringLiteral("bob")); }, "mpSetUserName(bob)"},
        {"frame rate", [](Conn &c) { c.mpSetMaximumFrameRate(25); },
         [](Conn &c) { c.mpSetMaximumFrameRate(30); }, "mpSetMaximumFrameRate(30)"},
        {"CPU load", [](Conn &c) { c.mpSetMaximumCPULoad(60); }, [](Conn &c) { c.mpSetMaximumCPULoad(70); },
         "mpSetMaximumCPULoad(70)"},
        {"JPEG quality", [](Conn &c) { c.mpSetVideoJPEGQuality(50); },
         [](Conn &c) { c.mpSetVideoJPEGQuality(80); }, "mpSetVideoJPEGQuality(80)"},
        {"resolution", [](Conn &c) { c.mpSetMaximumResolution(QSize(1920, 1080)); },
         [](Conn &c) { c.mpSetMaximumResolution(QSize(1920, 1200)); }, "mpSetMaximumResolution(1920x1200)"},
        {"frame-rate control", [](Conn &c) { c.mpSetFrameRateControlEnabled(true); },
         [](Conn &c) { c.mpSetFrameRateControlEnabled(false); }, "mpSetFrameRateControlEnabled(0)"},
        {"A/V sync test", [](Conn &c) { c.mpSetAVSyncTestEnabled(false); },
         [](Conn &c) { c.mpSetAVSyncTestEnabled(true); }, "mpSetAVSyncTestEnabled(1)"},
        {"codec", [](Conn &c) { c.mpSetCodecType(TVKCodecTypeH264); },
         [](Conn &c) { c.mpSetCodecType(TVKCodecTypeHybrid); }, "mpSetCodecType(1)"},
        {"capture engine", [](Conn &c) { c.mpSetCapturingEngineType(TVKCapturingEngineType(0)); },
         [](Conn &c) { c.mpSetCapturingEngineType(TVKCapturingEngineTypeEngineAdvanced); },
         "mpSetCapturingEngineType(3)"},
        {"encoder settings", [](Conn &c) { c.mpSetEncoderSettings(TVKEncoderSettings()); },
         [](Conn &c) {
             c.mpSetEncoderSettings(TVKEncoderSettings{false, true});
         },
         "mpSetEncodingStatisticsLog(0,1)"},
        {"sender-side scaling", [](Conn &c) { c.mpSetSenderSideScalingEnabled(false); },
         [](Conn &c) { c.mpSetSenderSideScalingEnabled(true); }, "mpSetSenderSideScalingEnabled(1)"},
    };
    return table;
}

// The first settings push, in order, with the constructor's and the default values.
const QStringList kDefaultPush = {
    "mpSetMaximumCPULoad(60)",         "mpSetVideoJPEGQuality(50)",       "mpSetMaximumResolution(1920x1080)",
    "mpSetFrameRateControlEnabled(1)", "mpSetAVSyncTestEnabled(0)",       "mpSetCodecType(2)",
    "mpSetCapturingEngineType(0)",     "mpSetEncodingStatisticsLog(0,0)", "mpSetSenderSideScalingEnabled(0)",
};

} // namespace

class BaseUnitConnectionTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { mvLog = CapturingLogSink::attach(0); }
    void cleanup() { mvLog->detach(); }

    void metaTypesCarryQualifiedNames()
    {
        Conn::mpRegisterMetaTypes();
        QCOMPARE(QMetaType::type("BaseUnitConnection::OnDisplayState"), qMetaTypeId<Conn::OnDisplayState>());
        QCOMPARE(QMetaType::type("BaseUnitConnection::ProtocolType"), qMetaTypeId<Conn::ProtocolType>());
    }

    void settersReachTheDriverOnlyOnChange_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < setters().size(); ++i)
            QTest::newRow(setters()[i].name) << i;
    }
    void settersReachTheDriverOnlyOnChange()
    {
        QFETCH(int, row);
        const Setter &setter = setters()[row];
        ConnectionRig rig;
        FakeProtocol *fake = rig.start();
        fake->calls.clear();
        setter.same(*rig.connection);
        QCOMPARE(fake->calls, QStringList());
        setter.changed(*rig.connection);
        QCOMPARE(fake->calls, QStringList{setter.pushed});
        setter.changed(*rig.connection);
        QCOMPARE(fake->calls.size(), 1);
    }

    void settingsBeforeTheDriverArePushedAtStart()
    {
        ConnectionRig rig({false, true, false, false});
        rig.start();
        const QStringList defaults = rig.fake()->calls;
        QCOMPARE(defaults, QStringList{"mpSetUserName(alice)"} + kDefaultPush + QStringList{"mpConnect()"});

        ConnectionRig changedRig({false, true, false, false});
        QStringList expected;
        for (const Setter &setter : setters()) {
            setter.changed(*changedRig.connection);
            expected << QString::fromLatin1(setter.pushed);
        }
        QCOMPARE(changedRig.start()->calls.first(), expected.takeFirst()); // the user name goes first
        expected.removeAll(QStringLiteral("mpSetMaximumFrameRate(30)"));
        QCOMPARE(changedRig.fake()->calls.mid(1, expected.size()), expected);
        QVERIFY(changedRig.fake()->callsNamed({"mpSetMaximumFrameRate"}).isEmpty());
    }

    void passThroughCallsAlwaysReachADriver()
    {
        ConnectionRig rig;
        rig.connection->mpBitrateChangeRequest(2.5f); // no driver yet: dropped
        FakeProtocol *fake = rig.start();
        fake->calls.clear();
        for (int i = 0; i < 2; ++i) {
            rig.connection->mpBitrateChangeRequest(2.5f);
            rig.connection->mpBackupComposition();
            rig.connection->mpOnDesktopConfigChanged();
        }
        QCOMPARE(fake->calls, (QStringList{"mpBitrateChangeRequest(2.5)", "mpBackupComposition()",
                                           "mpOnDesktopConfigChanged()", "mpBitrateChangeRequest(2.5)",
                                           "mpBackupComposition()", "mpOnDesktopConfigChanged()"}));
    }

    void linkBoundCalls()
    {
        ConnectionRig rig({false, true, true, false});
        rig.connection->mpDisconnect(); // no driver: nothing to do
        FakeProtocol *fake = rig.start();
        fake->calls.clear();
        rig.connection->mpShowMessageOnDisplay(QStringLiteral("title"), QStringLiteral("text"));
        QCOMPARE(fake->calls, QStringList());
        fake->connected = true;
        rig.connection->mpShowMessageOnDisplay(QStringLiteral("title"), QStringLiteral("text"));
        rig.connection->mpDisconnect();
        QCOMPARE(fake->calls, (QStringList{"mpShowMessageOnDisplay(title,text)", "mpDisconnect()"}));
    }

    void updateStateDrivesCaptureAndLeds_data()
    {
        QTest::addColumn<QString>("link"); // none, down, up
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("otherDesktop");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("led");
        const QStringList start{"mpStartScreenGrabber(25,1)", "mpStartAudio()"};
        const QStringList stop{"mpStopScreenGrabber()", "mpStopAudio()"};
        QTest::newRow("no driver") << "none" << 0 << false << false << QStringList() << "white blinking";
        const char *names[] = {"NOTONDISPLAY", "ONDISPLAY", "ADDINGTODISPLAY", "REMOVINGFROMDISPLAY"};
        for (int state = 0; state < 4; ++state)
            for (int flags = 0; flags < 4; ++flags) {
                const bool locked = flags & 1, other = flags & 2;
                // An add request needs an unlocked original desktop.
                if (state == Conn::ADDINGTODISPLAY && flags)
                    continue;
                const QString row = QStringLiteral("%1%2%3").arg(names[state], locked ? " locked" : "",
                                                                 other ? " other desktop" : "");
                const bool shown = state == Conn::ONDISPLAY || state == Conn::ADDINGTODISPLAY;
                QTest::newRow(qPrintable("down " + row))
                    << "down" << state << locked << other << QStringList() << "white blinking";
                QTest::newRow(qPrintable("up " + row))
                    << "up" << state << locked << other << (shown ? start : stop)
                    << (shown   ? "red steady"
                        : flags ? "white blinking"
                                : "white steady");
            }
    }
    void updateStateDrivesCaptureAndLeds()
    {
        QFETCH(QString, link);
        QFETCH(int, state);
        QFETCH(bool, locked);
        QFETCH(bool, otherDesktop);
        QFETCH(QStringList, calls);
        QFETCH(QString, led);
        ConnectionRig rig;
        if (link != QLatin1String("none")) {
            rig.start();
            rig.connection->mpSetSystemIsLocked(locked);
            rig.connection->mpSetCurrentDesktopIsOriginalDesktop(!otherDesktop);
            reach(rig, Conn::OnDisplayState(state));
            rig.fake()->connected = link == QLatin1String("up");
            rig.fake()->calls.clear();
        }
        rig.leds.clear();
        QMetaObject::invokeMethod(rig.connection.get(), "mpUpdateState");
        if (rig.fake())
            QCOMPARE(rig.fake()->calls, calls);
        QCOMPARE(rig.led(), led);
    }

    void grabberFlagNeedsAudioAndAControlConnection_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("control");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("audio, Button")
            << true << true << QStringList{"mpStartScreenGrabber(30,1)", "mpStartAudio()"};
        QTest::newRow("no audio, Button") << false << true << QStringList{"mpStartScreenGrabber(30,0)"};
        // Network mode: no control connection, so no LED either.
        QTest::newRow("audio, network")
            << true << false << QStringList{"mpStartScreenGrabber(30,0)", "mpStartAudio()"};
    }
    void grabberFlagNeedsAudioAndAControlConnection()
    {
        QFETCH(bool, audio);
        QFETCH(bool, control);
        QFETCH(QStringList, calls);
        ConnectionRig rig({false, audio, control, true});
        rig.connection->mpSetMaximumFrameRate(30);
        rig.start()->calls.clear();
        rig.connection->mpAddToDisplay(false);
        QCOMPARE(rig.fake()->calls, QStringList{"mpAddToDisplay(0)"} + calls);
        QCOMPARE(rig.led(), control ? QStringLiteral("red steady") : QString());
        QCOMPARE(mvLog->contains(QStringLiteral("Setting LEDs")), control);
    }

    void autoShowActsOnEveryLinkUp()
    {
        ConnectionRig rig({true, true, true, true});
        FakeProtocol *fake = rig.start();
        QSignalSpy connected(rig.connection.get(), &Conn::sgConnected);
        for (int round = 0; round < 2; ++round) {
            emit fake->sgBaseUnitConnected();
            QCOMPARE(connected.size(), round + 1);
            QCOMPARE(rig.connection->mpGetOnDisplayState(), Conn::ADDINGTODISPLAY);
            emit fake->sgBaseUnitDisconnected(); // the driver reconnects by itself
            QCOMPARE(rig.connection->mpGetOnDisplayState(), Conn::NOTONDISPLAY);
        }
        QCOMPARE(rig.requests(), (QStringList{"add(0)", "add(0)"}));
    }

    void linkUpWithoutAConnectedDriverEndsTheAttempt()
    {
        ConnectionRig rig({true, true, true, false});
        FakeProtocol *fake = rig.start();
        QSignalSpy connected(rig.connection.get(), &Conn::sgConnected);
        QSignalSpy disconnected(rig.connection.get(), &Conn::sgDisconnected);
        emit fake->sgBaseUnitConnected();
        QCOMPARE(connected.size(), 0);
        QCOMPARE(disconnected.size(), 1);
        QVERIFY(rig.requests().isEmpty());
        QCOMPARE(rig.led(), QStringLiteral("white blinking"));
    }

    void linkDownIsLoggedNotReported_data()
    {
        QTest::addColumn<bool>("stillConnected");
        QTest::addColumn<QString>("line");
        QTest::newRow("broken") << true << "Connection with base unit broken.";
        QTest::newRow("never up") << false << "Connection with base unit could not be established.";
    }
    void linkDownIsLoggedNotReported()
    {
        QFETCH(bool, stillConnected);
        QFETCH(QString, line);
        ConnectionRig rig;
        auto *client = new CountingClient;
        rig.connection->mfAdoptConnectionClient(client);
        FakeProtocol *fake = rig.start();
        emit fake->sgIsOnDisplay();
        rig.settle();
        QSignalSpy connected(rig.connection.get(), &Conn::sgConnected);
        QSignalSpy disconnected(rig.connection.get(), &Conn::sgDisconnected);
        fake->connected = stillConnected;
        emit fake->sgBaseUnitDisconnected();
        QCOMPARE(rig.connection->mpGetOnDisplayState(), Conn::NOTONDISPLAY);
        QCOMPARE(client->bufferStatusLogged, 1);
        QVERIFY(mvLog->contains(line));
        QCOMPARE(connected.size() + disconnected.size(), 0);

        emit fake->sgGivingUpOnConnection();
        QCOMPARE(disconnected.size(), 1);
    }

    void authenticationFailureBlinksRed()
    {
        ConnectionRig rig;
        FakeProtocol *fake = rig.start();
        QSignalSpy failed(rig.connection.get(), &Conn::sgAuthenticationFailed);
        mvLog->clear();
        emit fake->sgAuthenticationFailed();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(rig.led(), QStringLiteral("red blinking"));
        QVERIFY(!mvLog->contains(QStringLiteral("Setting LEDs")));
        QVERIFY(mvLog->contains(QStringLiteral("[BaseUnitConnection::mpOnAuthenticationFailed]")));
    }

    void driverSignalsAreRelayed()
    {
        ConnectionRig rig;
        FakeProtocol *f = rig.start();
        struct Relay
        {
            const char *signal;
            std::function<void()> emitIt;
            QVariantList arguments;
        };
        const QString t = QStringLiteral("text");
        const QList<Relay> relays = {
            {SIGNAL(sgConnectionIDAvailable(QString)), [&] { emit f->sgConnectionIDChanged(t); }, {t}},
            {SIGNAL(sgUserMessage(QString, QString, int)),
             [&] { emit f->sgUserMessage(t, "id", 700); },
             {t, QStringLiteral("id"), 700}},
            {SIGNAL(sgMeetingRoomNameChanged(QString)), [&] { emit f->sgMeetingRoomNameChanged(t); }, {t}},
            {SIGNAL(sgNativeResolutionChanged(QSize)),
             [&] { emit f->sgNativeResolutionChanged(QSize(3, 4)); },
             {QSize(3, 4)}},
            {SIGNAL(sgCapturedScreenLost(TVKExtendedDesktopMode)),
             [&] { emit f->sgCapturedScreenLost(TVKExtendedDesktop); },
             {QVariant::fromValue(TVKExtendedDesktop)}},
            {SIGNAL(sgBaseUnitVersionNumberChanged(QString)),
             [&] { emit f->sgBaseUnitVersionNumberChanged(t); },
             {t}},
            {SIGNAL(sgBaseUnitProductNameChanged(QString)),
             [&] { emit f->sgBaseUnitProductNameChanged(t); },
             {t}},
            {SIGNAL(sgVersionOfClientSoftwareOnBaseUnitChanged(QString)),
             [&] { emit f->sgVersionOfClientSoftwareOnBaseUnitChanged(t); },
             {t}},
            {SIGNAL(sgVersionOfButtonFirmwareOnBaseUnitChanged(QString)),
             [&] { emit f->sgVersionOfButtonFirmwareOnBaseUnitChanged(t); },
             {t}},
            {SIGNAL(sgDisconnected()), [&] { emit f->sgGivingUpOnConnection(); }, {}},
            {SIGNAL(sgAuthenticationFailed()), [&] { emit f->sgAuthenticationFailed(); }, {}},
        };
        for (const Relay &relay : relays) {
            QSignalSpy spy(rig.connection.get(), relay.signal);
            QVERIFY2(spy.isValid(), relay.signal);
            relay.emitIt();
            QCOMPARE(spy.size(), 1);
            QCOMPARE(spy.at(0).size(), relay.arguments.size());
            for (int i = 0; i < relay.arguments.size(); ++i) {
                const QVariant &got = spy.at(0).at(i), &want = relay.arguments.at(i);
                QCOMPARE(got.userType(), want.userType());
                if (want.userType() == qMetaTypeId<TVKExtendedDesktopMode>())
                    QCOMPARE(got.value<TVKExtendedDesktopMode>(), want.value<TVKExtendedDesktopMode>());
                else
                    QCOMPARE(got, want);
            }
        }
    }

    void onDisplayAnswersChangeTheStateOnce()
    {
        ConnectionRig rig;
        FakeProtocol *fake = rig.start();
        QSignalSpy changed(rig.connection.get(), &Conn::sgDisplayStateChanged);
        emit fake->sgIsOnDisplay();
        emit fake->sgIsOnDisplay();
        QCOMPARE(changed.size(), 0); // queued into the connection's event loop
        rig.settle();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<Conn::OnDisplayState>(), Conn::ONDISPLAY);
        QCOMPARE(mvLog->messages().filter(QStringLiteral("New 'on display' state: ONDISPLAY")).size(), 1);
        emit fake->sgIsNotOnDisplay();
        rig.settle();
        QCOMPARE(rig.connection->mpGetOnDisplayState(), Conn::NOTONDISPLAY);
    }

    void controlConnectionIsTakenOver()
    {
        ConnectionRig rig({false, true, false, true});
        QSignalSpy closed(rig.connection.get(), &Conn::sgCloseUserMessage);
        rig.connection->mfUseControlConnection(&rig.probe);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.at(0).at(0).toString(), QStringLiteral("buttoninuse"));
        QCOMPARE(rig.probe.mpGetName(), QStringLiteral("dongleconnection"));
        rig.settle();
        QCOMPARE(rig.sent.size(), 1); // the first time sync, from the event loop
        QCOMPARE(rig.sent.at(0).first, 32);

        // Starting a driver asks for the network name and the identity: serial, version, MAC.
        rig.sent.clear();
        rig.start();
        QList<int> types;
        for (const auto &message : rig.sent)
            types << message.first;
        QCOMPARE(types.mid(0, 4), (QList<int>{15, 26, 29, 28}));
        QVERIFY(rig.sent.at(0).second.startsWith("ssid"));
        // No Button client, so no clock.
        QCOMPARE(rig.fake()->callsNamed({"mpSetTimestampProvider"}), QStringList());

        // Taken again (the Button initialised again): answers still arrive once.
        rig.connection->mfUseControlConnection(&rig.probe);
        QSignalSpy ssid(rig.connection.get(), &Conn::sgSSIDChanged);
        emit rig.probe.sgParameterValueRetreived(QStringLiteral("ssid"), QStringLiteral("room"));
        QCOMPARE(ssid.size(), 1);

        rig.settle();
        rig.sent.clear();
        rig.connection->mpSendCloseMessageToDongle();
        rig.settle();
        QCOMPARE(rig.sent.size(), 1);
        QCOMPARE(rig.sent.at(0).first, 36);
    }

    void buttonIdentityReachesTheDriverOnceComplete()
    {
        ConnectionRig rig;
        FakeProtocol *fake = rig.start();
        QSignalSpy serial(rig.connection.get(), &Conn::sgSerialNumberOfButtonReceived);
        QSignalSpy version(rig.connection.get(), &Conn::sgButtonVersionNumberChanged);
        auto answer = [&](const char *name, const char *value) {
            emit rig.probe.sgGetMfctInfoReceived(QString::fromLatin1(name), QString::fromLatin1(value));
            return fake->callsNamed({"mpSetDongleProperties"});
        };
        QCOMPARE(answer("GetSerial", "S1"), QStringList());
        QCOMPARE(answer("GetVersionNumber", "V1"), QStringList());
        QCOMPARE(answer("GetFoo", "x"), QStringList());
        QCOMPARE(answer("GetMACAddress", "M1"), QStringList{"mpSetDongleProperties(M1,S1,V1)"});
        QCOMPARE(answer("GetSerial", "S1").size(), 2);
        QCOMPARE(answer("GetVersionNumber", "V2").last(), QStringLiteral("mpSetDongleProperties(M1,S1,V2)"));
        QCOMPARE(serial.size(), 1);
        QCOMPARE(version.size(), 2);
        QCOMPARE(version.at(1).at(0).toString(), QStringLiteral("V2"));
        QCOMPARE(
            mvLog->messages().filter(QStringLiteral("Serial number received from dongle: <<S1>>.")).size(),
            1);
    }

    void ssidIsReportedEveryTime()
    {
        ConnectionRig rig;
        QSignalSpy ssid(rig.connection.get(), &Conn::sgSSIDChanged);
        emit rig.probe.sgParameterValueRetreived(QStringLiteral("ssid"), QStringLiteral("room"));
        emit rig.probe.sgParameterValueRetreived(QStringLiteral("ssid"), QStringLiteral("room"));
        emit rig.probe.sgParameterValueRetreived(QStringLiteral("other"), QStringLiteral("x"));
        QCOMPARE(ssid.size(), 2);
        QCOMPARE(ssid.at(1).at(0).toString(), QStringLiteral("room"));

        QSignalSpy status(rig.connection.get(), &Conn::sgButtonErrorStatusUpdate);
        emit rig.probe.sgGetButtonErrorStatusUpdate(gu8(200));
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.at(0).at(0).toInt(), 200);
    }

    void projectorStatusPopups_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("warming up") << "poweringUp"
                                    << "The projector is warming up ...";
        QTest::newRow("powering down") << "poweringDown"
                                       << "The projector is powering down ...";
        QTest::newRow("other case") << "poweringup" << QString();
        QTest::newRow("other status") << "on" << QString();
    }
    void projectorStatusPopups()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        ConnectionRig rig;
        FakeProtocol *fake = rig.start();
        QSignalSpy popup(rig.connection.get(), &Conn::sgUserMessage);
        emit fake->sgProjectorStatusChanged(status);
        if (text.isEmpty()) {
            QCOMPARE(popup.size(), 0);
            return;
        }
        QCOMPARE(popup.size(), 1);
        QCOMPARE(popup.at(0), (QVariantList{text, QStringLiteral("projectorstatus"), 10000}));
    }

    void destructionReleasesDriverAndClients()
    {
        QPointer<FakeProtocol> fake;
        QPointer<CountingClient> client;
        {
            ConnectionRig rig;
            client = new CountingClient;
            rig.connection->mfAdoptConnectionClient(client);
            fake = rig.start();
            emit fake->sgIsOnDisplay(); // left queued
            QMetaObject::invokeMethod(rig.connection.get(), "mpOnDongleButtonPressed", Q_ARG(gTime, 5000));
        }
        QVERIFY(fake.isNull());
        QVERIFY(client.isNull());
        QCoreApplication::processEvents(); // the queued answer finds no connection
    }

    void missingDriverEndsTheAttempt()
    {
        ConnectionRig rig;
        QSignalSpy disconnected(rig.connection.get(), &Conn::sgDisconnected);
        QVERIFY(!rig.connection->mfStartDriver(Conn::ProtocolUnified));
        QCOMPARE(disconnected.size(), 1);
        QVERIFY(rig.connection->mfStartDriver(Conn::ProtocolClassic));
        QVERIFY(!rig.connection->mfStartDriver(Conn::ProtocolClassic)); // one driver per connection
        QCOMPARE(rig.connection->mpGetProtocolType(), Conn::ProtocolClassic);
    }

private:
    // Brings the connected driver's connection into the state through its ordinary events.
    static void reach(ConnectionRig &rig, Conn::OnDisplayState state)
    {
        switch (state) {
        case Conn::NOTONDISPLAY:
            break;
        case Conn::ONDISPLAY:
            emit rig.fake()->sgIsOnDisplay();
            break;
        case Conn::ADDINGTODISPLAY:
            rig.connection->mpAddToDisplay(false);
            break;
        case Conn::REMOVINGFROMDISPLAY:
            emit rig.fake()->sgIsOnDisplay();
            rig.settle();
            rig.connection->mpRemoveFromDisplay();
            break;
        }
        rig.settle();
        QCOMPARE(rig.connection->mpGetOnDisplayState(), state);
    }

    CapturingLogSink *mvLog = nullptr;
};

QTEST_GUILESS_MAIN(BaseUnitConnectionTest)
#include "tst_BaseUnitConnection.moc"
