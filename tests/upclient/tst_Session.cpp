/*
 * Drives UPServer, the client's session object, against a Base Unit served on the local machine or
 * a port that refuses connections. The connection client maps the fixed port numbers of the
 * addresses to whatever port the test server got, so portMap has to be filled before
 * connectToBaseUnit. Signals are collected in lists or spies to check their order and count, and
 * the number of attempts is read from the captured log. Stream sizes, warnings, setters and the
 * display watch need no network: those tests call the session's methods directly and look at the
 * parameters it holds for the screen grabber.
 */
#include "BaseUnitSite.h"
#include "CapturingLogSink.h"
#include "FakeDesktop.h"
#include "RefusingPort.h"
#include "TVKAbstractConnectionTLSChannel.h"
#include "TVKScreenGrabberDataWrapper.h"
#include "TVKScreenGrabberImage.h"
#include "UPCompositorProtocolHandler.h"
#include "UPData.h"
#include "UPMouseGrabber.h"
#include "UPScreenGrabberThread.h"
#include "UPServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Counts lines rather than occurrences: a line that holds the text twice still adds one.
int countLines(CapturingLogSink *sink, const QString &text)
{
    int n = 0;
    for (const QString &line : sink->messages())
        n += line.contains(text) ? 1 : 0;
    return n;
}

} // namespace

class TestSession : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void connectsAndShares();
    void givesUpAfterSixAttempts_data();
    void givesUpAfterSixAttempts();
    void disconnectDuringTheWaitStopsRetries();
    void authenticationFailureIsFinal();
    void plainChannelOnlyOn6541_data();
    void plainChannelOnlyOn6541();
    void refusedShareTellsTheUser_data();
    void refusedShareTellsTheUser();
    void compatibilityWarning_data();
    void compatibilityWarning();
    void parameterSetters();
    void preferredStream_data();
    void preferredStream();
    void acceptedStreamIsChecked_data();
    void acceptedStreamIsChecked();
    void displayWatch();
    void videoDataHandedToTheSessionIsReleased();

private:
    // The server gets mvClient as a plain pointer, so it must be gone before cleanup deletes the
    // client. A local unique_ptr ensures this, as it dies when the test function returns, also
    // when a failed check returns early.
    std::unique_ptr<UPServer> makeServer(const QString &address = QStringLiteral("127.0.0.1:6542"));

    CapturingLogSink *mvSink = nullptr;
    MappingConnectionClient *mvClient = nullptr;
};

void TestSession::init()
{
    // The desktop has to be in place before a test builds its server, because the stream sizes are
    // derived from it.
    installDesktop(1366, 768);
    mvSink = CapturingLogSink::attach(0);
    mvClient = new MappingConnectionClient;
}

void TestSession::cleanup()
{
    delete mvClient;
    mvSink->detach();
    TVKDesktop::mpResetDesktopConfig(nullptr);
}

std::unique_ptr<UPServer> TestSession::makeServer(const QString &address)
{
    auto server = std::make_unique<UPServer>(address, mvClient, nullptr, QStringLiteral("02.07.02.0002"));
    server->setUserName(QStringLiteral("Alice"));
    return server;
}

