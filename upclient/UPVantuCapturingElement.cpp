#include "UPVantuCapturingElement.h"

#include "CGrabix.h"
#include "GrabixSettings.h"
#include "ICLoggerModel.h"
#include "TVKScreenGrabberImage.h"
#include "TVKTimestampProvider.h"
#include "TVKVantuCapturingElement.h"
#include "UPData.h"

#include <cstring>

namespace {

const QString kName = QStringLiteral("UPCapturingElement");
const QString kQueueHolder = QStringLiteral("UPVantuCapturingElement");

// Made on the first element and kept until the process ends; elements use it one at a time, on
// the grabber's thread.
CGrabix *sgGrabix = nullptr;

int frameCallback(const GrabixImageBlock *block, void *user, unsigned int timestamp)
{
    return static_cast<UPVantuCapturingElement *>(user)->mpProcessFrame(block, timestamp);
}

void releaseImages(TVKScreenGrabberDataBase *data)
{
    auto *frame = dynamic_cast<UPScreenGrabberData *>(data);
    if (frame) {
        frame->mpSetImage(nullptr);
        frame->mpSetTempImage(nullptr);
    }
}

} // namespace

std::uint64_t UPGrabixTimestampProvider::GetTimestamp()
{
    return mvProvider ? mvProvider->mpGetTimestamp() : 0;
}

UPVantuCapturingElement::UPVantuCapturingElement(int engineType, TVKTimestampProvider *provider,
                                                 int displayId, const QRect &region, int rotation)
    : UPCapturingElementBase(kName), mvTimestampSource(new UPGrabixTimestampProvider(provider)),
      mvCapturingMethod(engineType)
{
    gfLog(gLogDebug, QStringLiteral("[UPVantuCapturingElement::UPVantuCapturingElement] Begin"));
    mvRegion = region;
    mvRotation = rotation;
    mvDisplayId = displayId;
    mvEngineType = engineType;
    TVKVantuCapturingElement::mfApplyCapturingMethod(mvCapturingMethod);
    if (!sgGrabix) {
        gfLog(gLogDebug,
              QStringLiteral("[UPVantuCapturingElement::mpCreateGrabix] Creating Vantu capture engine."));
        sgGrabix = new CGrabix;
    }
    sgGrabix->SetTimestampProvider(mvTimestampSource.get());
    gfLog(gLogDebug, QStringLiteral("[UPVantuCapturingElement::UPVantuCapturingElement] End"));
}

UPVantuCapturingElement::~UPVantuCapturingElement()
{
    mpStop();
    RestoreGrabixSystemSettings();
    if (sgGrabix)
        sgGrabix->SetTimestampProvider(nullptr);
}

CGrabix *UPVantuCapturingElement::mpGetGrabix()
{
    return sgGrabix;
}

void UPVantuCapturingElement::mpSetEnabled(bool enabled)
{
    UPElement::mpSetEnabled(enabled);
    mpSetPaused(!enabled);
}

void UPVantuCapturingElement::mpPushData(TVKScreenGrabberDataBase *data)
{
    {
        std::lock_guard<std::mutex> locker(mvQueueMutex);
        mvQueue.append(TVKScreenGrabberDataWrapper(kQueueHolder, data));
    }
    mvFramesAvailable.release();
}

void UPVantuCapturingElement::mpSetPaused(bool paused)
{
    if (paused == mvPausedState)
        return;
    mvPausedState = paused;
    if (paused)
        mfPauseCapture();
    else if (mvStarted && sgGrabix)
        sgGrabix->Resume();
    else
        mfStartCapture();
}

