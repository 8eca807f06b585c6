#include "CapturingLogSink.h"
#include "PipeConnection.h"
#include "PrismletDataReceiver.h"
#include "PrismletProtocol.h"
#include "PrismletReceiver.h"
#include "PrismletSession.h"
#include "TVKConnectionClient.h"
#include "TVKDesktop.h"
#include "TVKNetworkConnectionClient.h"
#include "TVKThread.h"
#include "TVKTimestampProvider.h"
#include "USBChannel.h"

#include "platform/fake/FakeDisplayConfiguration.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace {

void useDesktop(QSize size)
{
    auto backend = std::make_unique<platform::FakeDisplayConfiguration>();
    platform::DisplayPathInfo path;
    path.geometry = QRect(QPoint(0, 0), size);
    path.primary = true;
    backend->paths = {path};
    backend->primarySize = size;
    TVKDesktop::mpResetDesktopConfig(std::move(backend));
}

// Stands in for the mirroring client: records every call, answers as told, and keeps a session lock
// as the client does (held through a login; start and stop only try it).
class RecordingSession : public PrismletSession
{
    Q_OBJECT
public:
    RecordingSession() { setAnnouncement(QByteArray("Lumicaster - Room"), 5000); }

    std::atomic<int> loginResult{0};
    std::atomic<int> extendedResult{0};
    std::atomic<int> startResult{0};
    std::atomic<int> stopResult{0};
    std::atomic<bool> audioAllowed{false};
    std::atomic<bool> inLogin{false};
    // Runs inside the login instead of answering loginResult.
    std::function<int(IOChannel *)> loginAction;

    void setAnnouncement(const QByteArray &name, quint16 dataPort)
    {
        std::lock_guard<std::mutex> guard(mvLock);
        std::memset(mvAnnounce, 0, sizeof mvAnnounce);
        std::memcpy(mvAnnounce + 10, &dataPort, sizeof dataPort);
        std::memcpy(mvAnnounce + 56, name.constData(), size_t(std::min(name.size(), 21)));
    }
    void holdLogins(bool hold)
    {
        {
            std::lock_guard<std::mutex> guard(mvLock);
            mvHold = hold;
        }
        mvGate.notify_all();
    }
    QStringList calls() const
    {
        std::lock_guard<std::mutex> guard(mvLock);
        return mvCalls;
    }
    QList<QByteArray> forwarded() const
    {
        std::lock_guard<std::mutex> guard(mvLock);
        return mvForwarded;
    }
    QList<IOChannel *> channels() const
    {
        std::lock_guard<std::mutex> guard(mvLock);
        return mvChannels;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(mvLock);
        mvCalls.clear();
        mvForwarded.clear();
    }

    int mpLogin(IOChannel *commandChannel, const QByteArray &userName, const QByteArray &) override
    {
        std::lock_guard<std::recursive_mutex> session(mvSessionLock);
        record(QStringLiteral("login ") + QString::fromUtf8(userName), commandChannel);
        inLogin = true;
        {
            std::unique_lock<std::mutex> guard(mvLock);
            mvGate.wait(guard, [this] { return !mvHold; });
        }
        const int result = loginAction ? loginAction(commandChannel) : int(loginResult);
        inLogin = false;
        return result;
    }
    int mpExtendedLogin(IOChannel *dataChannel) override
    {
        std::lock_guard<std::recursive_mutex> session(mvSessionLock);
        record(QStringLiteral("extended login"), dataChannel);
        return extendedResult;
    }
    int mpGetDevAnnounce(uint8_t announce[128]) override
    {
        std::lock_guard<std::mutex> guard(mvLock);
        std::memcpy(announce, mvAnnounce, sizeof mvAnnounce);
        return 0;
    }
    int mpStart(IOChannel *, uint8_t layout) override
    {
        std::unique_lock<std::recursive_mutex> session(mvSessionLock, std::try_to_lock);
        if (!session.owns_lock())
            return -6527007;
        record(QStringLiteral("start 0x%1").arg(layout, 2, 16, QLatin1Char('0')));
        return startResult;
    }
    int mpStop() override
    {
        std::unique_lock<std::recursive_mutex> session(mvSessionLock, std::try_to_lock);
        if (!session.owns_lock())
            return -6527007;
        record(QStringLiteral("stop"));
        return stopResult;
    }
    void mpLogout() override
    {
        std::lock_guard<std::recursive_mutex> session(mvSessionLock);
        record(QStringLiteral("logout"));
    }
    bool mpIsAudioAllowed() override { return audioAllowed; }
    void mpForwardMessage(const QByteArray &message) override
    {
        std::lock_guard<std::mutex> guard(mvLock);
        mvForwarded << message;
    }
    void mpSetCaptureEngine(int engineType) override
    {
        std::lock_guard<std::recursive_mutex> session(mvSessionLock);
        record(QStringLiteral("engine %1").arg(engineType));
    }
    void mpSetPreBufTime(uint16_t milliseconds) override
    {
        record(QStringLiteral("prebuf %1").arg(milliseconds));
    }
    void mpSetTimestampProvider(TVKTimestampProvider *provider) override
    {
        std::lock_guard<std::recursive_mutex> session(mvSessionLock);
        record(provider ? QStringLiteral("provider") : QStringLiteral("no provider"));
    }

private:
    void record(const QString &call, IOChannel *channel = nullptr)
    {
        std::lock_guard<std::mutex> guard(mvLock);
        mvCalls << call;
        if (channel)
            mvChannels << channel;
    }