// Follows one session from connecting through sharing to disconnecting, and ends by showing that
// the same object can be connected again.
void TestSession::connectsAndShares()
{
    BaseUnitSite site;
    mvClient->portMap[6542] = site.server.serverPort();
    QStringList order;
    auto server = makeServer();
    // Makes a slot that appends a fixed word to the list. The word is captured by copy because the
    // parameter is gone once note returns; the list is captured by reference and outlives the
    // server, being declared first.
    const auto note = [&order](const QString &what) { return [&order, what] { order << what; }; };
    connect(server.get(), &UPServer::sgSessionIDChanged, this, note("session"));
    connect(server.get(), &UPServer::sgBaseUnitProductNameChanged, this, note("product"));
    connect(server.get(), &UPServer::sgBaseUnitVersionNumberChanged, this, note("baseUnitVersion"));
    connect(server.get(), &UPServer::sgVersionOfClientSoftwareOnBaseUnitChanged, this, note("clientVersion"));
    connect(server.get(), &UPServer::sgVersionOfButtonFirmwareOnBaseUnitChanged, this, note("firmware"));
    connect(server.get(), &UPServer::sgMeetingRoomNameChanged, this, note("room"));
    connect(server.get(), &UPServer::sgConnected, this, note("connected"));
    QSignalSpy room(server.get(), &UPServer::sgMeetingRoomNameChanged);
    QSignalSpy version(server.get(), &UPServer::sgBaseUnitVersionNumberChanged);

    QVERIFY(server->connectToBaseUnit());
    // A second call while the first is still under way is turned down.
    QVERIFY(!server->connectToBaseUnit());
    // While the list is empty the index is -1, for which value() gives an empty string instead of
    // failing, so polling can start at once.
    QTRY_COMPARE_WITH_TIMEOUT(order.value(order.size() - 1), QStringLiteral("connected"), 15000);
    QCOMPARE(order, (QStringList{"session", "product", "baseUnitVersion", "clientVersion", "firmware", "room",
                                 "connected"}));
    QCOMPARE(room.at(0).at(0).toString(), QStringLiteral("Harbour"));
    QCOMPARE(version.at(0).at(0).toString(), QStringLiteral("5.2.1"));
    QCOMPARE(server->state(), UPServer::Connected);
    // There is no Button in this set-up, so the null method is what both sides can agree on.
    QCOMPARE(site.connected()->chosenBoxType(), unifiedprotocol::AUTHENTICATION_NULL);
    QVERIFY(dynamic_cast<TVKAbstractConnectionTLSChannel *>(server->channel()));
    QTRY_VERIFY(!site.connected()->senderSources().empty());
    QCOMPARE(site.connected()->senderSources().front().name, std::string("Alice"));

    // The spy is created before the share is asked for, so the signal cannot be missed.
    QSignalSpy onDisplay(server.get(), &UPServer::sgIsOnDisplay);
    server->addToDisplay(false);
    QTRY_COMPARE_WITH_TIMEOUT(onDisplay.count(), 1, 5000);
    // The source's set-up can reach the Base Unit after the share has put it on display.
    QTRY_COMPARE_WITH_TIMEOUT(site.connected()->lastSetup().width, 1376, 5000);
    // Stream sizes are whole multiples of 16: 1366 is rounded up to 86 x 16 = 1376, which leaves
    // 10 columns of padding, while 768 is 48 x 16 and needs none.
    const unifiedprotocol::SetupSourceParams &setup = site.connected()->lastSetup();
    QCOMPARE(setup.height, 768);
    QCOMPARE(setup.horPadding, 10);
    QCOMPARE(setup.verPadding, 0);
    // The size agreed with the Base Unit gets back to the grabber's parameters later than the
    // set-up reaches the unit, hence another wait.
    QTRY_COMPARE(server->grabberParameters().actualStream, (UPStreamDescription{1376, 768, 10, 0}));
    QCOMPARE(server->grabberParameters().encryptionKey.toStdString(), site.encryptionKey);
    QCOMPARE(server->grabberParameters().authenticationKey.toStdString(), site.authenticationKey);
    const QStringList calls = server->screenGrabberThread()->calls();
    QVERIFY(
        calls.contains(QStringLiteral("descriptor ") + server->sessionID() + QStringLiteral("/1/1/video")));
    // The grabber must know its descriptor before it starts. A missing call would give index -1,
    // but the check above has already proved that a descriptor is there.
    QVERIFY(calls.indexOf(QStringLiteral("start")) > calls.indexOf(QRegularExpression("^descriptor ")));
    // The last resume has to follow the first start; with no resume at all the index is -1 and the
    // check fails too.
    QVERIFY(calls.lastIndexOf(QStringLiteral("resume")) > calls.indexOf(QStringLiteral("start")));
    // The mouse grabber follows the display state: it runs while the share is on display and has
    // stopped by the time sgIsNotOnDisplay has been seen.
    QVERIFY(server->mouseGrabber()->isStarted());
    // Nothing of the media keys reaches the log.
    for (const QString &line : mvSink->messages()) {
        QVERIFY2(!line.contains(QString::fromStdString(site.encryptionKey)), qPrintable(line));
        QVERIFY2(!line.contains(QString::fromStdString(site.authenticationKey)), qPrintable(line));
    }

    QSignalSpy notOnDisplay(server.get(), &UPServer::sgIsNotOnDisplay);
    server->removeFromDisplay();
    QTRY_COMPARE_WITH_TIMEOUT(notOnDisplay.count(), 1, 5000);
    QVERIFY(!server->mouseGrabber()->isStarted());

    server->disconnectFromBaseUnit();
    // A disconnect asked for by the user ends in Idle at once, not in Disconnected, and a new
    // connect is accepted from there.
    QCOMPARE(server->state(), UPServer::Idle);
    QVERIFY(server->connectToBaseUnit());
}