bool UPVantuCapturingElement::mpSetCaptureRegion(const QRect &region, bool alphaBlending, int rotation,
                                                 int displayId, int engineType)
{
    if (region == mvRegion && alphaBlending == mvAlphaBlending && rotation == mvRotation &&
        displayId == mvDisplayId && engineType == mvEngineType)
        return false;
    mvCapturingMethod = engineType;
    if (engineType == 2) {
        gfLog(gLogDebug, QStringLiteral("Vantu BASIC capturing engine is running."));
        SetDwmComposition(false);
    } else if (engineType == 3) {
        gfLog(gLogDebug, QStringLiteral("Vantu ADVANCED capturing engine is running."));
        RestoreDwmComposition();
    }
    UPCapturingElementBase::mpSetCaptureRegion(region, alphaBlending, rotation, displayId, engineType);
    if (mvStarted) {
        mpStop();
        mfStartCapture();
    }
    return true;
}

void UPVantuCapturingElement::mfStartCapture()
{
    if (mvStarted)
        return;
    while (mvFramesAvailable.tryAcquire(1, 10)) {
    }
    {
        std::lock_guard<std::mutex> locker(mvQueueMutex);
        mvQueue.clear();
    }
    mvStopping = false;
    if (!sgGrabix)
        return;
    if (mvCapturingMethod == 2)
        sgGrabix->SetRasterOp(GRABIX_SRCCOPY);
    else if (mvCapturingMethod == 3)
        sgGrabix->SetRasterOp(GRABIX_SRCCOPY | GRABIX_CAPTUREBLT);
    sgGrabix->SetScreenCapture(mvDisplayId);
    int width = mvRegion.width();
    int height = mvRegion.height();
    gfLog(gLogDebug,
          QStringLiteral("[UPVantuCapturingElement::mpStartCapture] Initializing Vantu capture engine. "
                         "ScreenID: %1 Width: %2 Height: %3")
              .arg(mvDisplayId)
              .arg(width)
              .arg(height));
    if (width == 0 || height == 0) {
        sgGrabix->GetWindowSize(&width, &height);
        mvRegion = QRect(mvRegion.left(), mvRegion.top(), width, height);
        gfLog(gLogDebug,
              QStringLiteral("[UPVantuCapturingElement::mpStartCapture] Width and height is retrieved "
                             "from Grabix. Width: %1 Height: %2")
                  .arg(width)
                  .arg(height));
    }
    sgGrabix->SetRotation(0);
    sgGrabix->SetRectDist(10000);
    unsigned short bits = 0;
    sgGrabix->GetWindowBitCount(&bits);
    sgGrabix->SetCursorMode(0);
    sgGrabix->SetMaxFPS(mvMaxFrameRate);
    sgGrabix->SetBitCount(4);
    sgGrabix->SetSourceSizeFromWindow(0);
    gfLog(gLogDebug,
          QStringLiteral("[UPVantuCapturingElement::mpStartCapture] Opening Vantucapturing engine."));
    const int result = sgGrabix->Open(&frameCallback, this, width, height);
    gfLog(gLogDebug,
          QStringLiteral(
              "[UPVantuCapturingElement::mpStartCapture] Vantucapturing engine opened, return value %1")
              .arg(result));
    sgGrabix->Start();
    mvStarted = true;
    gfLog(gLogDebug,
          QStringLiteral("[UPVantuCapturingElement::mpStartCapture] Vantu capture engine started."));
}

void UPVantuCapturingElement::mfReleaseQueue()
{
    QVector<TVKScreenGrabberDataWrapper> released;
    {
        std::lock_guard<std::mutex> locker(mvQueueMutex);
        for (const TVKScreenGrabberDataWrapper &wrapper : mvQueue)
            releaseImages(wrapper.mpGetData());
        while (mvFramesAvailable.tryAcquire())
            ;
        released.swap(mvQueue);
    }
}

void UPVantuCapturingElement::mfPauseCapture()
{
    if (sgGrabix)
        sgGrabix->Pause();
    gfLog(gLogDebug,
          QStringLiteral("[UPVantuCapturingElement::mpPauseCapture] Releasing %1 data items. Items "
                         "available in semaphore: %2")
              .arg(mpGetQueueLength())
              .arg(mvFramesAvailable.available()));
    mfReleaseQueue();
}

