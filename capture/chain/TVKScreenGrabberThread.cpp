#include "TVKScreenGrabberThread.h"

#include "ICLoggerModel.h"
#include "TVKDesktop.h"
#include "TVKScreenGrabber.h"
#include "TVKVisibleMutexLocker.h"

TVKScreenGrabberThread::TVKScreenGrabberThread(TVKServerPInterface *server,
                                               TVKTimestampProxy *timestampProvider)
    : TVKThread(QStringLiteral("TVKScreenGrabberThread")), mvServer(server),
      mvTimestampProvider(timestampProvider), mvScreenId(TVKDesktop::mpGetPrimaryScreenNumber()),
      mvInputDesktopOverlay(QStringLiteral(
          "<TVKOverlay margin='30' backgroundColor='#000000'><TVKOverlayLabel text='Please install TVK as a "
          "service "
          "to view the winlogon desktop' fontSize='20' color='#FFFF00' x='10' y='10' width='100%' "
          "horizontalAlign='center' verticalAlign='center'/></TVKOverlay>"))
{
}

TVKScreenGrabberThread::~TVKScreenGrabberThread()
{
    // A run that outlived mpStop's patience must end before the thread object goes.
    mfOnLiveGrabber([](TVKScreenGrabber *grabber) { grabber->mvStop = true; });
    while (!wait(50))
        mfOnLiveGrabber([](TVKScreenGrabber *grabber) { grabber->mvStop = true; });
    gfVisibleHandOverAcquire(this);
}

template <typename Apply> void TVKScreenGrabberThread::mfOnLiveGrabber(Apply apply)
{
    TVKVisibleMutexLocker locker(&mvLiveMutex);
    if (mvLiveGrabber)
        apply(mvLiveGrabber);
}

std::unique_ptr<TVKAVSyncSink> TVKScreenGrabberThread::mpCreateAVSyncSink() const
{
    return mvAVSyncSinkFactory ? mvAVSyncSinkFactory() : nullptr;
}

TVKScreenGrabber *TVKScreenGrabberThread::mfCreateGrabber()
{
    return new TVKScreenGrabber(mvServer, this, mvTimestampProvider);
}

void TVKScreenGrabberThread::run()
{
    TVKScreenGrabber *grabber = mfCreateGrabber();
    {
        TVKVisibleMutexLocker locker(&mvLiveMutex);
        mvLiveGrabber = grabber;
        grabber->mvCaptureAlphaBlending = mvCaptureAlphaBlending;
        grabber->mvInputDesktopOverlay = mvInputDesktopOverlay;
        grabber->mvAVSyncTest = mvAVSyncTest;
        {
            TVKVisibleMutexLocker sizeLocker(&grabber->mvSizeMutex);
            grabber->mvTargetWidth = mvTargetWidth;
            grabber->mvTargetHeight = mvTargetHeight;
            grabber->mvPaddingX = mvPaddingX;
            grabber->mvPaddingY = mvPaddingY;
        }
        grabber->mvScreenId = mvScreenId;
        grabber->mvCaptureLeft = mvCaptureLeft;
        grabber->mvCaptureTop = mvCaptureTop;
        grabber->mvCaptureRight = mvCaptureRight;
        grabber->mvCaptureBottom = mvCaptureBottom;
        grabber->mvRotation = mvRotation;
        grabber->mvPaused = mvPaused.load();
    }
    grabber->mpRun(mvCapturePreview);
    {
        TVKVisibleMutexLocker locker(&mvLiveMutex);
        mvLiveGrabber = nullptr;
    }
    delete grabber;
    gfVisibleHandOverRelease(this);
}

void TVKScreenGrabberThread::mpStart(bool aCapturePreview)
{
    if (isRunning())
        return;
    gfLog(gLogDebug, QStringLiteral("Starting screen grabber thread."));
    mvCapturePreview = aCapturePreview;
    start(QThread::InheritPriority);
}

void TVKScreenGrabberThread::mpStop()
{
    if (!isRunning())
        return;
    gfLog(gLogDebug, QStringLiteral("Stopping screen grabbing thread."));
    int waited = 0;
    do {
        mfOnLiveGrabber([](TVKScreenGrabber *grabber) { grabber->mvStop = true; });
        if (wait(50)) {
            gfVisibleHandOverAcquire(this);
            break;
        }
        waited += 50;
        if (waited % 1000 == 0)
            gfLog(gLogDebug,
                  QStringLiteral("Still attempting to stop screen grabbing thread. %1s").arg(waited / 1000));
        if (waited > 8000) {
            gfLog(gLogError, QStringLiteral("Screen grabbing thread did not stop within 8 seconds."));
            return;
        }
    } while (isRunning());
}

