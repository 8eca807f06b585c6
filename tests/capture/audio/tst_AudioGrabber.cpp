#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "TVKAudioGrabberThread.h"
#include "TVKTimestampProvider.h"
#include "platform/fake/FakeAudioInput.h"

#include <QSignalSpy>
#include <QTest>

#include <cerrno>

// Stands in for the classic server's slot that takes the audio packets.
class AudioReceiver : public QObject
{
    Q_OBJECT
public:
    QList<QByteArray> mvPackets;
public slots:
    void mpOnAudioDataAvailable(QByteArray aByteArray) { mvPackets << aByteArray; }
};

namespace {

QByteArray sound(char value)
{
    return QByteArray(2940, value);
}

QByteArray payload(const QByteArray &packet)
{
    return packet.mid(15);
}

} // namespace

class TestAudioGrabber : public QObject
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

    void startingTwiceConnectsOnce()
    {
        AudioReceiver receiver;
        TVKTimestampProxy proxy(nullptr);
        TVKAudioGrabberThread thread(&receiver, &proxy);
        QSignalSpy valid(&thread, &TVKAudioGrabberThread::sgIsValidRecordingDeviceChanged);
        thread.mpStartRecording();
        thread.mpStartRecording();
        QCOMPARE(mvSink->messages().count(QStringLiteral("Starting recording audio.")), 1);
        QTRY_COMPARE(valid.count(), 1);
        QCOMPARE(valid.at(0).at(0).toBool(), true);

        mvDevices->push(sound(1));
        mvDevices->push(sound(2));
        // A second connection would deliver the first packet twice before the second one.
        QTRY_VERIFY(receiver.mvPackets.size() >= 2);
        QCOMPARE(payload(receiver.mvPackets[0]), QByteArray(1, '\0') + sound(1));
        QCOMPARE(payload(receiver.mvPackets[1]), QByteArray(1, '\0') + sound(2));

        thread.mpStopRecording();
        QCOMPARE(mvSink->messages().count(QStringLiteral("Stopping recording audio.")), 1);
        QCOMPARE(mvDevices->calls().last(), QStringLiteral("reset"));
    }

    void stoppingWithoutStartIsSilent()
    {
        AudioReceiver receiver;
        TVKTimestampProxy proxy(nullptr);
        TVKAudioGrabberThread thread(&receiver, &proxy);
        thread.mpStopRecording();
        thread.mpRequestRefresh();
        QVERIFY(mvSink->messages().isEmpty());
        QVERIFY(mvDevices->calls().isEmpty());
    }

    void failedStartIsLoggedAndUndone()
    {
        mvDevices->setOpenError(-ENOENT);
        AudioReceiver receiver;
        TVKTimestampProxy proxy(nullptr);
        TVKAudioGrabberThread thread(&receiver, &proxy);
        thread.mpStartRecording();
        const QList<ICLoggerItem> items = mvSink->items();
        const auto warning = std::find_if(items.begin(), items.end(),
                                          [](const ICLoggerItem &item) { return item.mpGetType() == 3; });
        QVERIFY(warning != items.end());
        QCOMPARE(warning->mpGetMessage(),
                 QStringLiteral("Recording audio did not start: Recording device is not open."));

        mvDevices->setOpenError(0);
        thread.mpStartRecording();
        mvDevices->push(sound(1));
        mvDevices->push(sound(2));
        QTRY_VERIFY(receiver.mvPackets.size() >= 2);
        QCOMPARE(payload(receiver.mvPackets[0]), QByteArray(1, '\0') + sound(1));
        QCOMPARE(payload(receiver.mvPackets[1]), QByteArray(1, '\0') + sound(2));
    }

    void deletingWhileRecordingStopsFirst()
    {
        AudioReceiver receiver;
        TVKTimestampProxy proxy(nullptr);
        auto *thread = new TVKAudioGrabberThread(&receiver, &proxy);
        thread->mpStartRecording();
        const QThread *grabberThread = thread;
        delete thread;
        QCOMPARE(mvDevices->calls(), QStringList({"open 0", "start", "reset", "close"}));
        QCOMPARE(mvDevices->lastResetThread(), grabberThread);
    }

private:
    std::unique_ptr<platform::FakeAudioDevices> mvDevices;
    CapturingLogSink *mvSink = nullptr;
};

QTEST_GUILESS_MAIN(TestAudioGrabber)
#include "tst_AudioGrabber.moc"
