#pragma once

#include <QSemaphore>
#include <QThread>

#include <atomic>

class TVKAudioGrabber;
class TVKTimestampProxy;

// The classic sharing server's audio thread. The grabber and its recorder live in this thread, so
// the device's buffer completions are handled here. While recording, the packets go to the
// server's slot mpOnAudioDataAvailable(QByteArray).
//
// mpStartRecording, mpStopRecording and mpRequestRefresh run in the caller's (the server's) thread
// and reach the recorder directly; its mutex serialises them with the buffer handling here.
class TVKAudioGrabberThread : public QThread
{
    Q_OBJECT
public:
    // server: the classic sharing server's object (not owned), which has the slot
    // mpOnAudioDataAvailable(QByteArray). provider: stamps the packets (not owned).
    // Returns once the thread runs and its grabber exists.
    TVKAudioGrabberThread(QObject *server, TVKTimestampProxy *provider);
    // Ends the thread, which stops a recording in progress, and waits for it.
    ~TVKAudioGrabberThread() override;

    void mpStartRecording();
    void mpStopRecording();
    // While recording, the audio headers go out again at once (TVKAudioRecorder::mpSendHeaders).
    void mpRequestRefresh();

signals:
    void sgIsValidRecordingDeviceChanged(bool aIsValid);

private slots:
    void mpOnAudioRecorderStatistics(unsigned int aActualSampleRate, unsigned int aExpectedSampleRate);

protected:
    void run() override;

private:
    void mfDisconnect(TVKAudioGrabber *grabber);

    // Created and deleted by run; the start-up semaphore orders its creation before any use, and
    // the atomic lets race checkers, which cannot see inside Qt's semaphore, know it too.
    std::atomic<TVKAudioGrabber *> mvGrabber{nullptr};
    QObject *mvServer;
    TVKTimestampProxy *mvTimestampProvider;
    QSemaphore mvStartup{0};
};
