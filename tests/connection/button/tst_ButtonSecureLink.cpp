/*
 * Runs the client's SecureControlLink against an emulated Button in one process, with no USB layer
 * between them. Whatever the link writes lands in a list, and the tests carry those frames to the
 * Button and feed its answers back through mpTakeReceived, so they choose how bytes are split,
 * joined, replayed or damaged. Most tests first complete a handshake with identities read from the
 * PKI directory; one installs a session key directly instead. The log sink is shared by the tests
 * and emptied before each, because several outcomes are checked by their log message.
 */
#include "ButtonSecureEndpoint.h"
#include "ButtonSecureFace.h"
#include "CapturingLogSink.h"
#include "CipherLibrary.h"
#include "CryptoTestSupport.h"
#include "SecureChannelTestAccess.h"
#include "SecureControlLink.h"

#include <QTest>

#include <thread>

using buttonemu::ButtonSecureFace;

namespace {

// Both conversions go by length, not by a terminating zero, so binary frames with zero bytes pass
// through whole.
std::string stringOf(const QByteArray &b)
{
    return b.toStdString();
}

QByteArray bytesOf(const std::string &s)
{
    return QByteArray::fromStdString(s);
}

// A control link whose raw side is recorded frame by frame, with the emulated Button beside it.
struct Fixture
{
    // One element for each raw write, so its size is the number of frames sent. It has no lock of
    // its own: with several writing threads it relies on the link calling the writer one call at a
    // time.
    QList<QByteArray> written;
    QByteArray delivered;
    int authenticated = 0;
    int failed = 0;
    ButtonSecureFace button;
    // Declared last, so it is built after and destroyed before the members its callbacks reach
    // through this.
    SecureControlLink link;

    explicit Fixture(const QString &clientIdentity = "client")
        : link(pkiPath("root.pem"), pkiPath(clientIdentity),
               {[this](const char *data, qint64 length) {
                    // Copies the bytes, as the link's buffer need not outlive the call; returning
                    // the full length reports a complete write.
                    written << QByteArray(data, int(length));
                    return length;
                },
                [this](const QByteArray &plain) { delivered += plain; }, [this] { ++authenticated; },
                [this] { ++failed; }})
    {
    }

    bool loadButton(const QString &identity)
    {
        return button.loadIdentity(stringOf(readAll(pkiPath(identity + "/certificate"))),
                                   stringOf(readAll(pkiPath(identity + "/privateKey"))),
                                   stringOf(readAll(pkiPath("root.pem"))));
    }

    // The request goes out, the Button answers: the Button's verdict.
    ButtonSecureFace::Check handshake()
    {
        // Leftover frames would spoil the count below, which demands that starting authentication
        // writes exactly one frame.
        written.clear();
        if (!link.mpAuthStart() || written.size() != 1)
            return ButtonSecureFace::Check::Malformed;
        std::string response;
        // Taking the request out leaves the list empty, so whatever is in it afterwards was
        // written in reply to the Button's response.
        const ButtonSecureFace::Check check = button.answerRequest(stringOf(written.takeFirst()), response);
        link.mpTakeReceived(bytesOf(response));
        return check;
    }

    bool establish()
    {
        // The identity must be loaded before the Button can answer. Because authenticated has to
        // be exactly 1, this works once per fixture; a second session is made with handshake()
        // alone.
        return loadButton("button") && handshake() == ButtonSecureFace::Check::Accepted &&
               authenticated == 1 && link.mpIsEstablished();
    }

    qint64 write(const QByteArray &plain) { return link.mpWriteControl(plain.constData(), plain.size()); }
};

} // namespace

class TestButtonSecureLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(InitOpenSSL());
        QVERIFY2(QFile::exists(pkiPath("root.pem")), "run the cryptutils.make_pki fixture first");
        // Must precede every test, since init() uses the pointer without a check; Qt Test runs
        // initTestCase once, before the first init().
        mvSink = CapturingLogSink::attach(0);
    }
    void init() { mvSink->clear(); }
    void cleanupTestCase() { mvSink->detach(); }

    void controlBytesTravelOnlyInFrames()
    {
        Fixture f;
        QVERIFY(f.establish());
        QVERIFY(f.written.isEmpty());

        // At 4076 payload bytes a frame, 10000 bytes split into 4076 + 4076 + 1848, hence three
        // frames.
        QByteArray plain(10000, '\0');
        // The pattern repeats every 256 bytes and 4076 is no multiple of that, so swapped frames
        // would not compare equal.
        for (int i = 0; i < plain.size(); ++i)
            plain[i] = char(i * 13 + 1);
        QCOMPARE(f.write(plain), qint64(10000));
        QCOMPARE(f.written.size(), 3);
        QByteArray seen;
        for (const QByteArray &frame : f.written) {
            QVERIFY(frame.size() <= 4096);
            // The second byte tells the kind of frame: 01 for the authentication request, 04 for
            // encrypted data, 05 for an error.
            QCOMPARE(frame.left(2), QByteArray::fromHex("f004"));
            std::string piece;
            QVERIFY(f.button.decrypt(stringOf(frame), piece));
            seen += bytesOf(piece);
        }
        QCOMPARE(seen, plain);

        // Frames from the Button, split across reads and run together.
        const QByteArray first = bytesOf(f.button.encrypt("answer one;"));
        const QByteArray second = bytesOf(f.button.encrypt("answer two"));
        const QByteArray stream = first + second;
        // Three bytes are less than a frame and must be kept. The next read completes the first
        // frame and brings three bytes of the second, which is why one answer is delivered and
        // three bytes stay buffered.
        f.link.mpTakeReceived(stream.left(3));
        f.link.mpTakeReceived(stream.mid(3, first.size()));
        QCOMPARE(f.delivered, QByteArray("answer one;"));
        QCOMPARE(f.link.mpBufferedBytes(), 3);
        f.link.mpTakeReceived(stream.mid(3 + first.size()));
        QCOMPARE(f.delivered, QByteArray("answer one;answer two"));
        QCOMPARE(f.link.mpBufferedBytes(), 0);
    }

    // With a fixed session key and counters about to wrap, a payload cut into several frames leaves as
    // exactly the frames the reference computes, and those frames come back as the payload.
    void severalFramesMatchTheReference()
    {
        QByteArray key(32, '\0');
        for (int i = 0; i < key.size(); ++i)
            key[i] = char(0x31 * i + 5);
        QByteArray plain(2 * 4076 + 500, '\0');
        for (int i = 0; i < plain.size(); ++i)
            plain[i] = char(i * 29 + 7);
        // The three frames use counters FFFFFFFE, FFFFFFFF and 0, so both ends must finish at 1.
        const uint32_t counter = 0xFFFFFFFEu;
        const int piece = SecureControlLink::kFrameBufferSize - secureCommunicationCtrl::kFrameOverhead;
        const QList<QByteArray> expected = katReferenceFrames(key, counter, piece, plain);
        QCOMPARE(expected.size(), 3);

        Fixture sender;
        // Replaces the handshake, so no Button is needed. The last two arguments are the send and
        // receive counters, which is why the receiver below gets them the other way round.
        secureCommunicationCtrlTestAccess::installSession(sender.link.mpChannel(), key, counter, 0);
        QCOMPARE(sender.write(plain), qint64(plain.size()));
        QCOMPARE(sender.written.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(sender.written[i] == expected[i], qPrintable(QString("frame %1").arg(i)));
        QCOMPARE(sender.link.mpChannel().GetSendCounter(), uint32_t(1));

        Fixture receiver;
        secureCommunicationCtrlTestAccess::installSession(receiver.link.mpChannel(), key, 0, counter);
        for (const QByteArray &frame : expected)
            receiver.link.mpTakeReceived(frame);
        // A frame that failed to decrypt would have been answered with an error frame.
        QVERIFY(receiver.written.isEmpty());
        QCOMPARE(receiver.delivered, plain);
        QCOMPARE(receiver.link.mpChannel().GetReceiveCounter(), uint32_t(1));
    }

    // Writers on other threads while frames arrive: every frame still leaves in counter order.
    void framesLeaveInOrderFromManyThreads()
    {
        Fixture f;
        QVERIFY(f.establish());
        auto writer = [&f](char tag) {
            // The longest write is 1 + 99 * 37 = 3664 bytes, which fits one frame, so two writers
            // of 100 writes make 200 frames.
            for (int i = 0; i < 100; ++i)
                f.write(QByteArray(1 + i * 37, tag));
        };
        std::thread a(writer, 'a'), b(writer, 'b');
        for (int i = 0; i < 50; ++i)
            f.link.mpTakeReceived(bytesOf(f.button.encrypt("tick")));
        // The list may be read only after both writers end. No check may stand before the joins
        // either: a failing one returns early, and destroying a joinable std::thread terminates
        // the program.
        a.join();
        b.join();
        QCOMPARE(f.delivered, QByteArray("tick").repeated(50));
        QCOMPARE(f.written.size(), 200);
        for (const QByteArray &frame : f.written) {
            std::string plain;
            // The Button decrypts in the order recorded, so a frame that left out of counter order
            // would fail here.
            QVERIFY(f.button.decrypt(stringOf(frame), plain));
        }
    }

    // Outside a session control messages are refused, never sent in clear.
    void writesOutsideASessionSendNothing_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("before authentication") << "before";
        QTest::newRow("while the request is out") << "requested";
        QTest::newRow("after the peer's shutdown") << "shutdown";
        QTest::newRow("after a replayed shutdown") << "replayed";
        QTest::newRow("after our own shutdown") << "own shutdown";
    }
    void writesOutsideASessionSendNothing()
    {
        QFETCH(QString, when);
        Fixture f;
        QVERIFY(f.loadButton("button"));
        if (when == "requested") {
            QVERIFY(f.link.mpAuthStart());
        } else if (when != "before") {
            QVERIFY(f.establish());
            // Made in the first session and kept, so that the replayed row can feed the same bytes
            // to the second one.
            const std::string shutdown = f.button.shutdownFrame();
            if (when == "own shutdown") {
                QVERIFY(f.link.mpAuthShutdown());
            } else {
                f.link.mpTakeReceived(bytesOf(shutdown));
                QVERIFY(mvSink->contains("USB Peer Shutdown!"));
            }
            if (when == "replayed") {
                QVERIFY(f.handshake() == ButtonSecureFace::Check::Accepted);
                QVERIFY(f.link.mpIsEstablished());
                f.link.mpTakeReceived(bytesOf(shutdown));
            }
        }
        QVERIFY(!f.link.mpIsEstablished());
        // Drops the request or shutdown frame the setup may have written, so that only the refused
        // calls count.
        f.written.clear();
        QCOMPARE(f.write("\x0c\x00\x00\x00\x00"), qint64(0));
        QVERIFY(f.written.isEmpty());
        QVERIFY(!f.link.mpAuthShutdown());
        QVERIFY(f.written.isEmpty());
    }

    void foreignButtonsGetOnlyTheErrorFrame_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::newRow("self-signed") << "selfsigned";
        QTest::newRow("another root") << "foreign";
    }
    void foreignButtonsGetOnlyTheErrorFrame()
    {
        QFETCH(QString, identity);
        Fixture f;
        QVERIFY(f.loadButton(identity));
        QVERIFY(f.link.mpAuthStart());
        QCOMPARE(f.written.size(), 1);
        QCOMPARE(f.written[0].left(2), QByteArray::fromHex("f001"));
        std::string response;
        // The Button's own verdict is ignored: this test is about the link rejecting the Button's
        // certificate.
        f.button.answerRequest(stringOf(f.written[0]), response);
        f.link.mpTakeReceived(bytesOf(response));
        QCOMPARE(f.failed, 1);
        QCOMPARE(f.authenticated, 0);
        QVERIFY(mvSink->contains("failurereason=11"));
        QCOMPARE(f.written.size(), 2);
        QCOMPARE(f.written[1], bytesOf(ButtonSecureFace::errorFrame("Authentication Failed!")));
        QCOMPARE(f.write("request"), qint64(0));
        QCOMPARE(f.written.size(), 2);
    }

    // Through the emulated Button's channel end, as the whole link carries them.
    void theButtonSeesOnlyFrames_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QList<int>>("frames");
        // One request, then one frame for the 13-byte message and two for the 5000 bytes (4076 +
        // 924). The foreign Button gets the request and the error frame, as both writes are
        // refused.
        QTest::newRow("trusted Button") << "button" << QList<int>{1, 4, 4, 4};
        QTest::newRow("foreign Button") << "foreign" << QList<int>{1, 5};
    }
    void theButtonSeesOnlyFrames()
    {
        QFETCH(QString, identity);
        QFETCH(QList<int>, frames);
        Fixture f;
        QVERIFY(f.loadButton(identity));
        buttonemu::ButtonSecureEndpoint button(f.button);
        std::string plain, reply;
        auto pump = [&] {
            for (const QByteArray &bytes : f.written)
                button.takeFromClient(stringOf(bytes), plain, reply);
            // Cleared before the reply goes in, because taking the reply can itself write: the
            // error frame for a foreign Button is written there and waits for the next pump.
            f.written.clear();
            f.link.mpTakeReceived(bytesOf(reply));
            reply.clear();
        };
        QVERIFY(f.link.mpAuthStart());
        pump();
        f.write(QByteArray::fromHex("0c0000000600010004") + "ssid");
        f.write(QByteArray(5000, 'x'));
        pump();
        QCOMPARE(QList<int>(button.framesSeen().begin(), button.framesSeen().end()), frames);
        QVERIFY(button.clearBytesSeen().empty());
        if (frames.last() == 5) {
            QCOMPARE(button.errorTextsSeen().front(), std::string("Authentication Failed!"));
            QVERIFY(plain.empty());
        } else {
            QCOMPARE(plain.size(), size_t(13 + 5000));
            f.link.mpTakeReceived(bytesOf(button.wrapForClient(plain)));
            QCOMPARE(f.delivered, bytesOf(plain));
        }
    }

    void unusableInputIsDropped_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QByteArray>("answer");
        // Its length field, hex 14, is 20 and counts the whole frame: 4 header bytes and 16 of
        // payload.
        const QByteArray garbageFrame = QByteArray::fromHex("f0040014") + QByteArray(16, '\x5a');
        QTest::newRow("more than 8192 bytes")
            << garbageFrame.repeated(411).left(8193) << "Encrypted message buffer exceeds limit, FLUSHING!"
            << QByteArray();
        // In this row and the next a complete garbage frame follows the bad start. The empty
        // answer shows that it is dropped too, since decrypting it would have brought an error
        // frame.
        QTest::newRow("not a frame") << QByteArray::fromHex("f1") + garbageFrame
                                     << "Could not handle this message!" << QByteArray();
        QTest::newRow("length below the minimum") << QByteArray::fromHex("f0040000") + garbageFrame
                                                  << "Could not handle this message!" << QByteArray();
        QTest::newRow("payload that does not decrypt")
            << garbageFrame << "not decrypting message"
            << bytesOf(ButtonSecureFace::errorFrame("Could not verify or decrypt message!"));
        QTest::newRow("peer's error") << bytesOf(ButtonSecureFace::errorFrame("Button says no"))
                                      << "peer reported error: Button says no" << QByteArray();
    }
    void unusableInputIsDropped()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, logged);
        QFETCH(QByteArray, answer);
        Fixture f;
        QVERIFY(f.establish());
        f.link.mpTakeReceived(input);
        QCOMPARE(f.link.mpBufferedBytes(), 0);
        QVERIFY(f.delivered.isEmpty());
        QVERIFY2(mvSink->contains(logged), qPrintable(mvSink->messages().join('\n')));
        QCOMPARE(f.written.isEmpty() ? QByteArray() : f.written.first(), answer);
        // The session goes on.
        const std::string next = f.button.encrypt("still here");
        f.link.mpTakeReceived(bytesOf(next));
        QCOMPARE(f.delivered, QByteArray("still here"));
    }

    void unexpectedRequestIsSkipped()
    {
        Fixture f;
        QVERIFY(f.establish());
        const QByteArray request =
            QByteArray::fromHex("f0010008000000000141") + bytesOf(f.button.encrypt("ok"));
        f.link.mpTakeReceived(request);
        QVERIFY(mvSink->contains("Unexpected Authentication Request!"));
        QVERIFY(f.delivered.isEmpty());
        // The data frame behind the request stays buffered, and even an empty read makes the link
        // go on with it.
        f.link.mpTakeReceived(QByteArray());
        QCOMPARE(f.delivered, QByteArray("ok"));
    }

private:
    CapturingLogSink *mvSink = nullptr;
};

QTEST_GUILESS_MAIN(TestButtonSecureLink)
#include "tst_ButtonSecureLink.moc"