void TestSession::givesUpAfterSixAttempts_data()
{
    QTest::addColumn<bool>("foreignCa");
    QTest::newRow("refused") << false;
    QTest::newRow("foreign CA") << true;
}

// An unreachable Base Unit and one with a certificate from a foreign CA must take the same course:
// six attempts, then one sgDisconnected and no sgConnected.
void TestSession::givesUpAfterSixAttempts()
{
    QFETCH(bool, foreignCa);
    std::unique_ptr<BaseUnitSite> site;
    if (foreignCa)
        site = std::make_unique<BaseUnitSite>("foreign_baseunit");
    RefusingPort refusing;
    mvClient->portMap[6542] = site ? site->server.serverPort() : refusing.port();
    auto server = makeServer();
    QSignalSpy disconnected(server.get(), &UPServer::sgDisconnected);
    QSignalSpy connected(server.get(), &UPServer::sgConnected);
    QElapsedTimer clock;
    clock.start();
    server->connectToBaseUnit();
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, 20000);
    const qint64 elapsed = clock.elapsed();
    // Six attempts have five waits between them, so this bound asks for at least 960 ms a wait on
    // average.
    QVERIFY2(elapsed >= 4800, qPrintable(QString::number(elapsed)));
    for (int i = 1; i <= 6; ++i)
        QCOMPARE(countLines(mvSink, QStringLiteral("Attempt %1/6").arg(i)), 1);
    QCOMPARE(countLines(mvSink, QStringLiteral("Attempt 7/6")), 0);
    QCOMPARE(server->state(), UPServer::Disconnected);
    // A quiet spell after the end, in which a leftover timer would show itself by a second
    // sgDisconnected.
    QTest::qWait(1500);
    QCOMPARE(disconnected.count(), 1);
    QCOMPARE(connected.count(), 0);

    // A new run has its full count again.
    server->disconnectFromBaseUnit();
    // Drops the lines of the first run, whose own "Attempt 1/6" would otherwise make the count
    // below 2.
    mvSink->clear();
    QVERIFY(server->connectToBaseUnit());
    // The event loop has not run since the call, so the first attempt is logged inside
    // connectToBaseUnit itself, without a wait before it.
    QCOMPARE(countLines(mvSink, QStringLiteral("Attempt 1/6")), 1);
    server->disconnectFromBaseUnit();
}

