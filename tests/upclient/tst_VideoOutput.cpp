#include "CapturingLogSink.h"
#include "MediaFixture.h"
#include "UPTCPCommunication.h"
#include "UPVideoOutputElement.h"

#include <QSignalSpy>
#include <QTest>

namespace {

struct Output
{
    MediaEnd media{rawKey('\x11', 32), rawKey('\x22', 16)};
    MediaMapping client;
    std::unique_ptr<UPVideoOutputElement> element;
    std::vector<UPScreenGrabberData *> frames;

    Output()
    {
        media.listen();
        client.port = media.port();
        element = std::make_unique<UPVideoOutputElement>(&client, QStringLiteral("10.0.0.9"),
                                                         QStringLiteral("S1/1/1/video"));
        element->mpSetEnabled(true);
    }
    ~Output()
    {
        element.reset();
        for (UPScreenGrabberData *frame : frames)
            frame->mpUnlock(QString());
    }
    void keys(char e = '\x11', char a = '\x22') { element->mpSetKeys(base64Key(e, 32), base64Key(a, 16)); }
    bool connectedWithin(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (element->mpGetCommunication()->isConnected())
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    UPScreenGrabberData *push(bool key, int size = 64)
    {
        frames.push_back(codedFrame(int(frames.size()) + 1, key, size));
        element->mpPushData(frames.back());
        return frames.back();
    }
    int outstanding() { return element->mpGetCommunication()->outstandingFrames(); }
};

} // namespace

class TestVideoOutput : public QObject
{
    Q_OBJECT
private slots:
    void init() { mvSink = CapturingLogSink::attach(0); }
    void cleanup() { mvSink->detach(); }

    // Frames are held until acknowledged; each acknowledgement frees the oldest one.
    void framesWaitForAcknowledgements()
    {
        Output o;
        o.media.setAcknowledge(false);
        o.keys();
        QVERIFY(o.connectedWithin(5000));
        QCOMPARE(o.media.connections().value(0).descriptor, QStringLiteral("S1/1/1/video"));
        o.push(false); // nothing before a key frame
        UPScreenGrabberData *first = o.push(true);
        o.push(false);
        o.push(true, 0); // nothing coded
        QTRY_COMPARE(o.media.videoCount(), 2);
        QCOMPARE(o.outstanding(), 2);
        QVERIFY(first->mpIsInUse());
        QVERIFY(o.media.acknowledgeOne());
        QTRY_COMPARE(o.outstanding(), 1);
        // The acknowledged frame is given back just after the count drops, outside the count's lock.
        QTRY_VERIFY(!first->mpIsInUse());
        QVERIFY(o.media.acknowledgeOne());
        QTRY_COMPARE(o.outstanding(), 0);
        QCOMPARE(o.media.connections()[0].videos[0].frameNumber, 2u);
        QCOMPARE(o.media.connections()[0].videos[1].frameNumber, 3u);
        QVERIFY(o.media.faults().isEmpty());
    }

    void aSecondAcknowledgementIsLogged()
    {
        Output o;
        o.keys();
        QVERIFY(o.connectedWithin(5000));
        o.push(true);
        QTRY_COMPARE(o.media.videoCount(), 1);
        QTRY_COMPARE(o.outstanding(), 0);
        QVERIFY(o.media.sendAck(1));
        QTRY_VERIFY(mvSink->contains(QStringLiteral(
            "[UPTCPVideoCommunication::videoAckEvent] Received ack but there are no outstanding frames.")));
    }

    // A lost connection is retried a second later, and sending starts again with a key frame.
    void dropReconnectsWithKeyFrameFirst()
    {
        Output o;
        o.keys();
        QVERIFY(o.connectedWithin(5000));
        o.push(true);
        QTRY_COMPARE(o.media.videoCount(), 1);
        QElapsedTimer clock;
        clock.start();
        o.media.drop();
        QTRY_VERIFY(!o.element->mpGetCommunication()->isConnected());
        QTRY_COMPARE_WITH_TIMEOUT(o.media.connections().size(), 2, 20000);
        QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(o.connectedWithin(5000));
        o.push(false);
        o.push(true);
        QTRY_COMPARE(o.media.connections()[1].videos.size(), size_t(1));
        QCOMPARE(o.media.connections()[1].videos[0].frameType, uint16_t(1));
        QVERIFY(o.media.connections()[1].nonce != o.media.connections()[0].nonce);
    }

