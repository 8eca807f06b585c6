#include "PipeConnection.h"
#include "TVKConnectionChecker.h"
#include "TVKMessageStream.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr unsigned int cMaxSilence = 80;

QByteArray message(const QByteArray &utf8)
{
    return QByteArray(1, char(utf8.size() >> 8)) + QByteArray(1, char(utf8.size() & 0xff)) + utf8;
}

struct Fixture
{
    Fixture()
        : stream(new TVKMessageStream(&pipe)), checker(stream),
          lost(&checker, &TVKConnectionChecker::sgConnectionLost)
    {
        checker.mpSetIntervals(20, 20, cMaxSilence);
    }
    unsigned int report(int i) const { return lost.at(i).at(0).toUInt(); }

    PipeConnection pipe;
    TVKMessageStream *stream;
    TVKConnectionChecker checker;
    QSignalSpy lost;
};

} // namespace

class TestChecker : public QObject
{
    Q_OBJECT
private slots:
    void reportsSilenceAtEveryCheck()
    {
        Fixture f;
        QElapsedTimer sinceStart;
        f.checker.mpStart();
        sinceStart.start();
        QTRY_VERIFY(f.lost.size() >= 3);
        QVERIFY(f.report(0) > cMaxSilence);
        QVERIFY(f.report(0) <= sinceStart.elapsed());
        QVERIFY(f.report(1) > f.report(0));
        QVERIFY(f.report(2) > f.report(1));
    }

    void anyMessageRestartsTheSilence()
    {
        Fixture f;
        f.checker.mpStart();
        QTRY_VERIFY(f.lost.size() >= 1);
        f.lost.clear();
        QElapsedTimer sinceMessage;
        f.pipe.feed(message("<Command/>"));
        sinceMessage.start();
        QTRY_VERIFY(f.lost.size() >= 1);
        // Measured from the message, not from the start.
        QVERIFY(f.report(0) > cMaxSilence);
        QVERIFY(f.report(0) <= sinceMessage.elapsed());
        QVERIFY(f.pipe.unread().isEmpty());
    }

    void sendsAliveMessages()
    {
        Fixture f;
        f.checker.mpStart();
        QTRY_VERIFY(f.pipe.written().size() >= 3 * 10);
        const QByteArray alive = message("<Alive/>");
        QCOMPARE(alive, QByteArray::fromHex("0008") + "<Alive/>");
        const QByteArray written = f.pipe.written();
        for (int offset = 0; offset + alive.size() <= written.size(); offset += alive.size())
            QCOMPARE(written.mid(offset, alive.size()), alive);
    }

    void stopThenStartBeginsAfresh()
    {
        Fixture f;
        f.checker.mpStart();
        f.checker.mpStart();
        QTRY_VERIFY(f.lost.size() >= 1);
        f.checker.mpStop();
        f.checker.mpStop();
        f.lost.clear();
        f.pipe.clearWritten();
        QTest::qWait(150);
        QVERIFY(f.lost.isEmpty());
        QVERIFY(f.pipe.written().isEmpty());
        // Listening stopped too: a message waits in the device.
        f.pipe.feed(message("held"));
        QCOMPARE(f.pipe.unread().size(), 6);

        QElapsedTimer sinceRestart;
        f.checker.mpStart();
        sinceRestart.start();
        QVERIFY(f.pipe.unread().isEmpty());
        QTRY_VERIFY(f.lost.size() >= 1);
        QVERIFY(f.report(0) <= sinceRestart.elapsed());
    }
};

QTEST_GUILESS_MAIN(TestChecker)
#include "tst_Checker.moc"