void TestSession::disconnectDuringTheWaitStopsRetries()
{
    RefusingPort refusing;
    mvClient->portMap[6542] = refusing.port();
    auto server = makeServer();
    server->connectToBaseUnit();
    QTRY_COMPARE_WITH_TIMEOUT(server->state(), UPServer::Connecting, 2000);
    // The second line with "Resume: 0" serves as the mark that the first attempt is over and the
    // pause before the next one has begun.
    QTRY_VERIFY_WITH_TIMEOUT(countLines(mvSink, QStringLiteral("Resume: 0")) >= 2, 3000);
    server->disconnectFromBaseUnit();
    // Long enough for a retry that was not cancelled to write its line.
    QTest::qWait(2500);
    QCOMPARE(countLines(mvSink, QStringLiteral("Attempt 2/6")), 0);
    QCOMPARE(server->state(), UPServer::Idle);
}

// A failed authentication is not retried, unlike a link that cannot be made: the error code is
// announced first, then the disconnect, and the session stays Disconnected after its first
// attempt.
void TestSession::authenticationFailureIsFinal()
{
    BaseUnitSite site;
    site.boxTypes = {unifiedprotocol::AUTHENTICATION_DCA}; // the client, without a Button, offers null only
    mvClient->portMap[6542] = site.server.serverPort();
    QStringList order;
    auto server = makeServer();
    // Both slots write to one list, so the check below covers the order of the two signals as well
    // as the code.
    connect(server.get(), &UPServer::sgAuthenticationFailed, this,
            [&order](unifiedprotocol::ErrorCodes code) { order << QString::number(int(code)); });
    connect(server.get(), &UPServer::sgDisconnected, this,
            [&order] { order << QStringLiteral("disconnected"); });
    server->connectToBaseUnit();
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 10000);
    QCOMPARE(order, (QStringList{"5002", "disconnected"}));
    QTest::qWait(2000);
    QCOMPARE(order.size(), 2);
    QCOMPARE(countLines(mvSink, QStringLiteral("Attempt 2/6")), 0);
    QCOMPARE(server->state(), UPServer::Disconnected);
}

// The third row has 6541 as the beginning of its port number. It fails if the port is looked for
// as text within the address instead of being compared whole.
void TestSession::plainChannelOnlyOn6541_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("tls");
    QTest::newRow("6541") << "127.0.0.1:6541" << false;
    QTest::newRow("6542") << "127.0.0.1:6542" << true;
    QTest::newRow("65410") << "127.0.0.1:65410" << true;
}

void TestSession::plainChannelOnlyOn6541()
{
    QFETCH(QString, address);
    QFETCH(bool, tls);
    RefusingPort refusing;
    mvClient->portMap[address.section(':', 1).toInt()] = refusing.port();
    auto server = makeServer(address);
    server->connectToBaseUnit();
    // The channel is chosen and created within connectToBaseUnit, before any link exists, so a
    // refusing port is enough for this test.
    QVERIFY(server->channel());
    // The pointer was just checked for null, so a null from the cast can only mean a channel of
    // another type.
    QCOMPARE(dynamic_cast<TVKAbstractConnectionTLSChannel *>(server->channel()) != nullptr, tls);
    QCOMPARE(mvClient->addresses, QStringList{address});
    server->disconnectFromBaseUnit();
}

// Refusals 3002 and 3005 are explained to the user, while other codes, here 1000, just end the
// share.
void TestSession::refusedShareTellsTheUser_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("messages");
    QTest::newRow("3002 display full") << 3002 << 1;
    QTest::newRow("3005 no display") << 3005 << 1;
    QTest::newRow("1000 other") << 1000 << 0;
}

