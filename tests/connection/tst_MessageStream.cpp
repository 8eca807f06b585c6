/*
 * Feeds bytes by hand to a TVKMessageStream over an in-memory pipe and checks which messages and
 * errors come out, and which bytes it writes. A message is a two-byte length, high byte first,
 * followed by that many bytes of UTF-8. Most tests build a Fixture, feed its pipe and compare
 * received() with the expected texts. The first pass can run inside feed() itself, while later
 * passes need the event loop; that decides whether a test compares at once or waits.
 */
#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "PipeConnection.h"
#include "TVKMessageStream.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Frames one text: 300 bytes get the prefix 01 2c. The length must not exceed 65535, because
// higher bits would be cut off.
QByteArray message(const QByteArray &utf8)
{
    return QByteArray(1, char(utf8.size() >> 8)) + QByteArray(1, char(utf8.size() & 0xff)) + utf8;
}

QStringList received(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

// A listening stream over an in-memory pipe; the stream is the pipe's child.
struct Fixture
{
    // Members are built in declaration order, so the pipe exists before the stream that takes its
    // address, and it is destroyed last, taking the stream with it. Listening starts in the body,
    // once both spies are attached.
    explicit Fixture(bool stopAfterOne = false)
        : stream(new TVKMessageStream(&pipe)), messages(stream, &TVKMessageStream::sgMessageReceived),
          errors(stream, &TVKMessageStream::sgErrorEncountered)
    {
        stream->mpStartListening(stopAfterOne);
    }
    PipeConnection pipe;
    TVKMessageStream *stream;
    QSignalSpy messages;
    QSignalSpy errors;
};

} // namespace

