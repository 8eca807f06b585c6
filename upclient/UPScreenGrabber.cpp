#include "UPScreenGrabber.h"

#include "ICLoggerModel.h"
#include "TVKScreenGrabberImage.h"
#include "UPCapturingElement.h"
#include "UPData.h"
#include "UPH264EncodingElement.h"
#include "UPImageElements.h"
#include "UPThreadChangeElement.h"
#include "UPVantuCapturingElement.h"
#include "UPVideoOutputElement.h"

#include <QThread>

#include <atomic>

namespace {

const QString kHolder = QStringLiteral("UPScreenGrabber");
const QString kCapture = QStringLiteral("UPCapturingElement");
const QString kHandOver = QStringLiteral("UPThreadChangeElement");
const QString kOutput = QStringLiteral("UPVideoOutputElement");

std::atomic<int> sgDataSerial{0};
std::atomic<int> sgImageSerial{0};
std::atomic<int> sgTempImageSerial{0};

} // namespace

UPScreenGrabber::UPScreenGrabber(TVKTimestampProvider *provider) : UPPipeline(provider)
{
    mvTickTimer.setSingleShot(true);
    mvTickTimer.setInterval(kTickMs);
    connect(&mvTickTimer, &QTimer::timeout, this, &UPScreenGrabber::onTickTimeout);
    mvStatsTimer.setInterval(kStatsMs);
    connect(&mvStatsTimer, &QTimer::timeout, this, &UPScreenGrabber::onStatsTimeout);
}

UPScreenGrabber::~UPScreenGrabber()
{
    stop();
    mvTickTimer.stop();
    mvStatsTimer.stop();
    mfReleaseImagePools();
}

UPData *UPScreenGrabber::createData(TVKTimestampProvider *provider)
{
    return new UPScreenGrabberData(++sgDataSerial, provider);
}

TVKScreenGrabberImage *UPScreenGrabber::mfGetImage(QList<TVKScreenGrabberImage *> &pool, bool temp)
{
    if (TVKScreenGrabberImage *image = upTakeFreeItem(pool))
        return image;
    if (pool.size() >= kMaxImagesPerPool)
        return nullptr;
    auto *image = new TVKScreenGrabberImage(temp ? ++sgTempImageSerial : ++sgImageSerial);
    image->mpLock(QString());
    gfLog(gLogDebug, QStringLiteral("Creating new screen grabber image buffer."));
    pool.append(image);
    return image;
}

UPScreenGrabberData *UPScreenGrabber::mfGetFrame()
{
    auto *frame = static_cast<UPScreenGrabberData *>(getData());
    if (!frame)
        return nullptr;
    frame->mpLock(kHolder);
    frame->mpSetImage(nullptr);
    frame->mpSetTempImage(nullptr);
    TVKScreenGrabberImage *image = mfGetImage(mvImagePool, false);
    if (image) {
        image->mpLock(kHolder);
        TVKScreenGrabberImage *temp = mfGetImage(mvTempImagePool, true);
        if (temp) {
            frame->mpSetImage(image);
            frame->mpSetTempImage(temp);
        }
        image->mpUnlock(kHolder);
        if (temp)
            return frame;
    }
    frame->mpUnlock(kHolder);
    return nullptr;
}

void UPScreenGrabber::setParameters(const UPScreenGrabberParameters &parameters)
{
    mvParameters = parameters;
    mfApplyParameters();
    updateState();
}

void UPScreenGrabber::setDescriptor(const QString &descriptor)
{
    mvDescriptor = descriptor;
    if (auto *output = findElement<UPVideoOutputElement>(kOutput))
        output->mpSetDescriptor(descriptor);
}

void UPScreenGrabber::mfApplyParameters()
{
    if (auto *capture = findElement<UPCapturingElementBase>(kCapture)) {
        const QRect &r = mvParameters.captureRect;
        capture->mpSetCaptureRegion(r, mvParameters.captureAlphaBlending, mvParameters.rotationQuarterTurns,
                                    mvParameters.capturedDisplayId, mvParameters.capturingEngineType);
    }
    auto *output = findElement<UPVideoOutputElement>(kOutput);
    if (output && !mvParameters.encryptionKey.isEmpty() && !mvParameters.authenticationKey.isEmpty())
        output->mpSetKeys(mvParameters.encryptionKey, mvParameters.authenticationKey);
}