void TestSession::refusedShareTellsTheUser()
{
    QFETCH(int, code);
    QFETCH(int, messages);
    BaseUnitSite site;
    site.shareRefusal = code;
    mvClient->portMap[6542] = site.server.serverPort();
    QStringList order;
    auto server = makeServer();
    QSignalSpy connected(server.get(), &UPServer::sgConnected);
    server->connectToBaseUnit();
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 15000);
    // Connected only after the session is up, so messages from the connecting phase stay out of
    // the list.
    connect(server.get(), &UPServer::sgUserMessage, this, [&order](QString, QString id, int duration) {
        order << id + QStringLiteral(" ") + QString::number(duration);
    });
    connect(server.get(), &UPServer::sgIsNotOnDisplay, this,
            [&order] { order << QStringLiteral("not on display"); });
    server->addToDisplay(false);
    QTRY_VERIFY_WITH_TIMEOUT(order.contains(QStringLiteral("not on display")), 5000);
    QStringList expected;
    // The message has to come before the change of state; the 0 after its id is the duration that
    // the signal carries.
    if (messages)
        expected << QStringLiteral("cannotshare 0");
    expected << QStringLiteral("not on display");
    QVERIFY2(order == expected, qPrintable(order.join(QStringLiteral(", "))));
    QVERIFY(!server->isOnDisplay());
}

// The product name has to match as a whole and in upper case, so neither "rve-900" nor "RVE-9000"
// brings the warning.
void TestSession::compatibilityWarning_data()
{
    QTest::addColumn<QString>("productName");
    QTest::addColumn<int>("warnings");
    QTest::newRow("RVE-900") << "RVE-900" << 1;
    QTest::newRow("lower case") << "rve-900" << 0;
    QTest::newRow("longer") << "RVE-9000" << 0;
}

void TestSession::compatibilityWarning()
{
    QFETCH(QString, productName);
    QFETCH(int, warnings);
    auto server = makeServer();
    QSignalSpy messages(server.get(), &UPServer::sgUserMessage);
    QSignalSpy session(server.get(), &UPServer::sgSessionIDChanged);
    // A reply made by hand goes straight into the slot, which spares a Base Unit with that product
    // name.
    unifiedprotocol::ConnectReplyParams reply;
    reply.sessionID = "s-1";
    reply.config.productName = productName.toStdString();
    server->onConnected(reply);
    QCOMPARE(messages.count(), warnings);
    if (warnings) {
        QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("compatibilitywarning"));
        QCOMPARE(messages.at(0).at(2).toInt(), 5000);
        QVERIFY(messages.at(0).at(0).toString().contains(QStringLiteral("K4471008T07")));
    }
    // The warning does not hold up the connection: the session id is announced in each row.
    QCOMPARE(session.at(0).at(0).toString(), QStringLiteral("s-1"));
}

void TestSession::parameterSetters()
{
    auto server = makeServer();
    UPScreenGrabberThread *grabber = server->screenGrabberThread();
    const int before = grabber->parameterPushes();
    // One call with the values expected after it; pushes says how often that call alone may hand
    // the parameters to the grabber thread.
    struct Step
    {
        std::function<void()> call;
        float rate;
        int load;
        int pushes;
    };
    // Frame rates below 1 become 1 and the load is kept within 1 to 100. A push happens only if
    // the kept value changes: -5 after 0 gives 1 again, and 250 gives the 100 already set, so
    // neither pushes.
    const Step steps[] = {
        {[&] { server->setMaximumFrameRate(0); }, 1.0f, 100, 1},
        {[&] { server->setMaximumFrameRate(-5); }, 1.0f, 100, 0},
        {[&] { server->setMaximumFrameRate(25); }, 25.0f, 100, 1},
        {[&] { server->setMaximumCPULoad(250); }, 25.0f, 100, 0},
        {[&] { server->setMaximumCPULoad(0); }, 25.0f, 1, 1},
        {[&] { server->setMaximumCPULoad(0); }, 25.0f, 1, 0},
        {[&] { server->setMaximumCPULoad(70); }, 25.0f, 70, 1},
        {[&] { server->setTargetBitrate(2.5f); }, 25.0f, 70, 0},
    };
    // Counts on from the pushes already made while the server was being built.
    int pushes = before;
    for (const Step &step : steps) {
        step.call();
        pushes += step.pushes;
        QCOMPARE(server->grabberParameters().maximumFrameRate, step.rate);
        QCOMPARE(server->grabberParameters().maximumCpuLoad, step.load);
        QCOMPARE(grabber->parameterPushes(), pushes);
    }
    // The bitrate is given in thousands: 2.5 is stored as 2500. The setter itself did not push it,
    // so the thread gets it with the next push, which the call below causes.
    QCOMPARE(server->grabberParameters().targetBitrate, 2500);
    server->setAVSyncTestEnabled(true);
    QCOMPARE(grabber->parameters().targetBitrate, 2500);
}

