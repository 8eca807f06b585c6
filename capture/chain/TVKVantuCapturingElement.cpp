#include "TVKVantuCapturingElement.h"

#include "CGrabix.h"
#include "GrabixLibraries.h"
#include "GrabixSettings.h"
#include "ICLoggerModel.h"
#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberImage.h"
#include "TVKTimestampProvider.h"

#include <cstring>

namespace {

const QString kHolder = QStringLiteral("TVKVantuCapturingElement");

// One engine for the whole process, shared by every element (made and dropped on the grabber's
// thread, one run at a time).
CGrabix *sgGrabix = nullptr;

int frameCallback(const GrabixImageBlock *block, void *user, unsigned int timestamp)
{
    return static_cast<TVKVantuCapturingElement *>(user)->mpProcessFrame(block, timestamp);
}

} // namespace

std::uint64_t TVKGrabixTimestampProvider::GetTimestamp()
{
    return mvProvider ? mvProvider->mpGetTimestamp() : 0;
}

TVKVantuCapturingElement::TVKVantuCapturingElement(int engineType, TVKTimestampProvider *provider,
                                                   int screenId, int left, int top, int right, int bottom,
                                                   int rotation)
    : TVKCapturingElementBase(kHolder), mvTimestampProvider(new TVKGrabixTimestampProvider(provider)),
      mvScreenId(screenId), mvCapturingMethod(engineType)
{
    gfLog(gLogDebug, "[TVKVantuCapturingElement::TVKVantuCapturingElement] Begin");
    mvCaptureWidth = right - left + 1;
    mvCaptureHeight = bottom - top + 1;
    mvRotation = rotation;
    mfApplyCapturingMethod(mvCapturingMethod);
    mpCreateGrabix();
    mpStartCapture();
    gfLog(gLogDebug, "[TVKVantuCapturingElement::TVKVantuCapturingElement] End");
}

TVKVantuCapturingElement::~TVKVantuCapturingElement()
{
    mpStop();
    RestoreGrabixSystemSettings();
    delete mvTimestampProvider;
}

bool TVKVantuCapturingElement::mfApplyCapturingMethod(int method)
{
    BackupDwmComposition();
    if (method == 2) {
        gfLog(gLogDebug, "Vantu BASIC capturing engine is running.");
        SetDwmComposition(false);
    } else if (method == 3) {
        gfLog(gLogDebug, "Vantu ADVANCED capturing engine is running.");
        RestoreDwmComposition();
    } else {
        gfLog(gLogDebug, "mvCapturingMethod parameter is invalid. Exiting.");
        return false;
    }
    SetHookletCaptureEnabled(true);
    SetDirectDrawEmulationOnly(1);
    return true;
}

bool TVKVantuCapturingElement::mpCreateGrabix()
{
    gfLog(gLogDebug, "[TVKVantuCapturingElement::mpCreateGrabix] Creating Vantu capture engine.");
    if (!sgGrabix)
        sgGrabix = new CGrabix;
    sgGrabix->SetTimestampProvider(mvTimestampProvider);
    return true;
}

bool TVKVantuCapturingElement::mpReleaseGrabix()
{
    gfLog(gLogDebug, "Releasing Vantu capture engine.");
    if (!sgGrabix)
        return false;
    delete sgGrabix;
    sgGrabix = nullptr;
    return true;
}

CGrabix *TVKVantuCapturingElement::mpGetGrabix()
{
    return sgGrabix;
}

void TVKVantuCapturingElement::mpPushData(TVKScreenGrabberDataBase *item)
{
    if (!mvEngineRunning.load()) {
        // Nothing would ever fill it: let it go back to its pool at once.
        item->mpLock(kHolder);
        item->mpUnlock(kHolder);
        return;
    }
    {
        std::lock_guard<std::mutex> locker(mvPendingMutex);
        mvPending.append(TVKScreenGrabberDataWrapper(kHolder, item));
    }
    mvFrameSemaphore.release();
}

void TVKVantuCapturingElement::mpSetCaptureRegion(int x, int y, int width, int height,
                                                  bool captureAlphaBlending, int rotation)
{
    if (!mfStoreCaptureRegion(x, y, width, height, captureAlphaBlending, rotation))
        return;
    mpStop();
    mpStartCapture();
    mpStop();
    mpStartCapture();
}

void TVKVantuCapturingElement::mpSetPaused(bool paused)
{
    if (paused == mvPaused)
        return;
    mvPaused = paused;
    if (!sgGrabix)
        return;
    if (paused)
        sgGrabix->Pause();
    else
        sgGrabix->Resume();
}

