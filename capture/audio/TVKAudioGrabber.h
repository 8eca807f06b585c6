#pragma once

#include <QByteArray>
#include <QObject>

class TVKAudioRecorder;
class TVKTimestampProxy;

// Owns the audio recorder inside the audio grabber's thread and passes its signals on.
class TVKAudioGrabber : public QObject
{
    Q_OBJECT
public:
    // The provider (not owned) stamps the audio packets.
    explicit TVKAudioGrabber(TVKTimestampProxy *provider);
    // Stops the recording before the recorder goes.
    ~TVKAudioGrabber() override;

    TVKAudioRecorder *mpGetRecorder() const { return mvRecorder; }

signals:
    void sgIsValidRecordingDeviceChanged(bool aIsValid);
    void sgAudioDataAvailable(QByteArray aByteArray);
    void sgAudioRecorderStatistics(unsigned int aActualSampleRate, unsigned int aExpectedSampleRate);

private:
    TVKTimestampProxy *mvTimestampProvider;
    TVKAudioRecorder *mvRecorder;
};
