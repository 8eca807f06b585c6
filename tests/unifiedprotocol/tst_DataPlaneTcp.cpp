#include "DataPlaneFixture.h"
#include "SocketChannel.h"
#include "TVKAbstractConnectionChannel.h"
#include "TVKNetworkConnection.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <climits>

using namespace dataplanetest;

// Announces the end of a run that is driven by the stream's events.
class RunEnd : public QObject
{
    Q_OBJECT
signals:
    void finished();
};

// The client stream on a network connection through the plain channel adapter, the reference peer
// on the socket a loopback server accepted.
struct TcpFixture
{
    FakePlatform platform;
    Recorder listener;
    DataPacketStreamClientSide stream{&platform, nullptr};
    QTcpServer server;
    std::unique_ptr<SocketChannel> peerEnd;
    std::unique_ptr<DataPlanePeer> peer;

    // Connects and has the peer send its nonce; false when the connection does not come up.
    bool connect()
    {
        stream.setEventListener(&listener);
        stream.setKeys(base64(encryptionKey()), base64(authenticationKey()));
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        QSignalSpy accepted(&server, &QTcpServer::newConnection);
        stream.setChannel(new TVKAbstractConnectionChannel(
            new TVKNetworkConnection(QStringLiteral("127.0.0.1"), server.serverPort(), QString()), true));
        if (!server.hasPendingConnections() && !accepted.wait(5000))
            return false;
        peerEnd = std::make_unique<SocketChannel>(server.nextPendingConnection());
        peer = std::make_unique<DataPlanePeer>(peerEnd.get(), encryptionKey(), authenticationKey());
        peer->setAcknowledgeVideo(true);
        return peer->sendNonce(1, 2, 3, 4);
    }
};

class TestDataPlaneTcp : public QObject
{
    Q_OBJECT
private slots:
    void thousandVideoFramesAreAcknowledged()
    {
        TcpFixture f;
        QVERIFY(f.connect());
        QTRY_COMPARE(f.listener.events, QStringList{"connected"});

        // One message in flight at a time: the next goes out once the peer has verified and
        // acknowledged the last one, so that each acknowledgement shows which frame it answers.
        const std::string frame = patternedFrame();
        const int count = 1000;
        int sent = 0;
        int acks = 0;
        std::string fault;
        RunEnd runEnd;
        auto sendNext = [&] {
            VideoMessageHeader header;
            header.frameNumber = uint32_t(sent);
            header.payloadLength = rampedFrameSize(sent, count);
            if (!f.stream.sendVideoMessage(header, reinterpret_cast<const unsigned char *>(frame.data()),
                                           header.payloadLength)) {
                fault = "send " + std::to_string(sent) + " failed";
                emit runEnd.finished();
                return;
            }
            ++sent;
        };
        f.listener.onVideoAck = [&](const VideoAckMessage &ack) {
            const uint32_t size = rampedFrameSize(acks, count);
            const auto &frames = f.peer->frames();
            if (!f.peer->failure().empty())
                fault = f.peer->failure();
            else if (ack.values[4] != uint32_t(acks))
                fault = "ack " + std::to_string(ack.values[4]) + " for frame " + std::to_string(acks);
            else if (frames.size() != 1 || frames[0].type != 50 || frames[0].payload.size() != size + 20 ||
                     frames[0].payload.compare(20, size, frame, 0, size) != 0)
                fault = "peer decoded something else than frame " + std::to_string(acks);
            f.peer->clearFrames();
            if (!fault.empty() || ++acks == count)
                emit runEnd.finished();
            else
                // Outside the stream's read pass, as a sender of its own would.
                QMetaObject::invokeMethod(&runEnd, sendNext, Qt::QueuedConnection);
        };
        QSignalSpy finished(&runEnd, &RunEnd::finished);
        sendNext();
        // A stall fails the run, a slow machine (or a sanitizer) does not: each wait must bring an
        // acknowledgement.
        while (finished.count() == 0) {
            const int before = acks;
            if (!finished.wait(30000) && acks == before)
                QFAIL(qPrintable(QStringLiteral("no acknowledgement for 30 s after %1").arg(acks)));
        }
        QCOMPARE(fault, std::string());
        QCOMPARE(acks, count);
        QCOMPARE(int(f.listener.events.filter("ack:").size()), count);
        QCOMPARE(f.listener.events.last(), QStringLiteral("ack:%1").arg(count - 1));

        f.listener.onVideoAck = nullptr;
        f.listener.events.clear();
        f.peer->corruptNextFrame(40);
        QVERIFY(f.peer->send(50, videoPayload(1, std::string(100, 'x'))));
        // The stream gives up at once, and the connection it closes reaches both ends.
        QTRY_COMPARE(f.listener.events,
                     (QStringList{"disconnected:shutdown", "disconnected:socket disconnected"}));
        QVERIFY(f.platform.logContains("VMAC failure. MT=50"));
        QTRY_VERIFY(f.peer->disconnected());
    }
};

QTEST_GUILESS_MAIN(TestDataPlaneTcp)
#include "tst_DataPlaneTcp.moc"
