#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "PipeConnection.h"
#include "RecordingListener.h"
#include "TVKAbstractConnectionChannel.h"

#include <QPointer>
#include <QTest>

namespace {

struct Fixture
{
    explicit Fixture(bool isClient = true, bool connected = false)
        : pipe(new PipeConnection(connected)), channel(pipe, isClient)
    {
        listener.channel = &channel;
        channel.setListener(&listener);
    }
    PipeConnection *pipe; // owned by the channel
    TVKAbstractConnectionChannel channel;
    RecordingListener listener;
};

} // namespace

class TestChannel : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr); }

    void clientOpenConnects()
    {
        Fixture f;
        QVERIFY(f.channel.isClient());
        f.channel.open();
        QCOMPARE(f.pipe->connectCalls(), 1);
        QVERIFY(f.listener.events.isEmpty());
        f.pipe->setConnected(true);
        QCOMPARE(f.listener.events, QStringList{"connected"});
    }

    void serverOpenReportsCurrentState_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("event");
        QTest::newRow("up") << true << "connected";
        QTest::newRow("down") << false << "disconnected:socket disconnected";
    }
    void serverOpenReportsCurrentState()
    {
        QFETCH(bool, connected);
        QFETCH(QString, event);
        Fixture f(false, connected);
        QVERIFY(!f.channel.isClient());
        f.channel.open();
        QCOMPARE(f.pipe->connectCalls(), 0);
        QCOMPARE(f.listener.events, QStringList{event});
    }

    void endsReachListenerQueued_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("event");
        QTest::newRow("error") << true << "disconnected:RemoteHostClosedError";
        QTest::newRow("close") << false << "disconnected:socket disconnected";
    }
    void endsReachListenerQueued()
    {
        QFETCH(bool, error);
        QFETCH(QString, event);
        Fixture f(true, true);
        if (error)
            f.pipe->fail(QStringLiteral("RemoteHostClosedError"));
        else
            f.pipe->setConnected(false);
        QVERIFY(f.listener.events.isEmpty());
        QTRY_COMPARE(f.listener.events, QStringList{event});
        QTest::qWait(10);
        QCOMPARE(f.listener.events.size(), 1);
    }

    void disconnectClosesOnNextPass()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        Fixture f(true, true);
        f.channel.disconnect();
        QCOMPARE(f.pipe->disconnectCalls(), 0);
        QVERIFY(sink->contains(
            QStringLiteral("[TVKAbstractConnectionChannel::disconnect] - disconnect connection")));
        QTRY_COMPARE(f.pipe->disconnectCalls(), 1);
        QTRY_COMPARE(f.listener.events, QStringList{"disconnected:socket disconnected"});
    }

    void recordsExchangedBytes()
    {
        Fixture f(true, true);
        f.channel.startRecordingReceivedData();
        f.channel.startRecordingSentData();
        QCOMPARE(f.channel.writeData("abc", 3), 3);
        f.pipe->feed("12345");
        QCOMPARE(f.listener.events, QStringList{"ready"});
        QCOMPARE(f.listener.received, QByteArray("12345"));

        f.channel.stopRecordingReceivedData();
        f.channel.stopRecordingSentData();
        QCOMPARE(f.channel.writeData("unrecorded", 10), 10);
        f.pipe->feed("unrecorded");

        f.channel.startRecordingReceivedData();
        f.channel.startRecordingSentData();
        f.pipe->setWriteLimit(2);
        QCOMPARE(f.channel.writeData("def", 3), 2);
        f.pipe->setWriteLimit(0);
        QCOMPARE(f.channel.writeData("refused", 7), 0);
        f.pipe->feed("678");
        QCOMPARE(f.channel.bytesAvailable(), 0);
        char none[2];
        QCOMPARE(f.channel.readData(none, 2), 0);

        QCOMPARE(f.channel.getRecordedSentData(), QByteArray("abcde"));
        QCOMPARE(f.channel.getRecordedReceivedData(), QByteArray("12345678"));
        QCOMPARE(f.pipe->written(), QByteArray("abcunrecordedde"));
    }

    void withoutListenerLogs()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        auto *pipe = new PipeConnection(false);
        QPointer<PipeConnection> watch(pipe);
        {
            TVKAbstractConnectionChannel channel(pipe, true);
            channel.open();
            pipe->setConnected(true);
            pipe->feed("x");
            pipe->fail(QStringLiteral("gone"));
            QVERIFY(sink->contains(
                QStringLiteral("[TVKAbstractConnectionChannel::onConnected] No event listener configured.")));
        }
        // The channel owned its connection.
        QVERIFY(watch.isNull());
        QVERIFY(
            sink->contains(QStringLiteral("[TVKAbstractConnectionChannel::~TVKAbstractConnectionChannel]")));
    }
};

QTEST_GUILESS_MAIN(TestChannel)
#include "tst_Channel.moc"