void TVKScreenGrabberThread::mpPause()
{
    if (mvPaused)
        return;
    gfLog(gLogDebug, QStringLiteral("Pausing screen grabber."));
    TVKVisibleMutexLocker locker(&mvLiveMutex);
    mvPaused = true;
    if (mvLiveGrabber)
        mvLiveGrabber->mvPaused = true;
}

void TVKScreenGrabberThread::mpResume()
{
    if (!mvPaused)
        return;
    gfLog(gLogDebug, QStringLiteral("Resuming screen grabber."));
    TVKVisibleMutexLocker locker(&mvLiveMutex);
    mvPaused = false;
    if (mvLiveGrabber)
        mvLiveGrabber->mvPaused = false;
}

void TVKScreenGrabberThread::mpSetCaptureAlphaBlending(bool enabled)
{
    TVKVisibleMutexLocker locker(&mvLiveMutex);
    if (enabled == mvCaptureAlphaBlending)
        return;
    mvCaptureAlphaBlending = enabled;
    if (mvLiveGrabber)
        mvLiveGrabber->mvCaptureAlphaBlending = enabled;
}

void TVKScreenGrabberThread::mpSetAVSyncTestEnabled(bool enabled)
{
    TVKVisibleMutexLocker locker(&mvLiveMutex);
    if (enabled == mvAVSyncTest)
        return;
    mvAVSyncTest = enabled;
    if (mvLiveGrabber)
        mvLiveGrabber->mvAVSyncTest = enabled;
}

void TVKScreenGrabberThread::mpSetScreenId(int screenId)
{
    TVKVisibleMutexLocker locker(&mvLiveMutex);
    mvScreenId = screenId;
    if (mvLiveGrabber)
        mvLiveGrabber->mvScreenId = screenId;
}

void TVKScreenGrabberThread::mpSetCaptureRegion(int left, int top, int right, int bottom)
{
    TVKVisibleMutexLocker locker(&mvLiveMutex);
    mvCaptureLeft = left;
    mvCaptureTop = top;
    mvCaptureRight = right;
    mvCaptureBottom = bottom;
    if (mvLiveGrabber) {
        mvLiveGrabber->mvCaptureLeft = left;
        mvLiveGrabber->mvCaptureTop = top;
        mvLiveGrabber->mvCaptureRight = right;
        mvLiveGrabber->mvCaptureBottom = bottom;
    }
}

void TVKScreenGrabberThread::mpSetRotation(int quarterTurns)
{
    TVKVisibleMutexLocker locker(&mvLiveMutex);
    mvRotation = quarterTurns;
    if (mvLiveGrabber)
        mvLiveGrabber->mvRotation = quarterTurns;
}

void TVKScreenGrabberThread::mpSetScaledResolution(int width, int height, int paddingX, int paddingY)
{
    TVKVisibleMutexLocker locker(&mvLiveMutex);
    if (width == mvTargetWidth && height == mvTargetHeight && paddingX == mvPaddingX &&
        paddingY == mvPaddingY)
        return;
    mvTargetWidth = width;
    mvTargetHeight = height;
    mvPaddingX = paddingX;
    mvPaddingY = paddingY;
    if (mvLiveGrabber) {
        TVKVisibleMutexLocker sizeLocker(&mvLiveGrabber->mvSizeMutex);
        mvLiveGrabber->mvTargetWidth = width;
        mvLiveGrabber->mvTargetHeight = height;
        mvLiveGrabber->mvPaddingX = paddingX;
        mvLiveGrabber->mvPaddingY = paddingY;
    }
}

void TVKScreenGrabberThread::mpSetInputDesktopOverlay(const QString &overlay)
{
    if (overlay == mvInputDesktopOverlay)
        return;
    const bool wasRunning = isRunning();
    mpStop();
    {
        TVKVisibleMutexLocker locker(&mvLiveMutex);
        mvInputDesktopOverlay = overlay;
        if (mvLiveGrabber)
            mvLiveGrabber->mvInputDesktopOverlay = overlay;
    }
    if (wasRunning)
        mpStart(mvCapturePreview);
}

void TVKScreenGrabberThread::mpRequestFullFrame()
{
    mfOnLiveGrabber([](TVKScreenGrabber *grabber) { grabber->mvFullFrameRequest = true; });
}

void TVKScreenGrabberThread::mpRequestPreview()
{
    mfOnLiveGrabber([](TVKScreenGrabber *grabber) { grabber->mvPreviewRequest = true; });
}

void TVKScreenGrabberThread::mpBackupComposition()
{
    mfOnLiveGrabber([](TVKScreenGrabber *grabber) { grabber->mvCompositionBackupRequest = true; });
}