void TVKVantuCapturingElement::mpStartCapture()
{
    while (mvFrameSemaphore.available() > 0)
        mvFrameSemaphore.tryAcquire(1, 10);
    mvStop = false;
    if (!sgGrabix)
        return;
    if (mvCapturingMethod == 2)
        sgGrabix->SetRasterOp(GRABIX_SRCCOPY);
    else if (mvCapturingMethod == 3)
        sgGrabix->SetRasterOp(GRABIX_SRCCOPY | GRABIX_CAPTUREBLT);
    sgGrabix->SetScreenCapture(mvScreenId);
    gfLog(
        gLogDebug,
        QString("[TVKVantuCapturingElement::mpStartCapture] Initializing Vantu capture engine. ScreenID: %1 "
                "Width: %2 Height: %3")
            .arg(mvScreenId)
            .arg(mvCaptureWidth)
            .arg(mvCaptureHeight));
    if (mvCaptureWidth == 0 || mvCaptureHeight == 0) {
        sgGrabix->GetWindowSize(&mvCaptureWidth, &mvCaptureHeight);
        gfLog(gLogDebug,
              QString("[TVKVantuCapturingElement::mpStartCapture] Width and height is retrieved from Grabix. "
                      "Width: %1 Height: %2")
                  .arg(mvCaptureWidth)
                  .arg(mvCaptureHeight));
    }
    sgGrabix->SetRotation(0);
    sgGrabix->SetRectDist(10000);
    unsigned short bits = 0;
    sgGrabix->GetWindowBitCount(&bits);
    sgGrabix->SetCursorMode(0);
    sgGrabix->SetMaxFPS(30);
    sgGrabix->SetBitCount(4);
    sgGrabix->SetSourceSizeFromWindow(false);
    gfLog(gLogDebug, "[TVKVantuCapturingElement::mpStartCapture] Opening Vantucapturing engine.");
    const int opened = sgGrabix->Open(&frameCallback, this, mvCaptureWidth, mvCaptureHeight);
    if (opened != 0) {
        gfLog(gLogError,
              QString("[TVKVantuCapturingElement::mpStartCapture] Vantu capture engine could not be opened "
                      "(%1); frames are released unfilled.")
                  .arg(opened));
        mvEngineRunning = false;
        mfDropPending();
        return;
    }
    gfLog(gLogDebug, "[TVKVantuCapturingElement::mpStartCapture] Starting Vantucapturing engine.");
    mvEngineRunning = true;
    if (!sgGrabix->Start()) {
        mvEngineRunning = false;
        gfLog(gLogError,
              "[TVKVantuCapturingElement::mpStartCapture] Vantu capture engine could not be started; "
              "frames are released unfilled.");
        mfDropPending();
        return;
    }
    gfLog(gLogDebug, "[TVKVantuCapturingElement::mpStartCapture] Vantu capture engine started.");
}

void TVKVantuCapturingElement::mpStop()
{
    mvFrameSemaphore.release();
    mvStop = true;
    if (!sgGrabix)
        return;
    gfLog(gLogDebug, "Stopping Vantu capture engine.");
    sgGrabix->Close();
    mvEngineRunning = false;
    gfLog(gLogDebug, "Stopping Vantu capture engine. After Close().");
    gfLog(gLogDebug, "Stopping Vantu capture engine. Releasing pending data items.");
    mvFrameSemaphore.release(100);
    mfDropPending();
    gfLog(gLogDebug, "Stopping Vantu capture engine. Pending data items released.");
}

void TVKVantuCapturingElement::mfDropPending()
{
    QVector<TVKScreenGrabberDataWrapper> dropped;
    std::lock_guard<std::mutex> locker(mvPendingMutex);
    dropped.swap(mvPending);
}

int TVKVantuCapturingElement::mpGetPendingCount()
{
    std::lock_guard<std::mutex> locker(mvPendingMutex);
    return mvPending.size();
}

int TVKVantuCapturingElement::mpProcessFrame(const GrabixImageBlock *block, quint32 timestamp)
{
    // Waits for a pushed item, but never past a stop: the engine's close waits for this thread.
    while (!mvFrameSemaphore.tryAcquire(1, 50)) {
        if (mvStop.load())
            break;
    }
    if (mvStop.load()) {
        mfDropPending();
        return 0;
    }
    std::lock_guard<std::mutex> locker(mvPendingMutex);
    if (mvPending.isEmpty())
        return 0;
    const TVKScreenGrabberDataWrapper wrapper = mvPending.takeFirst();
    auto *item = dynamic_cast<TVKScreenGrabberData *>(wrapper.mpGetData());
    if (!item)
        return 0;
    item->mvPipelineTimer.start();
    item->mvTimestamp = timestamp;
    item->mvPartialUpdate = true;
    item->mvDirtyRegion += QRect(0, 0, mvCaptureWidth, mvCaptureHeight);
    TVKScreenGrabberImage *image = item->mpGetCurrentImage();
    const bool sized = image && image->mpSetProperties(mvCaptureWidth, mvCaptureHeight, QImage::Format_RGB32);
    if (block->width != mvCaptureWidth || block->height != mvCaptureHeight) {
        gfLog(gLogDebug, QString("Mismatch in framebuffer size! -> Expected: %1x%2 Actual: %3x%4")
                             .arg(mvCaptureWidth)
                             .arg(mvCaptureHeight)
                             .arg(block->width)
                             .arg(block->height));
        item->mpSetCurrentImage(nullptr);
        item->mpSetSpareImage(nullptr);
        return -1;
    }
    if (!sized || !image->mpGetBuffer()) {
        gfLog(gLogError, "[TVKVantuCapturingElement::mpProcessFrame] Target buffer is NULL.");
        item->mpSetCurrentImage(nullptr);
        item->mpSetSpareImage(nullptr);
        return -1;
    }
    const bool reversed = block->reversed != 0;
    if (reversed != mvReversed) {
        mvReversed = reversed;
        gfLog(gLogWarn, reversed ? "[TVKVantuCapturingElement::mpProcessFrame] Frame is reversed."
                                 : "[TVKVantuCapturingElement::mpProcessFrame] Frame is no longer reversed.");
    }
    const std::size_t rowBytes = std::size_t(mvCaptureWidth) * 4;
    for (int row = 0; row < mvCaptureHeight; ++row) {
        const int sourceRow = reversed ? mvCaptureHeight - 1 - row : row;
        std::memcpy(image->mpGetScanLine(row), block->data + std::size_t(sourceRow) * rowBytes, rowBytes);
    }
    if (mvNextElement)
        mvNextElement->mpPushData(item);
    return 0;
}