    mutable std::mutex mvLock;
    std::condition_variable mvGate;
    bool mvHold = false;
    std::recursive_mutex mvSessionLock;
    QStringList mvCalls;
    QList<QByteArray> mvForwarded;
    QList<IOChannel *> mvChannels;
    uint8_t mvAnnounce[128] = {};
};

// Makes connections that never come up.
class SilentClient : public TVKConnectionClient
{
    Q_OBJECT
public:
    TVKAbstractConnection *mpAddConnection(const QString &, const QString &) override
    {
        return new PipeConnection(false);
    }
    TVKAbstractUDPConnection *mpAddUDPConnection(const QString &, quint16, quint16, int) override
    {
        return nullptr;
    }
};

} // namespace

class TestPrismletProtocol : public QObject
{
    Q_OBJECT

    RecordingSession *mvSession = nullptr;
    std::unique_ptr<PrismletProtocol> mvDriver;
    CapturingLogSink *mvLog = nullptr;

    PrismletProtocol *makeDriver(TVKConnectionClient *client = nullptr)
    {
        auto session = std::make_unique<RecordingSession>();
        mvSession = session.get();
        mvDriver = std::make_unique<PrismletProtocol>(client, nullptr, QStringLiteral("Zoë"),
                                                      QStringLiteral("127.0.0.1:3268"), std::move(session));
        return mvDriver.get();
    }
    // A driver that is logged in, with the calls so far forgotten.
    PrismletProtocol *connectedDriver()
    {
        PrismletProtocol *driver = makeDriver();
        driver->mpConnect();
        mvSession->clear();
        return driver;
    }
    QTimer *reconnectTimer(PrismletProtocol *driver)
    {
        for (QTimer *timer : driver->findChildren<QTimer *>())
            if (timer->isSingleShot())
                return timer;
        return nullptr;
    }

private slots:
    void initTestCase() { useDesktop(QSize(800, 600)); }
    void cleanupTestCase() { TVKDesktop::mpResetDesktopConfig(nullptr); }
    void init() { mvLog = CapturingLogSink::attach(0); }
    void cleanup()
    {
        mvDriver.reset();
        mvLog->detach();
        useDesktop(QSize(800, 600));
    }