    // The same keys again change nothing; other keys, or another descriptor, reconnect at once. The
    // pipeline outlives a full reconnect of the session, which brings new media keys and a new session
    // ID: kept to the first keys, the output would stream under keys the Base Unit no longer holds.
    void keysAndDescriptorDecideTheConnection()
    {
        Output o;
        o.keys();
        o.keys();
        QVERIFY(o.connectedWithin(5000));
        QTest::qWait(300);
        QCOMPARE(o.media.connections().size(), 1);
        QCOMPARE(o.client.connections, 1);

        o.media.setKeys(rawKey('\x33', 32), rawKey('\x44', 16));
        o.keys('\x33', '\x44');
        QTRY_COMPARE(o.media.connections().size(), 2);
        QVERIFY(o.connectedWithin(5000));
        o.push(true);
        QTRY_COMPARE(o.media.connections()[1].videos.size(), size_t(1));

        o.element->mpSetDescriptor(QStringLiteral("S2/1/1/video"));
        QTRY_COMPARE(o.media.connections().size(), 3);
        QCOMPARE(o.media.connections()[2].descriptor, QStringLiteral("S2/1/1/video"));
        QVERIFY(o.media.faults().isEmpty());
    }

    // The pipeline pauses and resumes (a pushed parameter, a changed desktop) while the media
    // connection goes on: the Base Unit still owes an acknowledgement for each frame it was sent. A
    // frame given back early leaves that acknowledgement to free a later frame, and from then on
    // the pool of ten no longer bounds the frames the Base Unit holds unacknowledged.
    void sentFramesOutlivePausesOfTheConnection()
    {
        Output o;
        o.media.setAcknowledge(false);
        o.keys();
        QVERIFY(o.connectedWithin(5000));
        UPScreenGrabberData *first = o.push(true);
        QTRY_COMPARE(o.media.unacknowledged(), 1);
        QTRY_COMPARE(o.outstanding(), 1);
        o.element->mpSetEnabled(false);
        o.element->mpSetEnabled(true);
        QCOMPARE(o.outstanding(), 1);
        QVERIFY(first->mpIsInUse());
        UPScreenGrabberData *second = o.push(true);
        QTRY_COMPARE(o.media.unacknowledged(), 2);
        QTRY_COMPARE(o.outstanding(), 2);

        // The acknowledgement of the first frame frees the first, not the second.
        QVERIFY(o.media.acknowledgeOne());
        QTRY_COMPARE(o.outstanding(), 1);
        QTRY_VERIFY(!first->mpIsInUse());
        QVERIFY(second->mpIsInUse());
        QCOMPARE(o.outstanding(), o.media.unacknowledged());
        QVERIFY(!mvSink->contains(QStringLiteral("no outstanding frames")));
    }

    // The Base Unit forgets what a lost connection brought it: every frame it held comes back at once.
    void aLostConnectionReleasesTheSentFrames()
    {
        Output o;
        o.media.setAcknowledge(false);
        o.keys();
        QVERIFY(o.connectedWithin(5000));
        UPScreenGrabberData *first = o.push(true);
        UPScreenGrabberData *second = o.push(false);
        QTRY_COMPARE(o.outstanding(), 2);
        o.element->mpSetEnabled(false);
        QCOMPARE(o.outstanding(), 2);
        o.media.drop();
        QTRY_COMPARE(o.outstanding(), 0);
        QVERIFY(!first->mpIsInUse());
        QVERIFY(!second->mpIsInUse());
    }

private:
    CapturingLogSink *mvSink = nullptr;
};

QTEST_GUILESS_MAIN(TestVideoOutput)
#include "tst_VideoOutput.moc"