// Expected values are width, height, horizontal and vertical padding. Scaling comes first and
// rounding up to 16 second: 2560x1440 fits into 1920x1080, and 1080 then becomes 68 x 16 = 1088
// with 8 rows of padding.
void TestSession::preferredStream_data()
{
    QTest::addColumn<QSize>("desktop");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<bool>("scaling");
    QTest::addColumn<UPStreamDescription>("expected");
    QTest::newRow("1366x768") << QSize(1366, 768) << QSize(1920, 1080) << true
                              << UPStreamDescription{1376, 768, 10, 0};
    QTest::newRow("2560x1440 scaled")
        << QSize(2560, 1440) << QSize(1920, 1080) << true << UPStreamDescription{1920, 1088, 0, 8};
    // A maximum of -1 by -1 sets no limit, so the desktop keeps its size and is just rounded up.
    QTest::newRow("no maximum") << QSize(1920, 1080) << QSize(-1, -1) << true
                                << UPStreamDescription{1920, 1088, 0, 8};
    // Without scaling, a desktop larger than the maximum has no usable stream, which is expressed
    // by a size of zero with paddings of 1.
    QTest::newRow("scaling off, too big")
        << QSize(2560, 1440) << QSize(1920, 1080) << false << UPStreamDescription{0, 0, 1, 1};
    QTest::newRow("scaling off, fits")
        << QSize(1280, 720) << QSize(1920, 1080) << false << UPStreamDescription{1280, 720, 0, 0};
}

void TestSession::preferredStream()
{
    QFETCH(QSize, desktop);
    QFETCH(QSize, maximum);
    QFETCH(bool, scaling);
    QFETCH(UPStreamDescription, expected);
    // Replaces the desktop from init before the server is built.
    installDesktop(desktop.width(), desktop.height());
    auto server = makeServer();
    server->setMaximumResolution(maximum.width(), maximum.height());
    server->setSenderSideScalingEnabled(scaling);
    QTRY_COMPARE(server->grabberParameters().preferredStream, expected);
}

// Sides may be 1 to 4096 and a padding must be at least 0 and smaller than its side. So 4096 with
// padding 4095 passes, while 4097, or padding 1376 on width 1376, does not.
void TestSession::acceptedStreamIsChecked_data()
{
    QTest::addColumn<UPStreamDescription>("offered");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("usual") << UPStreamDescription{1376, 768, 10, 0} << true;
    QTest::newRow("largest") << UPStreamDescription{4096, 4096, 4095, 4095} << true;
    QTest::newRow("zero width") << UPStreamDescription{0, 768, 0, 0} << false;
    QTest::newRow("negative") << UPStreamDescription{-1, -1, 0, 0} << false;
    QTest::newRow("too wide") << UPStreamDescription{4097, 768, 0, 0} << false;
    QTest::newRow("padding as wide") << UPStreamDescription{1376, 768, 1376, 0} << false;
    QTest::newRow("negative padding") << UPStreamDescription{1376, 768, 0, -2} << false;
    QTest::newRow("padding as high") << UPStreamDescription{1376, 768, 0, 768} << false;
}

void TestSession::acceptedStreamIsChecked()
{
    QFETCH(UPStreamDescription, offered);
    QFETCH(bool, accepted);
    auto server = makeServer();
    // Sets a good description first, so that a refused one is seen to reset the stream to the
    // default and not to leave 640x480 standing.
    server->onActualStreamDescriptionChanged(UPStreamDescription{640, 480, 0, 0});
    server->onActualStreamDescriptionChanged(offered);
    QCOMPARE(server->grabberParameters().actualStream, accepted ? offered : UPStreamDescription());
    // The grabber thread must hold the same stream as the session, also after a refusal.
    QCOMPARE(server->screenGrabberThread()->parameters().actualStream,
             server->grabberParameters().actualStream);
    QCOMPARE(mvSink->contains(QStringLiteral("Unusable stream")), !accepted);
}

