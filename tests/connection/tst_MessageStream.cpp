#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "PipeConnection.h"
#include "TVKMessageStream.h"

#include <QSignalSpy>
#include <QTest>

namespace {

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
        QTest::newRow("umlaut") << message("gr\xc3\xbc\xc3\x9f") << 0
                                << QStringList{QStringLiteral("gr\u00fc\u00df")};
        QTest::newRow("two in one read") << message("one") + message("two") << 0 << QStringList{"one", "two"};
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
        f.pipe.feed(bytes.left(1));
        f.stream->mpStartListening(false);
        f.pipe.feed(bytes.mid(1), chunk);
        // One message per pass; what the pass left behind is taken by later passes with no further
        // arrival.
        QVERIFY(f.messages.size() <= 1);
        QTRY_COMPARE(received(f.messages), expected);
        QVERIFY(f.pipe.unread().isEmpty());
        QVERIFY(f.errors.isEmpty());
    }

    void lengthAloneWaitsForText()
    {
        Fixture f;
        f.pipe.feed(QByteArray::fromHex("0003"));
        QVERIFY(f.messages.isEmpty());
        f.pipe.feed("abc", 1);
        QCOMPARE(received(f.messages), QStringList{"abc"});
    }

    void stopAfterOneLeavesTheRest()
    {
        Fixture f(true);
        f.pipe.feed(message("first") + message("second"));
        QTest::qWait(20);
        QCOMPARE(received(f.messages), QStringList{"first"});
        QCOMPARE(f.pipe.unread(), message("second"));
        f.stream->mpStartListening(false);
        QTRY_COMPARE(received(f.messages), (QStringList{"first", "second"}));
    }

    void listeningTwiceDeliversOnce()
    {
        Fixture f;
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
        QCOMPARE(f.pipe.written(), QByteArray::fromHex("0003c3a478"));
        f.pipe.clearWritten();
        f.stream->mpSendMessage(QString(65535, QLatin1Char('m')));
        QCOMPARE(f.pipe.written().size(), 2 + 65535);
    }

    void refusesOverlongText()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        Fixture f;
        // 65,536 bytes of UTF-8 would wrap the length field.
        f.stream->mpSendMessage(QString(32768, QChar(0x00e4)));
        QVERIFY(f.pipe.written().isEmpty());
        QVERIFY(sink->contains(QStringLiteral("65536 bytes")));
    }
};

QTEST_GUILESS_MAIN(TestMessageStream)
#include "tst_MessageStream.moc"