void UPScreenGrabber::updateState()
{
    UPPipeline::updateState();
    if (mvPaused || !mvRunning) {
        mvTickTimer.stop();
        mvStatsTimer.stop();
    } else {
        mvStatsTimer.start();
        mvStatsElapsed.restart();
        onTickTimeout();
    }
    mfApplyParameters();
}

void UPScreenGrabber::buildPipeline()
{
    const float cpu = float(mvParameters.maximumCpuLoad) / 100.0f;
    UPCapturingElementBase *capture = nullptr;
    if (mvParameters.capturingEngineType == 1) {
        capture = new UPCapturingElement;
        capture->mpSetMaxCpuLoad(cpu);
    } else {
        capture = new UPVantuCapturingElement(mvParameters.capturingEngineType, mvTimestampProvider,
                                              mvParameters.capturedDisplayId, mvParameters.captureRect,
                                              mvParameters.rotationQuarterTurns);
    }
    capture->mpSetMaxFrameRate(25);
    addElement(capture);

    auto *handOver = new UPThreadChangeElement;
    handOver->mpSetMaxCpuLoad(cpu);
    handOver->start(QThread::InheritPriority);
    addElement(handOver);
    capture->mpLinkTo(handOver);

    auto *scaling = new UPScalingElement;
    scaling->mpSetEnabled(true);
    addElement(scaling);
    handOver->mpLinkTo(scaling);

    auto *padding = new UPPaddingElement;
    padding->mpSetEnabled(true);
    addElement(padding);
    scaling->mpLinkTo(padding);

    auto *end = new UPScreenGrabberEndElement;
    addElement(end);

    auto *encoder = new UPH264EncodingElement;
    addElement(encoder);
    padding->mpLinkTo(encoder);

    auto *output = new UPVideoOutputElement(mvConnectionClient, mvHost, mvDescriptor);
    addElement(output);
    encoder->mpLinkTo(output);
    output->mpLinkTo(end);

    QList<UPScreenGrabberData *> collected;
    while (collected.size() < 2 * kMaxDataItems) {
        UPScreenGrabberData *frame = mfGetFrame();
        if (!frame)
            break;
        collected.append(frame);
    }
    for (UPScreenGrabberData *frame : collected) {
        frame->mpSetImage(nullptr);
        frame->mpSetTempImage(nullptr);
        frame->mpUnlock(kHolder);
    }
    mfApplyParameters();
}

void UPScreenGrabber::onTickTimeout()
{
    mvTickTimer.start();
    const UPStreamDescription &stream = mvParameters.actualStream;
    if (stream.width < 0 || stream.height < 0) {
        gfLog(gLogDebug,
              QStringLiteral("[UPScreenGrabber::onTickTimeout]: not adding frames to pipeline because "
                             "resolution is not valid ..."));
        return;
    }
    UPElement *capture = findElement(kCapture);
    if (!capture)
        return;
    QElapsedTimer work;
    work.start();
    while (work.elapsed() < 50) {
        UPScreenGrabberData *frame = mfGetFrame();
        if (!frame)
            break;
        frame->mvTargetWidth = stream.width;
        frame->mvTargetHeight = stream.height;
        frame->mvHorPadding = stream.horPadding;
        frame->mvVerPadding = stream.verPadding;
        frame->mvFrameNumber = ++mvNextFrameNumber;
        frame->mvAvSyncTestEnabled = mvParameters.avSyncTestEnabled;
        frame->mvTargetBitrate = mvParameters.targetBitrate;
        frame->mvCaptureTimer.restart();
        frame->mvLastUsedTimer.restart();
        frame->mvKeyFrame = 0;
        frame->mvScaledAhead = false;
        frame->mvPaddedAhead = false;
        // Room for the padded picture from the first grab on: padding then works where the picture
        // lies, and the capture's memory for this image is made once.
        frame->mpGetImage()->mpReserve(stream.width, stream.height, QImage::Format_RGB32);
        capture->mpPushData(frame);
        frame->mpUnlock(kHolder);
    }
}

void UPScreenGrabber::mfLogImages(const QList<TVKScreenGrabberImage *> &pool, const QString &kind,
                                  const QString &freeText)
{
    int free = 0;
    for (TVKScreenGrabberImage *image : pool) {
        if (!image->mpIsInUse()) {
            ++free;
            continue;
        }
        const QStringList owners = image->mpGetLockOwners();
        gfLog(gLogDebug, QStringLiteral("\t\t* %1 %2 has refcount %3.")
                             .arg(kind)
                             .arg(image->mpGetId())
                             .arg(owners.size() + 1));
        for (const QString &owner : owners)
            gfLog(gLogDebug, QStringLiteral("\t\t -> locked by %1").arg(owner));
    }
    gfLog(gLogDebug, freeText.arg(free).arg(pool.size()));
}