class TestMessageStream : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr); }

    void deliversWholeMessages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one") << QByteArray::fromHex("0005") + "hello" << 0 << QStringList{"hello"};
        QTest::newRow("byte by byte") << message("split text") << 1 << QStringList{"split text"};
        // Four characters but six bytes: the length counts bytes of UTF-8, not characters.
        QTest::newRow("umlaut") << message("gr\xc3\xbc\xc3\x9f") << 0
                                << QStringList{QStringLiteral("gr\u00fc\u00df")};
        QTest::newRow("two in one read") << message("one") + message("two") << 0 << QStringList{"one", "two"};
        // With its length field the first message fills exactly 65535 bytes, so the second begins
        // right behind that. The next row's single message takes 65537 bytes.
        QTest::newRow("longest after another") << message(QByteArray(65533, 'a')) + message("hello") << 0
                                               << QStringList{QString(65533, QLatin1Char('a')), "hello"};
        QTest::newRow("longest") << message(QByteArray(65535, 'b')) << 0 << QStringList{QString(65535, 'b')};
    }
    void deliversWholeMessages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, chunk);
        QFETCH(QStringList, expected);
        Fixture f;
        // Bytes already waiting are read when listening starts, too.
        f.stream->mpStopListening();
        // One byte is only half of a length field. The stream must wait for the other half instead
        // of reading a wrong length.
        f.pipe.feed(bytes.left(1));
        f.stream->mpStartListening(false);
        f.pipe.feed(bytes.mid(1), chunk);
        // What a pass left behind (the cap on one read cuts the longest message) is taken by later
        // passes with no further arrival.
        QTRY_COMPARE(received(f.messages), expected);
        QVERIFY(f.pipe.unread().isEmpty());
        QVERIFY(f.errors.isEmpty());
    }

    // Whole messages that are waiting are taken together, a bounded number a pass; later passes
    // take the rest, in order.
    void floodIsTakenInBoundedPasses_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("firstPass");
        QTest::newRow("small") << 600 << 40 << TVKMessageStream::cMaxMessagesPerPass;
        // Each message takes 60002 bytes with its length, and the division rounds up, because the
        // message that reaches the byte limit is still delivered. A limit of 100000 would give
        // 160001 / 60002, so 2 messages.
        QTest::newRow("large") << 12 << 60000 << int((TVKMessageStream::cMaxBytesPerPass + 60001) / 60002);
        QTest::newRow("fewer than a pass") << 100 << 40 << 100;
    }
    void floodIsTakenInBoundedPasses()
    {
        QFETCH(int, count);
        QFETCH(int, size);
        QFETCH(int, firstPass);
        Fixture f;
        QByteArray bytes;
        QStringList expected;
        for (int i = 0; i < count; ++i) {
            // The number padded with dots makes each text different, so a lost, doubled or swapped
            // message shows up in the comparison.
            const QByteArray text = QByteArray::number(i).rightJustified(size, '.');
            bytes += message(text);
            expected << QString::fromLatin1(text);
        }
        f.pipe.feed(bytes);
        // Compared before the event loop runs again, so only the pass started by feed() can have
        // delivered anything.
        QCOMPARE(f.messages.size(), firstPass);
        // A device that says "ready" again without new bytes (the Button connection does on every
        // tick of its input thread) adds no pass while the stream's own is queued.
        for (int i = 0; i < 3; ++i)
            emit f.pipe.sgReadyRead();
        QCOMPARE(f.messages.size(), firstPass);
        QTRY_COMPARE(received(f.messages), expected);
    }

    // A receiver that stops listening or deletes the connection in the middle of a pass ends it.
    void receiverEndsThePass()
    {
        const QByteArray bytes = message("one") + message("two") + message("three");
        Fixture f;
        f.stream->mpStopListening();
        f.pipe.feed(bytes);
        QObject::connect(f.stream, &TVKMessageStream::sgMessageReceived, f.stream, [&f](const QString &text) {
            if (text == QLatin1String("two"))
                f.stream->mpStopListening();
        });
        f.stream->mpStartListening(false);
        // Gives a queued pass the chance to run; it must not deliver "three" after the stop.
        QTest::qWait(20);
        QCOMPARE(received(f.messages), (QStringList{"one", "two"}));
        QCOMPARE(f.pipe.unread(), message("three"));

        auto *pipe = new PipeConnection;
        auto *stream = new TVKMessageStream(pipe);
        QStringList heard;
        // Deleting the pipe also deletes the stream, its child, while the stream is still
        // emitting. The pass must notice this and touch neither of them afterwards.
        QObject::connect(stream, &TVKMessageStream::sgMessageReceived, [&heard, pipe](const QString &text) {
            heard << text;
            if (heard.size() == 2)
                delete pipe;
        });
        pipe->feed(bytes);
        stream->mpStartListening(false);
        QTest::qWait(20);
        QCOMPARE(heard, (QStringList{"one", "two"}));
    }

    void lengthAloneWaitsForText()
    {
        Fixture f;
        f.pipe.feed(QByteArray::fromHex("0003"));
        QVERIFY(f.messages.isEmpty());
        f.pipe.feed("abc", 1);
        // No waiting here: the message is complete with the third byte and is delivered within
        // feed().
        QCOMPARE(received(f.messages), QStringList{"abc"});
    }

    void stopAfterOneLeavesTheRest()
    {
        Fixture f(true);
        f.pipe.feed(message("first") + message("second"));
        QTest::qWait(20);
        QCOMPARE(received(f.messages), QStringList{"first"});
        // The second message stays in the pipe unread, length included, so that a later start or
        // another reader finds it whole.
        QCOMPARE(f.pipe.unread(), message("second"));
        f.stream->mpStartListening(false);
        QTRY_COMPARE(received(f.messages), (QStringList{"first", "second"}));
    }

    void listeningTwiceDeliversOnce()
    {
        Fixture f;
        // A second start must not hook up the pipe twice, or messages could be delivered double.
        // The extra wait below would catch late duplicates.
        f.stream->mpStartListening(false);
        f.pipe.feed(message("once") + message("again"));
        QTRY_COMPARE(f.messages.size(), 2);
        QTest::qWait(20);
        QCOMPARE(received(f.messages), (QStringList{"once", "again"}));
    }

    void zeroLengthIsReportedOnce()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        Fixture f;
        // A zero length cannot start a message. The 400 bytes behind it must neither be taken as
        // messages nor raise further errors.
        f.pipe.feed(QByteArray::fromHex("0000") + QByteArray(400, 'z'));
        QTest::qWait(20);
        QCOMPARE(f.errors.size(), 1);
        QCOMPARE(f.errors[0][0].toString(), QStringLiteral("Zero block encountered."));
        QVERIFY(f.pipe.readCount() <= 2 + 256);
        QVERIFY(f.messages.isEmpty());
        QVERIFY(sink->contains(QStringLiteral("Bytes in data block is zero.")));
    }

    void sendsLengthAndUtf8()
    {
        Fixture f;
        f.stream->mpSendMessage(QStringLiteral("\u00e4x"));
        // The two characters become three bytes, c3 a4 and 78, hence the length 0003.
        QCOMPARE(f.pipe.written(), QByteArray::fromHex("0003c3a478"));
        f.pipe.clearWritten();
        // 65535 is the largest length that two bytes can hold, so this text must still go out in
        // full.
        f.stream->mpSendMessage(QString(65535, QLatin1Char('m')));
        QCOMPARE(f.pipe.written().size(), 2 + 65535);
    }

    void refusesOverlongText()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        Fixture f;
        // 65,536 bytes of UTF-8 would wrap the length field.
        f.stream->mpSendMessage(QString(32768, QChar(0x00e4)));
        // 32768 characters of two bytes each make 65536. The text is refused as a whole; not even
        // a length is written, so the peer's framing stays intact.
        QVERIFY(f.pipe.written().isEmpty());
        QVERIFY(sink->contains(QStringLiteral("65536 bytes")));
    }
};

QTEST_GUILESS_MAIN(TestMessageStream)
#include "tst_MessageStream.moc"
