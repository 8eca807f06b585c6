#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "TVKAudioRecorder.h"
#include "TVKTimestampProvider.h"
#include "platform/fake/FakeAudioInput.h"

#include <QSignalSpy>
#include <QTest>

#include <cerrno>

namespace {

struct ManualTimestamp : TVKTimestampProvider
{
    quint32 now = 0;
    quint32 mpGetTimestamp() override { return now; }
};

QByteArray tone(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + 1);
    return bytes;
}

} // namespace

class TestAudioRecorder : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        mvDevices = std::make_unique<platform::FakeAudioDevices>();
        platform::setAudioInputFactory(platform::FakeAudioInput::factory(mvDevices.get()));
        mvSink = CapturingLogSink::attach(0);
    }

    void cleanup()
    {
        ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr);
        platform::setAudioInputFactory({});
        mvDevices.reset();
    }

    void packets_data()
    {
        QTest::addColumn<QByteArray>("recorded");
        QTest::addColumn<QByteArray>("tail");
        const QByteArray silent = QByteArray::fromHex("ff");
        QTest::newRow("silent full buffer")
            << QByteArray(2940, '\0') << silent + QByteArray::fromHex("000b3718");
        QTest::newRow("silent part") << QByteArray(1000, '\0') << silent + QByteArray::fromHex("0003d090");
        QTest::newRow("empty") << QByteArray() << silent + QByteArray::fromHex("00000000");
        QTest::newRow("sound") << tone(2940) << QByteArray(1, '\0') + tone(2940);
        QByteArray lastByteOnly(2940, '\0');
        lastByteOnly[2939] = 1;
        QTest::newRow("one byte of sound at the end") << lastByteOnly << QByteArray(1, '\0') + lastByteOnly;
    }

    void packets()
    {
        QFETCH(QByteArray, recorded);
        QFETCH(QByteArray, tail);
        ManualTimestamp clock;
        clock.now = 0xDEADBEEF;
        TVKTimestampProxy proxy(&clock);
        TVKAudioRecorder recorder(&proxy);
        QSignalSpy spy(&recorder, &TVKAudioRecorder::sgAudioDataAvailable);
        QVERIFY(recorder.mpStart(nullptr));
        QVERIFY(mvSink->contains(
            QStringLiteral("-> Creating 30 buffers of 2940 bytes (0.0333333 secs per buffer).")));
        QCOMPARE(mvDevices->buffersQueued(), 30);

        mvDevices->push(recorded);
        QTRY_COMPARE(spy.count(), 1);
        // Encoding 1, a 64-bit stamp carrying 32 bits, 22050 Hz, 2 channels, 16 bits.
        const QByteArray header = QByteArray::fromHex("01"
                                                      "00000000deadbeef"
                                                      "00005622"
                                                      "02"
                                                      "10");
        QCOMPARE(spy.at(0).at(0).toByteArray(), header + tail);
        // The buffer went back to the device for more.
        QCOMPARE(mvDevices->buffersQueued(), 30);
    }

    void reportsDataRateOncePerMinute()
    {
        qint64 now = 0;
        TVKTimestampProxy proxy(nullptr);
        TVKAudioRecorder recorder(&proxy, [&now] { return now; });
        QSignalSpy packets(&recorder, &TVKAudioRecorder::sgAudioDataAvailable);
        QSignalSpy statistics(&recorder, &TVKAudioRecorder::sgAudioRecorderStatistics);
        QVERIFY(recorder.mpStart(nullptr));
        // Sixty seconds of buffers, each handed over when its thirtieth of a second is full.
        for (int k = 1; k <= 1800; ++k) {
            now = k * 100 / 3;
            mvDevices->push(QByteArray(2940, '\0'));
            QCoreApplication::processEvents();
            QCOMPARE(packets.count(), k);
        }
        QCOMPARE(statistics.count(), 1);
        QCOMPARE(statistics.at(0).at(0).toUInt(), 88200u);
        QCOMPARE(statistics.at(0).at(1).toUInt(), 88200u);
    }

    void startWithoutDevice()
    {
        mvDevices->setOpenError(-ENOENT);
        TVKTimestampProxy proxy(nullptr);
        TVKAudioRecorder recorder(&proxy);
        QString error;
        QVERIFY(!recorder.mpStart(&error));
        QCOMPARE(error, QStringLiteral("Recording device is not open."));
        QVERIFY(!recorder.mpIsRecording());
        QVERIFY(mvSink->contains(
            QStringLiteral("Error while opening recording device (-2): No such file or directory.")));
    }

    void failedStartLeavesNothingBehind_data()
    {
        QTest::addColumn<bool>("inPrepare");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::newRow("prepare") << true << -EINVAL
                                 << QStringLiteral("Error in waveInPrepareHeader: Invalid argument\n");
        QTest::newRow("start") << false << -EIO
                               << QStringLiteral("Error in waveInStart: Input/output error\n");
    }

    void failedStartLeavesNothingBehind()
    {
        QFETCH(bool, inPrepare);
        QFETCH(int, code);
        QFETCH(QString, error);
        inPrepare ? mvDevices->setPrepareError(code) : mvDevices->setStartError(code);
        TVKTimestampProxy proxy(nullptr);
        TVKAudioRecorder recorder(&proxy);
        QSignalSpy spy(&recorder, &TVKAudioRecorder::sgAudioDataAvailable);
        QString text;
        QVERIFY(!recorder.mpStart(&text));
        QCOMPARE(text, error);
        QVERIFY(!recorder.mpIsRecording());
        QCOMPARE(mvDevices->buffersQueued(), 0);

        inPrepare ? mvDevices->setPrepareError(0) : mvDevices->setStartError(0);
        QVERIFY(recorder.mpStart(&text));
        QVERIFY(recorder.mpIsRecording());
        mvDevices->push(tone(2940));
        mvDevices->push(tone(100));
        QTRY_COMPARE(spy.count(), 2);
        // Nothing of the failed start came out in between.
        QCOMPARE(spy.at(0).at(0).toByteArray().mid(15), QByteArray(1, '\0') + tone(2940));
        QCOMPARE(spy.at(1).at(0).toByteArray().mid(15), QByteArray(1, '\0') + tone(100));
    }

    void repeatedStartAndStopChangeNothing()
    {
        TVKTimestampProxy proxy(nullptr);
        TVKAudioRecorder recorder(&proxy);
        recorder.mpStop();
        QVERIFY(mvDevices->calls().isEmpty());

        QVERIFY(recorder.mpStart(nullptr));
        QVERIFY(recorder.mpStart(nullptr));
        QCOMPARE(mvDevices->calls(), QStringList({"open 0", "start"}));
        QCOMPARE(mvDevices->buffersQueued(), 30);
        recorder.mpStop();
        QVERIFY(!recorder.mpIsRecording());
        const QStringList calls = mvDevices->calls();
        QCOMPARE(calls, QStringList({"open 0", "start", "reset"}));
        recorder.mpStop();
        QCOMPARE(mvDevices->calls(), calls);
    }

    void closeThatNeverSucceedsIsGivenUp()
    {
        mvDevices->setCloseFailures(-EBUSY, -1);
        TVKTimestampProxy proxy(nullptr);
        TVKAudioRecorder recorder(&proxy);
        QSignalSpy valid(&recorder, &TVKAudioRecorder::sgIsValidRecordingDeviceChanged);
        QVERIFY(recorder.mpStart(nullptr));
        recorder.mpSetDevice(-1);
        QCOMPARE(mvDevices->calls().count(QStringLiteral("close")), 10);
        QCOMPARE(mvSink->messages().count(
                     QStringLiteral("Error while closing recording device (-16): Device or resource busy.")),
                 10);
        QVERIFY(mvSink->contains(QStringLiteral("Giving up closing recording device after 10 attempts.")));
        QCOMPARE(valid.count(), 2);
        QCOMPARE(valid.at(1).at(0).toBool(), false);
        QVERIFY(!recorder.mpIsRecording());
    }

    void lostDeviceIsReopened_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("reopened");
        QTest::newRow("same card, new number")
            << QStringList({"", "cardA", "cardB"}) << 2 << QStringList({"", "cardB"}) << 1;
        QTest::newRow("card gone: default")
            << QStringList({"", "cardA", "cardB"}) << 2 << QStringList({"", "cardA"}) << 0;
        QTest::newRow("default lost")
            << QStringList({"cardA", "cardB"}) << 0 << QStringList({"cardB", "cardA"}) << 0;
    }

    void lostDeviceIsReopened()
    {
        QFETCH(QStringList, before);
        QFETCH(int, selected);
        QFETCH(QStringList, after);
        QFETCH(int, reopened);
        mvDevices->setDevices(before);
        TVKTimestampProxy proxy(nullptr);
        TVKAudioRecorder recorder(&proxy);
        QSignalSpy spy(&recorder, &TVKAudioRecorder::sgAudioDataAvailable);
        recorder.mpSetDevice(selected);
        QVERIFY(recorder.mpStart(nullptr));

        mvDevices->setDevices(after);
        mvDevices->pushLoss();
        QTRY_COMPARE(mvDevices->calls().mid(2),
                     QStringList({"reset", "close", QStringLiteral("open %1").arg(reopened), "start"}));
        QVERIFY(recorder.mpIsRecording());
        QCOMPARE(mvDevices->buffersQueued(), 30);
        mvDevices->push(tone(2940));
        QTRY_VERIFY(!spy.isEmpty() &&
                    spy.last().at(0).toByteArray().mid(15) == QByteArray(1, '\0') + tone(2940));
    }

private:
    std::unique_ptr<platform::FakeAudioDevices> mvDevices;
    CapturingLogSink *mvSink = nullptr;
};

QTEST_GUILESS_MAIN(TestAudioRecorder)
#include "tst_AudioRecorder.moc"
