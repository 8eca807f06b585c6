/*
 * Hosts the audio grabber in a thread of its own and passes recording requests from another thread
 * straight to the recorder. run builds the grabber, publishes it through an atomic pointer and
 * serves the event loop until the destructor calls exit. Starting connects the recorder's output
 * to the server and stopping takes the connections away again. Requests belong between
 * construction and destruction, since the pointer is used without a null check.
 */
#include "TVKAudioGrabberThread.h"

#include "ICLoggerModel.h"
#include "TVKAudioGrabber.h"
#include "TVKAudioRecorder.h"
#include "TVKVisibleMutexLocker.h"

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
    gfVisibleHandOverAcquire(this);
}

void TVKAudioGrabberThread::run()
{
    // Declared first so that its destructor runs last, after the grabber is deleted.
    TVKVisibleThreadEnd end(this);
    auto *grabber = new TVKAudioGrabber(mvTimestampProvider);
    connect(grabber, SIGNAL(sgIsValidRecordingDeviceChanged(bool)), this,
            SIGNAL(sgIsValidRecordingDeviceChanged(bool)));
    mvGrabber.store(grabber, std::memory_order_release);
    // Released only once the pointer is stored, since the constructor returns on this and its
    // caller may load the pointer at once.
    mvStartup.release();
    exec();
    // Cleared before the delete so that the pointer does not name a freed grabber.
    mvGrabber.store(nullptr, std::memory_order_release);
    delete grabber;
}

void TVKAudioGrabberThread::mpStartRecording()
{
    TVKAudioGrabber *grabber = mvGrabber.load(std::memory_order_acquire);
    TVKAudioRecorder *recorder = grabber->mpGetRecorder();
    if (recorder->mpIsRecording())
        return;
    gfLog(gLogDebug, QStringLiteral("Starting recording audio."));
    connect(grabber, SIGNAL(sgAudioDataAvailable(QByteArray)), mvServer,
            SLOT(mpOnAudioDataAvailable(QByteArray)));
    connect(grabber, SIGNAL(sgAudioRecorderStatistics(unsigned int, unsigned int)), this,
            SLOT(mpOnAudioRecorderStatistics(unsigned int, unsigned int)));
    QString error;
    if (!recorder->mpStart(&error)) {
        gfLog(gLogWarn, QStringLiteral("Recording audio did not start: %1").arg(error.trimmed()));
        // Nothing records, so the next start makes the connections again.
        mfDisconnect(grabber);
    }
}

void TVKAudioGrabberThread::mpStopRecording()
{
    TVKAudioGrabber *grabber = mvGrabber.load(std::memory_order_acquire);
    TVKAudioRecorder *recorder = grabber->mpGetRecorder();
    if (!recorder->mpIsRecording())
        return;
    gfLog(gLogDebug, QStringLiteral("Stopping recording audio."));
    mfDisconnect(grabber);
    recorder->mpStop();
}

void TVKAudioGrabberThread::mfDisconnect(TVKAudioGrabber *grabber)
{
    disconnect(grabber, SIGNAL(sgAudioDataAvailable(QByteArray)), mvServer,
               SLOT(mpOnAudioDataAvailable(QByteArray)));
    disconnect(grabber, SIGNAL(sgAudioRecorderStatistics(unsigned int, unsigned int)), this,
               SLOT(mpOnAudioRecorderStatistics(unsigned int, unsigned int)));
}

void TVKAudioGrabberThread::mpRequestRefresh()
{
    // Called from another thread, the header packet is queued to the grabber's thread first and
    // relayed to the server from there.
    mvGrabber.load(std::memory_order_acquire)->mpGetRecorder()->mpSendHeaders();
}

void TVKAudioGrabberThread::mpOnAudioRecorderStatistics(unsigned int aActualSampleRate,
                                                        unsigned int aExpectedSampleRate)
{
    gfLog(gLogDebug,
          QStringLiteral(
              "Audio recorder statistics:\n  --> Actual sample rate: %1.\n  --> Expected sample rate: %2.")
              .arg(aActualSampleRate)
              .arg(aExpectedSampleRate));
}