// Calls the timer's slot by hand. The first call reports a change because no layout has been seen
// before; the same layout again stays silent.
void TestSession::displayWatch()
{
    auto server = makeServer();
    QSignalSpy lost(server.get(), &UPServer::sgCapturedScreenLost);
    server->onUpdateScreenCaptureTimer();
    QCOMPARE(lost.count(), 1);
    server->onUpdateScreenCaptureTimer();
    QCOMPARE(lost.count(), 1);
    // A layout that cannot be used yet is ignored until a usable one comes.
    platform::FakeDisplayConfiguration *backend = installDesktop(1920, 0);
    server->onUpdateScreenCaptureTimer();
    QCOMPARE(lost.count(), 1);
    // Alters the installed layout in place, so the next call finds a usable one that differs from
    // the 1366x768 it last accepted.
    backend->paths.front().geometry = QRect(0, 0, 1920, 1080);
    server->onUpdateScreenCaptureTimer();
    QCOMPARE(lost.count(), 2);
    QCOMPARE(server->grabberParameters().captureRect, QRect(0, 0, 1920, 1080));
    QTRY_COMPARE(server->grabberParameters().preferredStream, (UPStreamDescription{1920, 1088, 0, 8}));
}

// A frame handed to the session object directly lets go of both its pictures; an item of another
// kind is only logged.
void TestSession::videoDataHandedToTheSessionIsReleased()
{
    auto server = makeServer();
    auto *frame = new UPScreenGrabberData(1, nullptr);
    auto *image = new TVKScreenGrabberImage(1);
    auto *temp = new TVKScreenGrabberImage(2);
    const std::vector<TVKScreenGrabberDataBase *> items{frame, image, temp};
    // The test takes a lock of its own on each item, so the objects stay alive for inspection
    // after the session has let go of them.
    for (TVKScreenGrabberDataBase *item : items)
        item->mpLock(QStringLiteral("Test"));
    // Runs at any exit, also when a failed check returns early, and gives back the test's locks.
    const auto release = qScopeGuard([&] {
        for (TVKScreenGrabberDataBase *item : items)
            item->mpUnlock(QStringLiteral("Test"));
    });
    frame->mpSetImage(image);
    frame->mpSetTempImage(temp);
    const QString castFailed =
        QStringLiteral("[UPServer::onVideoDataAvailable] UPScreenGrabberData cast failed");

    // Goes through the meta-object system as a signal connection by name would, so it also fails
    // if the slot or its argument type is not known there. The direct connection makes the effect
    // visible on return.
    QVERIFY(QMetaObject::invokeMethod(
        server.get(), "onVideoDataAvailable", Qt::DirectConnection,
        Q_ARG(TVKScreenGrabberDataWrapper, TVKScreenGrabberDataWrapper(QStringLiteral("Test"), frame))));
    QVERIFY(!frame->mpGetImage());
    QVERIFY(!frame->mpGetTempImage());
    // The test's lock is the one left, so the picture is held neither by the frame nor by the
    // session.
    QCOMPARE(image->mpGetLockOwners(), QStringList{QStringLiteral("Test")});
    QCOMPARE(temp->mpGetLockOwners(), QStringList{QStringLiteral("Test")});
    QVERIFY(!mvSink->contains(castFailed));

    // An image is a valid item but not a frame, so the slot must stop at the cast and log it.
    server->onVideoDataAvailable(TVKScreenGrabberDataWrapper(QStringLiteral("Test"), image));
    QVERIFY(mvSink->contains(castFailed));
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_Session.moc"
