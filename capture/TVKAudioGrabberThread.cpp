/*
 * Keeps an audio grabber alive inside its own thread's event loop while another thread starts and
 * stops the recorder through direct calls. Packets travel from the recorder through the grabber to
 * the server's slot, over connections made at a start and removed at the stop. The semaphore makes
 * the constructor wait until run has built the grabber, so the other methods can use mvGrabber
 * unchecked.
 */
#include "TVKAudioGrabberThread.h"

#include "ICLoggerModel.h"
#include "TVKAudioGrabber.h"
#include "TVKAudioRecorder.h"

TVKAudioGrabberThread::TVKAudioGrabberThread(QObject *server, TVKTimestampProxy *provider)
    : mvServer(server), mvTimestampProvider(provider)
{
    start(QThread::InheritPriority);
    mvStartup.acquire();
}

TVKAudioGrabberThread::~TVKAudioGrabberThread()
{
    exit(0);
    wait();
}

void TVKAudioGrabberThread::run()
{
    mvGrabber = new TVKAudioGrabber(mvTimestampProvider);
    connect(mvGrabber, SIGNAL(sgIsValidRecordingDeviceChanged(bool)), this,
            SIGNAL(sgIsValidRecordingDeviceChanged(bool)));
    mvStartup.release();
    exec();
    delete mvGrabber;
    mvGrabber = nullptr;
}

void TVKAudioGrabberThread::mpStartRecording()
{
    TVKAudioRecorder *recorder = mvGrabber->mpGetRecorder();
    // Connecting again while recording would deliver each packet twice.
    if (recorder->mpIsRecording())
        return;
    gfLog(0, QStringLiteral("Starting recording audio."));
    // Connected before the start so that the first packet already has a receiver.
    connect(mvGrabber, SIGNAL(sgAudioDataAvailable(QByteArray)), mvServer,
            SLOT(mpOnAudioDataAvailable(QByteArray)));
    connect(mvGrabber, SIGNAL(sgAudioRecorderStatistics(unsigned int, unsigned int)), this,
            SLOT(mpOnAudioRecorderStatistics(unsigned int, unsigned int)));
    QString error;
    if (!recorder->mpStart(&error)) {
        gfLog(3, QStringLiteral("Recording audio did not start: %1").arg(error.trimmed()));
        // Nothing records, so the next start makes the connections again.
        mfDisconnect();
    }
}

void TVKAudioGrabberThread::mpStopRecording()
{
    TVKAudioRecorder *recorder = mvGrabber->mpGetRecorder();
    if (!recorder->mpIsRecording())
        return;
    gfLog(0, QStringLiteral("Stopping recording audio."));
    // Disconnecting first keeps buffers that complete during the stop from being passed on to the
    // server.
    mfDisconnect();
    recorder->mpStop();
}

void TVKAudioGrabberThread::mfDisconnect()
{
    disconnect(mvGrabber, SIGNAL(sgAudioDataAvailable(QByteArray)), mvServer,
               SLOT(mpOnAudioDataAvailable(QByteArray)));
    disconnect(mvGrabber, SIGNAL(sgAudioRecorderStatistics(unsigned int, unsigned int)), this,
               SLOT(mpOnAudioRecorderStatistics(unsigned int, unsigned int)));
}

void TVKAudioGrabberThread::mpRequestRefresh()
{
    // Sends nothing: it only waits for another thread's call inside the recorder to end.
    mvGrabber->mpGetRecorder()->mpWaitUntilIdle();
}

void TVKAudioGrabberThread::mpOnAudioRecorderStatistics(unsigned int aActualSampleRate,
                                                        unsigned int aExpectedSampleRate)
{
    // Both figures are bytes per second; 22050 Hz times 4 bytes per frame gives an expected 88200.
    gfLog(0, QStringLiteral(
                 "Audio recorder statistics:\n  --> Actual sample rate: %1.\n  --> Expected sample rate: %2.")
                 .arg(aActualSampleRate)
                 .arg(aExpectedSampleRate));
}