    void loginAnnouncesTheRoom_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QStringList>("announced");
        QTest::newRow("prefixed") << QByteArray("Lumicaster - Room 7") << QStringList{"Room 7"};
        QTest::newRow("inside the name") << QByteArray("R1/Lumicaster - 2") << QStringList{"R1/2"};
        QTest::newRow("without the prefix") << QByteArray("Room 7") << QStringList{};
    }

    void loginAnnouncesTheRoom()
    {
        QFETCH(QByteArray, name);
        QFETCH(QStringList, announced);
        PrismletProtocol *driver = makeDriver();
        mvSession->setAnnouncement(name, 5012);
        QSignalSpy room(driver, &Protocol::sgMeetingRoomNameChanged);
        QSignalSpy connected(driver, &Protocol::sgBaseUnitConnected);

        driver->mpConnect();
        QCOMPARE(connected.count(), 1);
        QStringList names;
        for (const QList<QVariant> &arguments : room)
            names << arguments.at(0).toString();
        QCOMPARE(names, announced);
        QCOMPARE(mvSession->calls(), (QStringList{QStringLiteral("login Zoë"), "extended login"}));
        // The command channel to the given port, the data channel to the announced one.
        const QList<IOChannel *> channels = mvSession->channels();
        QCOMPARE(channels.size(), 2);
        QCOMPARE(static_cast<USBChannel *>(channels.at(0))->mpGetName(), QStringLiteral("127.0.0.1:3268"));
        QCOMPARE(static_cast<USBChannel *>(channels.at(1))->mpGetName(), QStringLiteral("127.0.0.1:5012"));
        QCOMPARE(mvSession->forwarded(), QList<QByteArray>{"{ \"command\" : \"getVersionNumbers\" }"});
    }

    void failedLoginsGiveUpAtTheTenth()
    {
        PrismletProtocol *driver = makeDriver();
        QSignalSpy disconnected(driver, &Protocol::sgBaseUnitDisconnected);
        QSignalSpy givingUp(driver, &Protocol::sgGivingUpOnConnection);
        QTimer *timer = reconnectTimer(driver);
        QVERIFY(timer);
        // The timer's run, without its wait.
        auto attempt = [&] {
            timer->stop();
            QMetaObject::invokeMethod(driver, "mpHandleBaseunitConnectTimerTimeout");
        };

        mvSession->loginResult = -1;
        driver->mpConnect();
        for (int failed = 1; failed < 4; ++failed) {
            QVERIFY(timer->isActive());
            attempt();
        }
        QCOMPARE(disconnected.count(), 4);
        // A login in between does not reset the count.
        mvSession->loginResult = 0;
        attempt();
        driver->mpDisconnect();
        mvSession->loginResult = -1;
        disconnected.clear();
        for (int failed = 5; failed < 10; ++failed)
            driver->mpConnect();
        QCOMPARE(disconnected.count(), 5);
        QCOMPARE(givingUp.count(), 0);
        attempt();
        QCOMPARE(driver->mpGetFailedAttempts(), 10);
        QCOMPARE(givingUp.count(), 1);
        QVERIFY(!timer->isActive());
        QTRY_VERIFY(
            mvLog->contains(QStringLiteral(">>> PZX Timer <<< 10 attempt unsuccesfull, giving up ...")));
        // Every later connect tries once and gives up again.
        driver->mpConnect();
        QCOMPARE(givingUp.count(), 2);
        QVERIFY(!timer->isActive());
    }

    void aFailedAttemptsChannelsGoAtTheNext()
    {
        PrismletProtocol *driver = makeDriver();
        mvSession->loginResult = -1;
        driver->mpConnect();
        QPointer<USBChannel> first = static_cast<USBChannel *>(mvSession->channels().at(0));
        QVERIFY(first);
        mvSession->clear();
        driver->mpConnect();
        QVERIFY(!first);
        // The client let go of them first.
        QCOMPARE(mvSession->calls(), (QStringList{"logout", QStringLiteral("login Zoë")}));
    }

    void addToDisplaySendsTheLayout_data()
    {
        QTest::addColumn<bool>("meOnly");
        QTest::addColumn<QString>("start");
        QTest::newRow("with others") << false << "start 0x80";
        QTest::newRow("me only") << true << "start 0x88";
    }

    void addToDisplaySendsTheLayout()
    {
        QFETCH(bool, meOnly);
        QFETCH(QString, start);
        PrismletProtocol *driver = connectedDriver();
        QSignalSpy onDisplay(driver, &Protocol::sgIsOnDisplay);

        driver->mpAddToDisplay(meOnly);
        QCOMPARE(mvSession->calls(), (QStringList{"prebuf 0", start}));
        QCOMPARE(onDisplay.count(), 1);
        // A second add while sharing stops the stream first.
        mvSession->clear();
        driver->mpAddToDisplay(meOnly);
        QCOMPARE(mvSession->calls(), (QStringList{"prebuf 0", "stop", start}));
        QTRY_VERIFY(mvLog->contains(QStringLiteral(">>> PZX <<< Was already sharing ... ")));
    }

    void refusedStart_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("messages");
        QTest::newRow("receiver occupied") << int(PrismletProtocol::cReceiverOccupied) << 1;
        QTest::newRow("other failure") << -6528306 << 0;
    }

    void refusedStart()
    {
        QFETCH(int, result);
        QFETCH(int, messages);
        PrismletProtocol *driver = connectedDriver();
        QSignalSpy message(driver, &Protocol::sgUserMessage);
        QSignalSpy notOnDisplay(driver, &Protocol::sgIsNotOnDisplay);
        mvSession->startResult = result;

        driver->mpAddToDisplay(false);
        QCOMPARE(notOnDisplay.count(), 1);
        QCOMPARE(message.count(), messages);
        if (messages)
            QCOMPARE(message.at(0), (QList<QVariant>{"Display Composition is full.", "cannotshare", 0}));
        // Not on display: a remove has nothing to stop.
        mvSession->clear();
        driver->mpRemoveFromDisplay();
        QCOMPARE(mvSession->calls(), QStringList{});
    }

    void failedStopKeepsSharing()
    {
        PrismletProtocol *driver = connectedDriver();
        QSignalSpy notOnDisplay(driver, &Protocol::sgIsNotOnDisplay);
        driver->mpAddToDisplay(false);
        mvSession->stopResult = -1;
        driver->mpRemoveFromDisplay();
        QCOMPARE(notOnDisplay.count(), 0);
        mvSession->stopResult = 0;
        driver->mpRemoveFromDisplay();
        QCOMPARE(notOnDisplay.count(), 1);
        QCOMPARE(mvSession->calls().count(QStringLiteral("stop")), 2);
    }

    void versionsUseDots()
    {
        PrismletProtocol *driver = makeDriver();
        QSignalSpy baseUnit(driver, &Protocol::sgBaseUnitVersionNumberChanged);
        QSignalSpy client(driver, &Protocol::sgVersionOfClientSoftwareOnBaseUnitChanged);
        QSignalSpy button(driver, &Protocol::sgVersionOfButtonFirmwareOnBaseUnitChanged);

        for (int round = 0; round < 2; ++round)
            emit mvSession->sgSoftwareVersionsChanged(QStringLiteral("1_2_3"), QStringLiteral("4.5"),
                                                      QStringLiteral("6_7"));
        // Compared before the conversion: a text with "_" is announced every time.
        QCOMPARE(baseUnit.count(), 2);
        QCOMPARE(client.count(), 1);
        QCOMPARE(button.count(), 2);
        QCOMPARE(baseUnit.at(0).at(0).toString(), QStringLiteral("1.2.3"));
        QCOMPARE(client.at(0).at(0).toString(), QStringLiteral("4.5"));
        QCOMPARE(button.at(0).at(0).toString(), QStringLiteral("6.7"));
    }

    void dongleProperties()
    {
        PrismletProtocol *driver = makeDriver();
        driver->mpSetDongleProperties(QStringLiteral("00:11:22"), QString(), QStringLiteral("fw1"));
        QCOMPARE(mvSession->forwarded(), QList<QByteArray>{});
        driver->mpSetDongleProperties(QStringLiteral("00:11:22"), QStringLiteral("S1"),
                                      QStringLiteral("fw1"));
        QCOMPARE(mvSession->forwarded(),
                 QList<QByteArray>{"{ \"command\" : \"setdongleproperties\", \"firmwareversion\" : \"fw1\", "
                                   "\"macaddress\" : \"00:11:22\", \"serialnumber\" : \"S1\" }"});
    }

    // The layout the driver starts from is logged; a change of it is logged and restarts the share.
    void screenChangeReshares()
    {
        const auto layoutsLogged = [this] {
            return mvLog->messages().filter(QStringLiteral("Current Desktop Config:")).size();
        };
        PrismletProtocol *driver = connectedDriver();
        QCOMPARE(layoutsLogged(), 1);
        QVERIFY(mvLog->contains(QStringLiteral("Mode: 800x600")));
        driver->mpAddToDisplay(true);
        mvSession->clear();
        driver->mpOnDesktopConfigChanged();
        QCOMPARE(mvSession->calls(), QStringList{});
        QCOMPARE(layoutsLogged(), 1);

        useDesktop(QSize(1024, 768));
        driver->mpOnDesktopConfigChanged();
        QCOMPARE(mvSession->calls(), (QStringList{"stop", "prebuf 0", "start 0x88"}));
        QCOMPARE(layoutsLogged(), 2);
        mvSession->clear();
        driver->mpOnDesktopConfigChanged();
        QCOMPARE(mvSession->calls(), QStringList{});
    }

    void audioFollowsTheLayout()
    {
        PrismletProtocol *driver = connectedDriver();
        driver->mpStartAudio();
        QTRY_VERIFY(
            mvLog->contains(QStringLiteral(">>> PZX <<< Omitting audio because of layout config ...")));

        mvSession->audioAllowed = true;
        emit mvSession->sgLayoutConfigChanged();
        driver->mpStartAudio();
        QTRY_VERIFY(mvLog->contains(QStringLiteral(">>> PZX <<< Omitting audio (true | true) ...")));
        QCOMPARE(mvLog->messages().count(QStringLiteral(">>> PZX <<< Starting audio ...")), 1);

        emit mvSession->sgReceiverPlaybackStopped();
        driver->mpStopAudio();
        QTRY_VERIFY(mvLog->contains(QStringLiteral(">>> PZX <<< Stopping audio ... ")));
        QCOMPARE(mvLog->messages().count(QStringLiteral(">>> PZX <<< Stopping audio ... ")), 1);
    }

    void callsDuringASlowLoginDoNotWait()
    {
        PrismletProtocol *driver = makeDriver();
        auto *thread = new TVKThread(QStringLiteral("mpProtocolSetupThread"));
        driver->moveToThread(thread);
        connect(thread, &QThread::started, driver, &Protocol::mpConnect);
        mvSession->holdLogins(true);
        thread->start();
        QTRY_VERIFY(mvSession->inLogin);

        // Should a call wait for the login after all, the login ends after half a minute rather than never.
        std::promise<void> callsDone;
        std::thread release([this, done = callsDone.get_future()] {
            done.wait_for(std::chrono::seconds(30));
            mvSession->holdLogins(false);
        });
        TVKTimerTimestampProvider clock;
        QVERIFY(!driver->mpIsConnected());
        driver->mpSetUserName(QStringLiteral("Ann"));
        driver->mpSetTimestampProvider(&clock);
        driver->mpSetCapturingEngineType(TVKCapturingEngineTypeEngineAdvanced);
        driver->mpSetDongleProperties(QStringLiteral("m"), QStringLiteral("s"), QStringLiteral("f"));
        driver->mpAddToDisplay(false);
        driver->mpRemoveFromDisplay();
        driver->mpStartAudio();
        driver->mpStopAudio();
        driver->mpOnDesktopConfigChanged();
        driver->mpDisconnect();
        // Every call returned while the login still waited.
        const bool returnedDuringLogin = mvSession->inLogin;
        callsDone.set_value();
        mvSession->holdLogins(false);
        release.join();
        QVERIFY(returnedDuringLogin);

        // The settings that wait for the client reached it once the login was over.
        QTRY_VERIFY(mvSession->calls().contains(QStringLiteral("engine 3")));
        QTRY_VERIFY(mvSession->calls().contains(QStringLiteral("provider")));
        const QStringList calls = mvSession->calls();
        QCOMPARE(calls.first(), QStringLiteral("login Zoë"));
        thread->quit();
        QVERIFY(thread->wait(5000));
        delete thread;
    }

    void logsInAtTheReceiverOverTheNetwork()
    {
        // The whole road with the mirroring client, as in hybrid mode.
        auto command = std::make_unique<PrismletReceiver>();
        PrismletDataReceiver data(std::string(reinterpret_cast<const char *>(PrismletReceiver::kKey), 4));
        command->setExpectGreeting(true);
        data.setGreetOnAccept(true);
        QVERIFY(data.start());
        command->setDataPort(data.port());
        QVERIFY(command->start());
        TVKNetworkConnectionClient client;
        mvDriver = std::make_unique<PrismletProtocol>(&client, nullptr, QStringLiteral("presenter"),
                                                      QStringLiteral("127.0.0.1:%1").arg(command->port()));
        PrismletProtocol *driver = mvDriver.get();
        QSignalSpy connected(driver, &Protocol::sgBaseUnitConnected);
        QSignalSpy product(driver, &Protocol::sgBaseUnitProductNameChanged);
        QSignalSpy givingUp(driver, &Protocol::sgGivingUpOnConnection);

        driver->mpConnect();
        QCOMPARE(connected.count(), 1);
        QVERIFY(command->greeted());
        QCOMPARE(command->messages(0x92).size(), size_t(1)); // the login
        QTRY_COMPARE(data.goodSenderIds(), 1);
        QVERIFY(driver->mpIsConnected());
        QTRY_COMPARE(product.count(), 1);
        QCOMPARE(product.at(0).at(0).toString(), QStringLiteral("RVM-3"));

        // The receiver goes away: the driver gives up on this connection.
        command.reset();
        QTRY_COMPARE(givingUp.count(), 1);
        QVERIFY(!driver->mpIsConnected());
    }

    void destructionEndsARunningLogin()
    {
        SilentClient client;
        PrismletProtocol *driver = makeDriver(&client);
        // The login waits for its channel, which never connects.
        mvSession->loginAction = [](IOChannel *channel) { return channel->Open(); };
        std::thread login([driver] { driver->mpConnect(); });
        QTRY_VERIFY(mvSession->inLogin);

        QElapsedTimer elapsed;
        elapsed.start();
        mvDriver.reset();
        login.join();
        QVERIFY2(elapsed.elapsed() < 30000, qPrintable(QString::number(elapsed.elapsed()))); // a hang guard
        QTRY_VERIFY(mvLog->contains(QStringLiteral(">>> PZX <<< Login attempt failed ...")));
    }
};

QTEST_GUILESS_MAIN(TestPrismletProtocol)
#include "tst_PrismletProtocol.moc"
