#include "UPVideoOutputElement.h"

#include "ICLoggerModel.h"
#include "TVKVisibleMutexLocker.h"
#include "TVKScreenGrabberDataWrapper.h"
#include "UPPlatform.h"
#include "UPTCPCommunication.h"


UPVideoOutputElement::UPVideoOutputElement(TVKConnectionClient *connectionClient, const QString &host,
                                           const QString &descriptor)
    : UPElement(QStringLiteral("UPVideoOutputElement")), mvConnectionClient(connectionClient), mvHost(host),
      mvDescriptor(descriptor)
{
    mvFpsTimer.start();
    start(QThread::InheritPriority);
    mvReady.acquire();
    gfVisibleHandOverAcquire(&mvReady);
}

UPVideoOutputElement::~UPVideoOutputElement()
{
    quit();
    wait();
    gfVisibleHandOverAcquire(this);
}

void UPVideoOutputElement::run()
{
    TVKVisibleThreadEnd end(this);
    UPPlatform platform;
    UPTCPVideoCommunication communication(&platform, mvConnectionClient, mvHost, mvDescriptor);
    // Runs on this thread, when the stream reports the connection ready.
    QObject::connect(
        &communication, &UPTCPCommunication::sgConnected, &communication,
        [this] {
            mpForwardMessage(UPMessage{UPMessage::Upstream, UPMessage::RestartEncoder});
        },
        Qt::DirectConnection);
    mvCommunication = &communication;
    gfVisibleHandOverRelease(&mvReady);
    mvReady.release();
    exec();
    communication.clearQueues();
}

void UPVideoOutputElement::mpSetEnabled(bool enabled)
{
    // The media connection outlives a pause of the pipeline, and the Base Unit acknowledges what it
    // was sent meanwhile.
    if (mvCommunication)
        mvCommunication->dropPendingFrames();
    UPElement::mpSetEnabled(enabled);
}

void UPVideoOutputElement::mpProcessData(TVKScreenGrabberDataBase *data)
{
    if (mvCommunication)
        mvCommunication->process(TVKScreenGrabberDataWrapper(name(), data));
    else
        gfLog(gLogWarn, QStringLiteral("[UPVideoOutputElement::mpProcessData] No communication object."));
    // Frames reach this element from the hand-over thread, and from the grabber's own thread while
    // the elements before it are disabled.
    TVKVisibleMutexLocker locker(&mvStatisticsMutex);
    const qint64 elapsed = mvFpsTimer.elapsed();
    if (elapsed > 10000) {
        gfLog(gLogDebug, QStringLiteral("[UPVideoOutputElement::mpProcessData] FPS: %1")
                             .arg(double(mvFramesSinceReport) / double(elapsed) * 1000.0));
        mvFpsTimer.restart();
        mvFramesSinceReport = 0;
    }
    ++mvFramesSinceReport;
}

void UPVideoOutputElement::mpSetKeys(const QString &encryptionKey, const QString &authenticationKey)
{
    {
        TVKVisibleMutexLocker locker(&mvConfigurationMutex);
        mvEncryptionKey = encryptionKey;
        mvAuthenticationKey = authenticationKey;
    }
    mfConfigure();
}

void UPVideoOutputElement::mpSetDescriptor(const QString &descriptor)
{
    {
        TVKVisibleMutexLocker locker(&mvConfigurationMutex);
        mvDescriptor = descriptor;
    }
    mfConfigure();
}

void UPVideoOutputElement::mfConfigure()
{
    if (!mvCommunication) {
        gfLog(gLogError,
              QStringLiteral("[UPVideoOutputElement::mpSetKeys] Communication object not yet available."));
        return;
    }
    TVKVisibleMutexLocker locker(&mvConfigurationMutex);
    mvCommunication->configure(mvDescriptor, mvEncryptionKey, mvAuthenticationKey);
}
