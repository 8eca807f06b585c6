/*
 * Exercises the classic driver's core connection: handshake, prefix, display commands, odd or
 * oversized messages, reconnection, giving up and the silence timeout. A test acts on the driver
 * or lets the emulator send or drop something, then compares the events the rig gathered, the
 * messages and descriptors the emulator received, and the captured log. Most slots begin with
 * establish(), which connects, waits for the sharing session and empties the event list; those
 * that look at the opening exchange use manual mode instead. LateConnection and
 * LateConnectionClient delay the connected notification to force orders of events that plain
 * loopback rarely gives. Messages on one connection arrive in order, so a later message often
 * serves as proof that the earlier ones were handled.
 */
#include "CapturingLogSink.h"
#include "ClassicRig.h"
#include "RefusingPort.h"
#include "TVKAbstractConnection.h"
#include "TVKServerSideConnectionHandler.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QTest>

namespace {
// Only the start of the line, since the address follows it. attempts() counts the lines that begin
// with this.
const QString cAttempt =
    QStringLiteral("[ClassicProtocol::mpCreateBaseUnitConnection] Creating core connection at");
// Logged when the driver notices that the core link is gone. Tests wait for it after
// dropCoreConnection(), so that what they do next meets a driver that already knows of the loss.
const QString cBroken =
    QStringLiteral("[ClassicProtocol::mpHandleCoreConnectionBroken] mvBaseunitConnectionEstablished");

// Finds the Result element inside Notify. Text that does not parse, or lacks one of the two, gives
// a null element, whose attributes read as empty, so callers can query it without a check of their
// own.
QDomElement resultOf(const QString &text)
{
    QDomDocument document;
    if (!document.setContent(text))
        return QDomElement();
    return document.documentElement()
        .firstChildElement(QStringLiteral("Notify"))
        .firstChildElement(QStringLiteral("Result"));
}

// The serialNumber attribute tells a client status from other replies, such as the one to
// setPrefix, whose Result carries executed.
bool isClientStatus(const QString &text)
{
    return resultOf(text).hasAttribute(QStringLiteral("serialNumber"));
}

// A network connection whose connected notification is held back until the Base Unit's first bytes
// have arrived: the driver learns that the link is up only when the Base Unit has already spoken.
class LateConnection : public TVKAbstractConnection
{
public:
    explicit LateConnection(TVKAbstractConnection *inner) : mvInner(inner)
    {
        // The wrapper becomes the parent, so the inner connection is destroyed together with it.
        inner->setParent(this);
        // Loss and errors pass through at once; only the connected notification is held back.
        connect(inner, &TVKAbstractConnection::sgDisconnected, this, &TVKAbstractConnection::sgDisconnected);
        connect(inner, &TVKAbstractConnection::sgError, this, &TVKAbstractConnection::sgError);
        // The inner connection coming up is merely noted here. It is announced from the read
        // handler below.
        connect(inner, &TVKAbstractConnection::sgConnected, this, [this] { mvUp = true; });
        connect(inner, &TVKIODevice::sgReadyRead, this, [this] {
            // Data is reported before the connected notification; the other way round, the case
            // under test would vanish. mvAnnounced limits sgConnected to one emission, and later
            // reads just pass on sgReadyRead. If data is reported before mvUp is set, the
            // announcement waits for the next read.
            emit sgReadyRead();
            if (mvUp && !mvAnnounced) {
                mvAnnounced = true;
                emit sgConnected();
            }
        });
    }
    // Gives the inner connection's real state, so it can be true while sgConnected is still held
    // back.
    bool mpIsConnected() override { return mvInner->mpIsConnected(); }
    void mpConnect() override { mvInner->mpConnect(); }
    void mpDisconnect() override { mvInner->mpDisconnect(); }
    QString mpGetPeerAddress() override { return mvInner->mpGetPeerAddress(); }
    qint64 mpWriteData(const char *data, qint64 length) override
    {
        return mvInner->mpWriteData(data, length);
    }
    qint64 mpWriteData(const QByteArray &data) override { return mvInner->mpWriteData(data); }
    qint64 mpBytesAvailable() override { return mvInner->mpBytesAvailable(); }
    qint64 mpBytesToWrite() override { return mvInner->mpBytesToWrite(); }
    QByteArray mpRead(qint64 maxLength) override { return mvInner->mpRead(maxLength); }
    qint64 mpRead(char *data, qint64 maxLength) override { return mvInner->mpRead(data, maxLength); }
    qint64 mpPeek(char *data, qint64 maxLength) override { return mvInner->mpPeek(data, maxLength); }
    QByteArray mpReadAll() override { return mvInner->mpReadAll(); }
    bool mpFlush() override { return mvInner->mpFlush(); }

private:
    TVKAbstractConnection *mvInner;
    bool mvUp = false;
    bool mvAnnounced = false;
};

// Its connections are late while it is told so, plain otherwise.
class LateConnectionClient : public TVKNetworkConnectionClient
{
public:
    explicit LateConnectionClient(bool late = true) : mvLate(late) {}
    // Affects connections added from now on. A connection already wrapped stays late until its
    // first data.
    void mpSetLate(bool late) { mvLate = late; }
    TVKAbstractConnection *mpAddConnection(const QString &descriptor, const QString &address) override
    {
        TVKAbstractConnection *inner = TVKNetworkConnectionClient::mpAddConnection(descriptor, address);
        // A null result from the base class is handed on as it is, not wrapped.
        return inner && mvLate ? new LateConnection(inner) : inner;
    }

private:
    bool mvLate;
};
} // namespace