void UPVantuCapturingElement::mpStop()
{
    if (!mvStarted)
        return;
    mvFramesAvailable.release();
    mvStopping = true;
    if (sgGrabix) {
        gfLog(gLogDebug, QStringLiteral("Stopping Vantu capture engine."));
        sgGrabix->Close();
        gfLog(gLogDebug, QStringLiteral("Stopping Vantu capture engine. After Close()."));
        gfLog(gLogDebug, QStringLiteral("Stopping Vantu capture engine. Releasing pending data items."));
        mvFramesAvailable.release(100);
        mfReleaseQueue();
        gfLog(gLogDebug, QStringLiteral("Stopping Vantu capture engine. Pending data items released."));
    }
    mvStarted = false;
}

int UPVantuCapturingElement::mpGetQueueLength()
{
    std::lock_guard<std::mutex> locker(mvQueueMutex);
    return mvQueue.size();
}

int UPVantuCapturingElement::mpProcessFrame(const GrabixImageBlock *block, quint32 timestamp)
{
    if (!mvFramesAvailable.tryAcquire())
        return 0;
    TVKScreenGrabberDataWrapper wrapper;
    {
        std::lock_guard<std::mutex> locker(mvQueueMutex);
        if (mvStopping) {
            for (const TVKScreenGrabberDataWrapper &queued : mvQueue)
                releaseImages(queued.mpGetData());
            while (mvFramesAvailable.tryAcquire())
                ;
            QVector<TVKScreenGrabberDataWrapper> released;
            released.swap(mvQueue);
            return 0;
        }
        if (mvQueue.isEmpty()) {
            gfLog(gLogWarn, QStringLiteral("[UPVantuCapturingElement::mpProcessFrame] No frame available."));
            return 0;
        }
        wrapper = mvQueue.takeFirst();
    }
    auto *frame = static_cast<UPScreenGrabberData *>(wrapper.mpGetData());
    frame->mvCaptureTimer.restart();
    frame->mvTimestamp = timestamp;
    const int width = mvRegion.width();
    const int height = mvRegion.height();
    TVKScreenGrabberImage *image = frame->mpGetImage();
    if (image)
        image->mpSetProperties(width, height, QImage::Format_RGB32);
    // The block's data is the engine's whole picture, whatever rectangle it reports as changed.
    if (block->width != width || block->height != height) {
        gfLog(gLogDebug, QStringLiteral("Mismatch in framebuffer size! -> Expected: %1x%2 Actual: %3x%4")
                             .arg(width)
                             .arg(height)
                             .arg(block->width)
                             .arg(block->height));
        releaseImages(frame);
        return -1;
    }
    if (!image || !image->mpGetBuffer()) {
        gfLog(gLogError, QStringLiteral("[UPVantuCapturingElement::mpProcessFrame] Target buffer is NULL."));
        releaseImages(frame);
        return -1;
    }
    const bool reversed = block->reversed != 0;
    if (reversed != mvFrameReversed) {
        mvFrameReversed = reversed;
        gfLog(gLogWarn, reversed
                            ? QStringLiteral("[UPVantuCapturingElement::mpProcessFrame] Frame is reversed.")
                            : QStringLiteral("[UPVantuCapturingElement::mpProcessFrame] Frame is no longer "
                                             "reversed."));
    }
    const int rowBytes = width * 4;
    if (reversed) {
        for (int y = 0; y < height; ++y)
            std::memcpy(image->mpGetScanLine(y), block->data + qptrdiff(height - 1 - y) * rowBytes,
                        size_t(rowBytes));
    } else {
        std::memcpy(image->mpGetBuffer(), block->data, size_t(rowBytes) * size_t(height));
    }
    if (mvNext)
        mvNext->mpPushData(frame);
    return 0;
}