void UPScreenGrabber::onStatsTimeout()
{
    if (ICLoggerModel::mpGetInstance()->mpHasObservers()) {
        gfLog(gLogDebug, QStringLiteral("Screen scraping stats:"));
        gfLog(gLogDebug, QStringLiteral("======================"));
        auto *handOver = findElement<UPThreadChangeElement>(kHandOver);
        if (handOver && handOver->isFinished())
            gfLog(gLogDebug, QStringLiteral("\tThe capturing thread change element is no longer running."));
        gfLog(gLogDebug, mvPaused ? QStringLiteral("\tState: paused") : QStringLiteral("\tState: running"));
        gfLog(gLogDebug, QStringLiteral("\tFramerate: %1 fps").arg(double(mvParameters.maximumFrameRate)));
        gfLog(gLogDebug, QStringLiteral("\tData items:"));
        gfLog(gLogDebug, QStringLiteral("\t\tNumber of data elements in thread change element: %1.")
                             .arg(handOver ? handOver->mpGetQueueLength() : 0));
        int free = 0;
        for (UPData *item : qAsConst(mvDataItems)) {
            if (!item->mpIsInUse()) {
                ++free;
                continue;
            }
            const QStringList owners = item->mpGetLockOwners();
            gfLog(gLogDebug, QStringLiteral("\t\t* Data %1 has refcount %2 and was last used %3 ms ago.")
                                 .arg(item->mpGetId())
                                 .arg(owners.size() + 1)
                                 .arg(item->mvLastUsedTimer.isValid() ? item->mvLastUsedTimer.elapsed() : 0));
            for (const QString &owner : owners)
                gfLog(gLogDebug, QStringLiteral("\t\t -> locked by %1").arg(owner));
        }
        gfLog(gLogDebug, QStringLiteral("\t\tFree datas: %1/%2.").arg(free).arg(mvDataItems.size()));
        gfLog(gLogDebug, QStringLiteral("\tImage items:"));
        mfLogImages(mvImagePool, QStringLiteral("Image"), QStringLiteral("\t\tFree images: %1/%2."));
        gfLog(gLogDebug, QStringLiteral("\tTemp image items:"));
        mfLogImages(mvTempImagePool, QStringLiteral("Temp image"),
                    QStringLiteral("\t\tFree temp images: %1/%2."));
    }
    mvStatsElapsed.restart();
}

void UPScreenGrabber::mfWaitForFrames()
{
    int waited = 0;
    QString lastOwner;
    for (;;) {
        bool waiting = false;
        for (UPData *item : qAsConst(mvDataItems)) {
            if (!item->mpIsInUse())
                continue;
            const QStringList owners = item->mpGetLockOwners();
            const QString owner = owners.value(0);
            if (owner.startsWith(QStringLiteral("sgVideoDataAvailable")))
                continue;
            waiting = true;
            if (owner != lastOwner) {
                gfLog(gLogDebug, QStringLiteral("-> Waiting because <<%1>> is still locking data item %2.")
                                     .arg(owner)
                                     .arg(item->mpGetId()));
                lastOwner = owner;
            }
        }
        QThread::msleep(20);
        waited += 20;
        if (!waiting)
            break;
        if (waited > kStopWaitMs) {
            gfLog(gLogError,
                  QStringLiteral("Not all data items were fully processed before screen grabber thread "
                                 "was stopped after five seconds."));
            break;
        }
    }
    gfLog(gLogDebug, QStringLiteral("Time waited to process data events: %1 ms.").arg(waited));
}

void UPScreenGrabber::destroyPipeline()
{
    if (auto *capture = findElement<UPCapturingElementBase>(kCapture))
        capture->mpStop();
    pause();
    mvTickTimer.stop();
    mvStatsTimer.stop();
    mfWaitForFrames();
    // Threads first: the capture threads, the hand-over thread and the output's thread reach the
    // other elements.
    mfReleaseElements({kCapture, kHandOver, kOutput});
    mfReleaseDataItems();
    mfReleaseImagePools();
}

void UPScreenGrabber::mfReleaseImagePools()
{
    for (QList<TVKScreenGrabberImage *> *pool : {&mvImagePool, &mvTempImagePool}) {
        const QList<TVKScreenGrabberImage *> images = *pool;
        pool->clear();
        for (TVKScreenGrabberImage *image : images)
            image->mpUnlock(QString());
    }
}