// The classic driver against the emulated Base Unit's core side over loopback TCP.
class ClassicProtocolTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { mvLog = CapturingLogSink::attach(0); }
    void cleanup()
    {
        mvLog->detach();
        mvLog = nullptr;
    }

    // Follows the opening exchange step by step. In manual mode the emulator sends what the test
    // tells it to, so each stage can be checked on its own: the link and the handshake are not
    // enough, nor is the prefix; the first status makes the driver connected.
    void connectedOnlyWithTheFirstStatus()
    {
        ClassicRig rig(ClassicBaseUnitEmulator::CoreManual);
        rig.driver->mpConnect();
        // The driver speaks first: the handshake and its own status go out before the Base Unit
        // has sent anything.
        QTRY_COMPARE(rig.emulator->coreMessages().size(), 2);
        QCOMPARE(rig.emulator->coreDescriptors(), QStringList{"coreconnection"});
        QCOMPARE(
            rig.emulator->coreMessages().at(0),
            QStringLiteral(
                "<Kavro><Action command='handshake' userName='alice' version='02.07.02.0002'/></Kavro>"));
        QVERIFY(isClientStatus(rig.emulator->coreMessages().at(1)));
        // take() hands over the events since the previous take and empties the list, so each
        // comparison covers one stage.
        QCOMPARE(rig.take(), QStringList{"product(RVC-3)"});
        QVERIFY(!rig.driver->mpIsConnected());

        rig.emulator->sendSetPrefix();
        QTRY_VERIFY(rig.emulator->prefixReplyChecked());
        QCOMPARE(rig.take(), (QStringList{"connectionID(P)", "updateState"}));
        QVERIFY(!rig.driver->mpIsConnected());

        rig.emulator->sendCoreStatus();
        QTRY_VERIFY(rig.driver->mpIsConnected());
        QCOMPARE(rig.take(),
                 (QStringList{"version(3.1.0)", "clientVersion(02.07.02.0002)", "buttonVersion(1.4.0)",
                              "room(Room 1)", "notOnDisplay", "connected"}));
        // The two opening messages plus these two make four.
        QTRY_COMPARE(rig.emulator->coreMessages().size(), 4); // the reply, then the status again
        // The sharing server now opens its session with the emulator, and its connection and session
        // changes come as state updates of their own: let them settle before the next status.
        QTRY_VERIFY(rig.emulator->hasDataConnection());
        QTest::qWait(500);
        rig.take();

        // Unchanged versions emit nothing; the display state comes every time.
        rig.emulator->sendCoreStatus();
        QTRY_VERIFY(rig.events.contains("updateState"));
        QCOMPARE(rig.take(), (QStringList{"notOnDisplay", "updateState"}));

        // Two fields differ from the status before, so exactly those two bring an event; the
        // client and button versions stay silent.
        ClassicBaseUnitEmulator::CoreStatus status;
        status.meetingRoomName = QStringLiteral("Room 2");
        status.baseUnitVersionNumber = QStringLiteral("3.2.0");
        rig.emulator->setCoreStatus(status);
        rig.emulator->sendCoreStatus();
        QTRY_VERIFY(rig.events.contains("updateState"));
        QCOMPARE(rig.take(), (QStringList{"version(3.2.0)", "room(Room 2)", "notOnDisplay", "updateState"}));
    }

    // The Base Unit sends setPrefix as soon as it reads the descriptor, which may be before the driver
    // hears that the link is up: the setPrefix waits for the handshake and is still answered.
    void setPrefixBeforeTheConnectedNotification()
    {
        // The driver holds pointers to the client, so the order of these declarations matters: on
        // return the driver is destroyed first, then the client, then the emulator.
        ClassicBaseUnitEmulator emulator;
        LateConnectionClient client;
        ClassicProtocol driver(&client, nullptr, QStringLiteral("alice"),
                               QStringLiteral("127.0.0.1:%1").arg(emulator.port()));
        driver.mpConnect();
        QTRY_VERIFY_WITH_TIMEOUT(driver.mpIsConnected(), 5000);
        // No polling needed: the driver is connected by now, and the reply to setPrefix must have
        // been checked before that.
        QVERIFY(emulator.prefixReplyChecked());
        const QStringList sent = emulator.coreMessages();
        QVERIFY(sent.first().contains(QLatin1String("command='handshake'")));
        // This text is logged when a message is dropped for want of an established connection. Its
        // absence shows that the reply to the early setPrefix was not lost that way.
        QVERIFY(!mvLog->contains(QStringLiteral("is not sent to base unit")));
    }

    void addAndRemoveFollowTheBaseUnit()
    {
        ClassicRig rig;
        establish(rig);
        rig.driver->mpAddToDisplay(false);
        // updateState is the last event of both sequences, so once it is there the whole list can
        // be compared.
        QTRY_VERIFY(rig.events.contains("updateState"));
        QCOMPARE(rig.take(), (QStringList{"onDisplay", "onDisplay", "updateState"}));
        QVERIFY(rig.emulator->coreMessages().contains(
            QStringLiteral("<Kavro><Action command='addToDisplay' meOnly='false'/></Kavro>")));
        rig.driver->mpRemoveFromDisplay();
        QTRY_VERIFY(rig.events.contains("updateState"));
        QCOMPARE(rig.take(), (QStringList{"notOnDisplay", "updateState"}));
        QVERIFY(rig.emulator->coreMessages().contains(
            QStringLiteral("<Kavro><Action command='removeFromDisplay'/></Kavro>")));
    }

    // Each row pairs the error a refusal carries with the text the user sees. A missing error and
    // 2 both read as a full composition, 3 as an update in progress; a value that is no number,
    // such as abc, and an unlisted one, such as 7, fall back to the general text.
    void refusedAddShowsWhy_data()
    {
        QTest::addColumn<bool>("withError");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        const QString full = QStringLiteral(
            "Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.");
        QTest::newRow("missing") << false << QString() << full;
        QTest::newRow("2") << true << "2" << full;
        QTest::newRow("3") << true << "3"
                           << "Unable to share because update is in progress.";
        QTest::newRow("abc") << true << "abc"
                             << "Unable to share.";
        QTest::newRow("7") << true << "7"
                           << "Unable to share.";
    }
    void refusedAddShowsWhy()
    {
        QFETCH(bool, withError);
        QFETCH(QString, error);
        QFETCH(QString, text);
        ClassicRig rig;
        establish(rig);
        rig.emulator->refuseAddToDisplay(withError ? error : QString());
        rig.driver->mpAddToDisplay(true);
        // The user message comes before notOnDisplay, so waiting for the latter makes sure that
        // both are in the list.
        QTRY_VERIFY(rig.events.contains("notOnDisplay"));
        QCOMPARE(rig.take(),
                 (QStringList{QStringLiteral("userMessage(%1|cannotshare|0)").arg(text), "notOnDisplay"}));
    }

    void commandsAndMalformedMessages()
    {
        ClassicRig rig;
        establish(rig);
        // The reply to setPrefix carried the Action unchanged, its own attribute included.
        QVERIFY(rig.emulator->prefixReplyChecked());

        // Another Action gets no answer; getStatus gets the status.
        const int before = rig.emulator->coreMessages().size();
        rig.emulator->sendCoreMessage(QStringLiteral("<Kavro><Action command='reboot' now='true'/></Kavro>"));
        // Sent right behind the reboot command on the same connection. When its answer arrives the
        // reboot has been read too, so a total of one new message proves that the reboot got none.
        rig.emulator->sendGetStatus();
        QTRY_COMPARE(rig.emulator->coreMessages().size(), before + 1);
        const QDomElement status = resultOf(rig.emulator->coreMessages().last());
        QCOMPARE(status.attribute(QStringLiteral("serialNumber")), QStringLiteral("unknown"));
        QCOMPARE(status.attribute(QStringLiteral("userName")), QStringLiteral("alice"));

        // Nothing of these reaches a signal; the projector status behind them does.
        rig.take();
        // The cases range from cut-off XML and plain text to well-formed messages that lack the
        // Result, the Action, a known command or the status. The last one gives its status through
        // an entity declared in a DOCTYPE; were it expanded, the event projector(hostile) would
        // appear.
        for (const char *text :
             {"<Kavro><Notify><Action command='getStatus'/><Result onDisplay='true'", "no xml at all",
              "<Kavro/>", "<Kavro><Notify><Action command='getStatus'/></Notify></Kavro>",
              "<Kavro><Notify><Result executed='false'/></Notify></Kavro>",
              "<Kavro><Notify><Action command='unknown'/><Result status='x'/></Notify></Kavro>",
              "<Kavro><Notify><Action command='getProjectorStatus'/><Result/></Notify></Kavro>",
              "<!DOCTYPE Kavro [<!ENTITY s 'hostile'>]>"
              "<Kavro><Notify><Action command='getProjectorStatus'/><Result status='&s;'/></Notify></Kavro>"})
            rig.emulator->sendCoreMessage(QLatin1String(text));
        // An empty status must not bring an event either. The "on" behind it is the marker: once
        // projector(on) is there, everything sent earlier has been handled.
        rig.emulator->sendProjectorStatus(QString());
        rig.emulator->sendProjectorStatus(QStringLiteral("on"));
        QTRY_VERIFY(!rig.events.isEmpty());
        QTest::qWait(50);
        QCOMPARE(rig.take(), QStringList{"projector(on)"});
        // Still the one status reply from above: none of the malformed messages was answered.
        QCOMPARE(rig.emulator->coreMessages().size(), before + 1);
        QVERIFY(rig.driver->mpIsConnected());
    }

    // A prefix that would make every descriptor too long to send is refused; a later one is taken.
    void anOversizePrefixIsRefused()
    {
        ClassicRig rig(ClassicBaseUnitEmulator::CoreManual);
        rig.driver->mpConnect();
        QTRY_COMPARE(rig.emulator->coreMessages().size(), 2);
        rig.take();
        const QString longPrefix(5000, QLatin1Char('p'));
        rig.emulator->sendCoreMessage(
            QStringLiteral("<Kavro><Action command='setPrefix' prefix='%1'/></Kavro>").arg(longPrefix));
        // A refusal is answered as well, with executed='false', so the third message is that
        // reply.
        QTRY_COMPARE(rig.emulator->coreMessages().size(), 3);
        QCOMPARE(resultOf(rig.emulator->coreMessages().last()).attribute(QStringLiteral("executed")),
                 QStringLiteral("false"));
        QVERIFY(mvLog->contains(QStringLiteral("Refused the connection prefix of 5000 bytes")));

        rig.emulator->sendCoreMessage(
            QStringLiteral("<Kavro><Action command='setPrefix' prefix='%1'/></Kavro>")
                .arg(QString(65000, QLatin1Char('q'))));
        // Sent after both refused prefixes. The list compared below holds a single connectionID
        // event, which shows that neither of them was taken over.
        rig.emulator->sendSetPrefix();
        QTRY_VERIFY(rig.emulator->prefixReplyChecked());
        QCOMPARE(rig.take(), (QStringList{"connectionID(P)", "updateState"}));
        QVERIFY(mvLog->contains(QStringLiteral("Refused the connection prefix of 65000 bytes")));
    }

    // Over the Button a descriptor with ':' is taken for an address and not sent, so such a prefix would
    // leave every later connection without its descriptor: it is refused, and the old prefix stays.
    void aPrefixWithAColonIsRefused()
    {
        ClassicRig rig;
        establish(rig);
        const int before = rig.emulator->coreMessages().size();
        rig.emulator->sendCoreMessage(
            QStringLiteral("<Kavro><Action command='setPrefix' prefix='Q:1'/></Kavro>"));
        // The prefix P from the scripted opening is in force here; this reply must report the new
        // one as not executed.
        QTRY_COMPARE(rig.emulator->coreMessages().size(), before + 1);
        QCOMPARE(resultOf(rig.emulator->coreMessages().last()).attribute(QStringLiteral("executed")),
                 QStringLiteral("false"));
        QTRY_VERIFY(
            mvLog->contains(QStringLiteral("Refused the connection prefix <<Q:1>> from the base unit")));
        QVERIFY(!rig.take().contains(QStringLiteral("connectionID(Q:1)")));

        // A fresh core link shows which prefix is in use: its descriptor must still begin with P.
        rig.emulator->dropCoreConnection();
        QTRY_COMPARE_WITH_TIMEOUT(rig.emulator->coreDescriptors().size(), 2, 5000);
        QCOMPARE(rig.emulator->coreDescriptors().at(1), QStringLiteral("P/coreconnection"));
        // The sharing server's admin connection is opened again as well. Its first descriptor
        // dates from establish(), so a count of two means that the new one also carries the old
        // prefix.
        rig.emulator->closeAdminConnection();
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.emulator->descriptors().count(QStringLiteral("P/<AdminConnection/>")) == 2, 10000);
        QVERIFY(rig.driver->mpIsConnected());
    }

    // A message with line breaks could pass for several log lines. The log must show them as the
    // visible characters \r\n and cut the long tail. The text has 35 characters before the 3000 y,
    // so the line ends with "cut, 3035 characters in all": the size before escaping.
    void peerTextIsLoggedEscapedAndCut()
    {
        ClassicRig rig(ClassicBaseUnitEmulator::CoreManual);
        rig.driver->mpConnect();
        QTRY_COMPARE(rig.emulator->coreMessages().size(), 2);
        const QString text =
            QStringLiteral("<Kavro/>\r\n2026-01-01 [error] forged") + QString(3000, QLatin1Char('y'));
        rig.emulator->sendCoreMessage(text);
        const QString head =
            QStringLiteral("[ClassicProtocol::mpOnMessageReceived] Message received from base unit:");
        QTRY_VERIFY(mvLog->contains(head));
        // The wait above has found at least one such line, so the loop cannot pass without
        // checking anything.
        for (const QString &line : mvLog->messages()) {
            if (!line.startsWith(head))
                continue;
            QVERIFY(line.contains(QLatin1String("<Kavro/>\\r\\n2026-01-01 [error] forged")));
            QVERIFY(line.endsWith(QStringLiteral("(cut, %1 characters in all).").arg(text.size())));
            QCOMPARE(line.count(QLatin1Char('\n')), 1); // the line's own break
            QVERIFY(!line.contains(QLatin1Char('\r')));
        }
    }

    // The name holds both kinds of quotes, an ampersand and angle brackets. It is compared after
    // parsing, so the test demands that the name survives the trip, not one particular way of
    // escaping it.
    void userNameWithMarkupCharacters()
    {
        const QString name = QStringLiteral("O'Neil & <Sons> \"Ltd\"");
        ClassicRig rig(ClassicBaseUnitEmulator::CoreManual, name);
        rig.driver->mpConnect();
        QTRY_COMPARE(rig.emulator->coreMessages().size(), 2);
        QDomDocument handshake;
        QVERIFY(handshake.setContent(rig.emulator->coreMessages().at(0)));
        QCOMPARE(handshake.documentElement().firstChildElement().attribute(QStringLiteral("userName")), name);
        QCOMPARE(resultOf(rig.emulator->coreMessages().at(1)).attribute(QStringLiteral("userName")), name);
    }

    // A short loss of the core link is hidden from the driver's user: no disconnected event comes,
    // mpIsConnected() holds once the link is back, and the new descriptor carries the prefix
    // learned on the old link.
    void gracefulReconnectionKeepsThePrefix()
    {
        ClassicRig rig;
        establish(rig);
        rig.emulator->dropCoreConnection();
        QTRY_COMPARE_WITH_TIMEOUT(rig.emulator->coreDescriptors().size(), 2, 5000);
        QCOMPARE(rig.emulator->coreDescriptors().at(1), QStringLiteral("P/coreconnection"));
        QTRY_VERIFY(rig.events.contains("updateState"));
        QVERIFY(!rig.events.contains("disconnected"));
        QVERIFY(rig.driver->mpIsConnected());
    }

    // Nothing is kept for a later link. A request the old link carried is not repeated on the new one,
    // since the Base Unit may have handled it and only its answer was lost; one made before the new link
    // is up is dropped, with the error line while that link exists. The user presses again.
    void displayRequestsAreNotKeptForTheNewLink_data()
    {
        // The column "when" selects the moment of the request, "adds" is the number of add
        // commands the emulator may have received over both links, and "errorLine" says whether
        // the dropped message is logged. In the first row the one add is the original, sent before
        // the break.
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("adds");
        QTest::addColumn<bool>("errorLine");
        QTest::newRow("sent, unanswered when the link broke") << "sent" << 1 << false;
        QTest::newRow("made while no link exists") << "down" << 0 << false;
        QTest::newRow("made while the new link comes up") << "connecting" << 0 << true;
    }
    void displayRequestsAreNotKeptForTheNewLink()
    {
        QFETCH(QString, when);
        QFETCH(int, adds);
        QFETCH(bool, errorLine);
        const QString add = QStringLiteral("<Kavro><Action command='addToDisplay' meOnly='false'/></Kavro>");
        const QString remove = QStringLiteral("<Kavro><Action command='removeFromDisplay'/></Kavro>");
        // The rig takes ownership; the raw pointer stays valid as long as the rig lives and is
        // used to switch lateness. It starts with plain connections, so establish() runs as usual.
        auto *client = new LateConnectionClient(false);
        ClassicRig rig(ClassicBaseUnitEmulator::CoreScripted, QStringLiteral("alice"), nullptr, 0,
                       std::unique_ptr<TVKNetworkConnectionClient>(client));
        establish(rig);
        if (when == QLatin1String("sent")) {
            // In manual mode the emulator records the add but leaves it unanswered, which is the
            // state the link must break in.
            rig.emulator->setCoreMode(ClassicBaseUnitEmulator::CoreManual);
            rig.driver->mpAddToDisplay(false);
            QTRY_VERIFY(rig.emulator->coreMessages().contains(add));
        } else if (when == QLatin1String("down")) {
            // With the port closed, reconnection attempts fail, so there is no link when the add
            // is made.
            rig.emulator->stopListening();
        } else {
            // The new link says nothing until told, so the driver does not hear that it is up.
            rig.emulator->setCoreMode(ClassicBaseUnitEmulator::CoreManual);
            // An Alive message would count as first data and make LateConnection announce the link
            // too early.
            rig.emulator->setCoreAlives(false);
            client->mpSetLate(true);
        }
        // Taken before the drop, so that a higher index later on can only be the handshake of a
        // new link.
        const int handshakeBefore = lastHandshake(rig.emulator->coreMessages());
        mvLog->clear();
        rig.emulator->dropCoreConnection();
        // Until the driver has noticed the loss, an add could still be written to the old link.
        QTRY_VERIFY(mvLog->contains(cBroken));
        if (when == QLatin1String("down")) {
            rig.driver->mpAddToDisplay(false);
            QVERIFY(rig.emulator->resumeListening());
        } else if (when == QLatin1String("connecting")) {
            // The second descriptor shows that the new link has reached the emulator, although the
            // driver has not been told that it is up.
            QTRY_COMPARE_WITH_TIMEOUT(rig.emulator->coreDescriptors().size(), 2, 5000);
            client->mpSetLate(false);
            rig.driver->mpAddToDisplay(false);
            // The first data on the new link. It releases the held-back sgConnected, after the add
            // above has already been dropped.
            rig.emulator->sendGetStatus();
        }
        rig.emulator->setCoreMode(ClassicBaseUnitEmulator::CoreScripted);
        // A request made on the new link, after its handshake, follows whatever the link brought up.
        const auto handshake = [&] { return lastHandshake(rig.emulator->coreMessages()); };
        QTRY_VERIFY_WITH_TIMEOUT(handshake() > handshakeBefore, 8000);
        rig.driver->mpRemoveFromDisplay();
        QTRY_VERIFY(rig.emulator->coreMessages().contains(remove));
        // The remove has arrived, and an add that had been kept would have come before it, so this
        // count is final.
        QCOMPARE(rig.emulator->coreMessages().count(add), adds);
        const QString dropped =
            QStringLiteral("Following message is not sent to base unit because connection is "
                           "not yet fully established: <<%1>>.")
                .arg(add);
        if (errorLine)
            QTRY_VERIFY(mvLog->contains(dropped));
        else
            QVERIFY(!mvLog->contains(dropped));
        QVERIFY(rig.driver->mpIsConnected());
    }

    // Disconnecting while a reconnection is pending must cancel it. Unlike the loss itself, the
    // explicit call does bring a disconnected event.
    void disconnectStopsAScheduledReconnection()
    {
        ClassicRig rig;
        establish(rig);
        mvLog->clear();
        rig.emulator->dropCoreConnection();
        QTRY_VERIFY(mvLog->contains(cBroken));
        rig.driver->mpDisconnect();
        QVERIFY(rig.take().contains("disconnected"));
        // Leaves time for a reconnection that was not cancelled. The descriptor count must stay at
        // the one from establish().
        QTest::qWait(2000);
        QCOMPARE(rig.emulator->coreDescriptors().size(), 1);

        // After a full clean the descriptor has no prefix again.
        rig.driver->mpConnect();
        QTRY_COMPARE(rig.emulator->coreDescriptors().size(), 2);
        QCOMPARE(rig.emulator->coreDescriptors().at(1), QStringLiteral("coreconnection"));
        QTRY_VERIFY(rig.driver->mpIsConnected());
    }

    // With a port that refuses, every attempt fails. The first connect counts as one of the six,
    // and the driver reports giving up once.
    void givesUpAfterSixFailedAttempts()
    {
        RefusingPort refusing;
        QVERIFY(refusing.port());
        ClassicRig rig(ClassicBaseUnitEmulator::CoreScripted, QStringLiteral("alice"), nullptr,
                       refusing.port());
        rig.driver->mpConnect();
        QTRY_VERIFY_WITH_TIMEOUT(rig.events.contains("givingUp"), 15000);
        QCOMPARE(attempts(), 6);
        // Leaves room for a seventh attempt, which must not come.
        QTest::qWait(1500);
        QCOMPARE(attempts(), 6);
        QCOMPARE(rig.events.count("givingUp"), 1);
        QVERIFY(!rig.driver->mpIsConnected());
    }

    // Two outages in a row. The first ends after at least four attempts; if that count carried
    // over, the second would be given up after about two more. Six attempts in the second outage
    // show that the successful link set it back to zero.
    void aSuccessfulAttemptResetsTheCount()
    {
        ClassicRig rig;
        establish(rig);
        rig.emulator->stopListening();
        mvLog->clear();
        rig.emulator->dropCoreConnection();
        QTRY_COMPARE_WITH_TIMEOUT(attempts(), 4, 8000);
        QVERIFY(rig.emulator->resumeListening());
        QTRY_COMPARE_WITH_TIMEOUT(rig.emulator->coreDescriptors().size(), 2, 5000);
        QTRY_VERIFY(rig.events.contains("updateState"));

        rig.emulator->stopListening();
        // attempts() counts log lines, so clearing the log restricts it to the second outage.
        mvLog->clear();
        rig.emulator->dropCoreConnection();
        QTRY_VERIFY_WITH_TIMEOUT(rig.events.contains("givingUp"), 15000);
        QCOMPARE(attempts(), 6);
    }

    // Slow: about 20 s of real silence.
    void eightSecondsOfSilenceMeanLost()
    {
        ClassicRig rig;
        establish(rig);
        // From here on the projector status is the only regular traffic, which shows that other
        // messages keep the link alive too.
        rig.emulator->setCoreAlives(false);
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer sinceLastMessage;
        // Messages go out at about 0, 2, 4, 6 and 8 seconds. The loop thus lasts longer than the
        // eight seconds allowed, yet no single gap does, so the link must survive it.
        while (clock.elapsed() < 10000) {
            rig.emulator->sendProjectorStatus(QStringLiteral("on"));
            sinceLastMessage.start();
            QTest::qWait(2000);
        }
        QVERIFY(!mvLog->contains(QStringLiteral("No 'Alive' message received")));
        QCOMPARE(rig.emulator->coreDescriptors().size(), 1);

        // The last message is about two seconds old by now, so the timeout is due some six seconds
        // from here.
        QTRY_VERIFY_WITH_TIMEOUT(mvLog->contains(QStringLiteral("No 'Alive' message received")), 12000);
        // Measured from the last message, not from the end of the loop; a link given up earlier
        // than that fails with the milliseconds printed.
        QVERIFY2(sinceLastMessage.elapsed() >= 8000, qPrintable(QString::number(sinceLastMessage.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(rig.emulator->coreDescriptors().size(), 2, 5000);
        QCOMPARE(rig.emulator->coreDescriptors().at(1), QStringLiteral("P/coreconnection"));
    }

private:
    // Connected, with the sharing server's session up, so that no session event comes later.
    static void establish(ClassicRig &rig)
    {
        rig.driver->mpConnect();
        // When one of these checks fails it returns from this helper alone: the failure is
        // recorded, but the calling slot runs on.
        QTRY_VERIFY_WITH_TIMEOUT(rig.driver->mpIsConnected(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.sessions(), 1, 10000);
        QTest::qWait(100);
        // Discards the events of the opening, so that a test starts with an empty list.
        rig.take();
    }
    // The index of the last handshake among the messages, or -1.
    static int lastHandshake(const QStringList &messages)
    {
        // Searches from the end, so after a reconnection the newest handshake wins: with
        // handshakes at 0 and 4 the result is 4. An empty list never enters the loop.
        for (int i = messages.size() - 1; i >= 0; --i)
            if (messages.at(i).contains(QLatin1String("command='handshake'")))
                return i;
        return -1;
    }
    // Adds one for each line that begins with cAttempt, so the number covers the attempts since
    // the log was attached or last cleared.
    int attempts() const
    {
        int n = 0;
        for (const QString &line : mvLog->messages())
            n += line.startsWith(cAttempt);
        return n;
    }

    // Set between init() and cleanup() and null otherwise; attempts() uses it without a check, so
    // it may be called from within a slot only.
    CapturingLogSink *mvLog = nullptr;
};

// The reconnection and silence timers run on the event loop of the QCoreApplication created here,
// which needs no display.
QTEST_GUILESS_MAIN(ClassicProtocolTest)
#include "tst_ClassicProtocol.moc"
