#include "TVKScreenGrabber.h"

#include "ICLoggerModel.h"
#include "TVKAVSyncElement.h"
#include "TVKCapturingElement.h"
#include "TVKCodec.h"
#include "TVKDataPropagationElement.h"
#include "TVKDesktop.h"
#include "TVKEncodingElement.h"
#include "TVKFindDifferencesElement.h"
#include "TVKH264EncodingElement.h"
#include "TVKPaddingElement.h"
#include "TVKPreviewCapturedEvent.h"
#include "TVKScalingElement.h"
#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberImage.h"
#include "TVKScreenGrabberThread.h"
#include "TVKServerPInterface.h"
#include "TVKThreadChangeElement.h"
#include "TVKTimestampProvider.h"
#include "TVKVantuCapturingElement.h"
#include "TVKVisibleMutexLocker.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>

namespace {

const QString kHolder = QStringLiteral("TVKScreenGrabber");
const int kPoolSize = 20;

// Never reset: ids keep growing across runs.
std::atomic<int> gImageCount{0};
std::atomic<int> gDataCount{0};

QString percent(qint64 part, qint64 whole)
{
    return QString::number(whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) * 100.0 : 0.0,
                           'f', 2);
}

} // namespace

struct TVKScreenGrabber::Pools
{
    QList<TVKScreenGrabberData *> data;
    QList<TVKScreenGrabberImage *> currentImages;
    QList<TVKScreenGrabberImage *> spareImages;
    int dataWait = 0;
    int imageWait = 0;
    int pausedTime = 0;
    int lastTargetWidth = -1;
    int lastTargetHeight = -1;
    bool wasPaused = false;

    TVKCapturingElementBase *capturing = nullptr;
    TVKThreadChangeElement *threadChange1 = nullptr;
    TVKAVSyncElement *avSync = nullptr;
    TVKScalingElement *scaling = nullptr;
    TVKPaddingElement *padding = nullptr;
    TVKThreadChangeElement *threadChange2 = nullptr;
    TVKScreenGrabberElement *encoderFront = nullptr;
    TVKFindDifferencesElement *findDifferences = nullptr;
    TVKScreenGrabberElement *encoding = nullptr;
    TVKDataPropagationElement *propagation = nullptr;
};

TVKScreenGrabber::TVKScreenGrabber(TVKServerPInterface *server, TVKScreenGrabberThread *thread,
                                   TVKTimestampProxy *timestampProvider)
    : mvServer(server), mvTimestampProvider(timestampProvider), mvThread(thread), mvDesktop(new TVKDesktop)
{
    mvClock.start();
    const QString inputDesktop = TVKDesktop::mpGetInputDesktopName();
    mvThreadDesktopName = TVKDesktop::mpGetThreadDesktopName();
    if (!mvServer->mfIsRunningInService()) {
        gfLog(gLogDebug,
              QStringLiteral(
                  "TVK is not running in a service. Name of input desktop: %1 - Name of thread desktop: %2.")
                  .arg(inputDesktop, mvThreadDesktopName));
        return;
    }
    gfLog(gLogDebug,
          QStringLiteral("TVK runs in a service. Name of input desktop: %1 - Name of thread desktop: %2.")
              .arg(inputDesktop, mvThreadDesktopName));
    if (inputDesktop != mvThreadDesktopName)
        mfSwitchDesktop();
}

TVKScreenGrabber::~TVKScreenGrabber()
{
    delete mvDesktop;
}

void TVKScreenGrabber::mfSwitchDesktop()
{
    QString error;
    TVKDesktop::mpSwitchToInputDesktop(error);
    QString name = TVKDesktop::mpGetThreadDesktopName();
    if (name != mvThreadDesktopName) {
        gfLog(gLogDebug, QStringLiteral("Thread desktop switched to: %1.").arg(name));
        mvThreadDesktopName = name;
        return;
    }
    gfLog(gLogDebug, QStringLiteral("Could not switch thread desktop to input desktop. %1").arg(error));
    QThread::msleep(1000);
    gfLog(gLogDebug, QStringLiteral("Re-trying to switch thread desktop to input desktop."));
    TVKDesktop::mpSwitchToInputDesktop(error);
    name = TVKDesktop::mpGetThreadDesktopName();
    if (name == mvThreadDesktopName)
        gfLog(gLogDebug,
              QStringLiteral("Second attempt to switch thread desktop to input desktop has failed also. %1.")
                  .arg(error));
}

void TVKScreenGrabber::mpRun(bool aCapturePreview)
{
    if (aCapturePreview) {
        gfLog(gLogDebug, QStringLiteral("Entering screen grabber thread to capture preview."));
        mpCapturePreview();
        gfLog(gLogDebug, QStringLiteral("Exiting screen grabber thread that captured preview."));
    } else {
        gfLog(gLogDebug, QStringLiteral("Entering screen grabber thread."));
        mpRunInStreamingMode();
        gfLog(gLogDebug, QStringLiteral("Exiting screen grabber thread."));
    }
}

TVKCapturingElementBase *TVKScreenGrabber::mfCreateCapturingElement(int engineType)
{
    if (engineType != TVKCapturingEngineTypeOwn) {
        gfLog(gLogDebug, QStringLiteral("Creating TVKVantuCapturingElement."));
        return new TVKVantuCapturingElement(engineType, mvTimestampProvider, mvScreenId, mvCaptureLeft,
                                            mvCaptureTop, mvCaptureRight, mvCaptureBottom, mvRotation);
    }
    gfLog(gLogDebug, QStringLiteral("Creating TVKCapturingElement."));
    return new TVKCapturingElement;
}

TVKScreenGrabberData *TVKScreenGrabber::mfGetScreenGrabberData(QList<TVKScreenGrabberData *> &pool,
                                                               int maximum, int &waited)
{
    while (true) {
        if (mvStop)
            return nullptr;
        for (int i = 0; i < pool.size(); ++i) {
            if (!pool[i]->mpIsInUse()) {
                TVKScreenGrabberData *item = pool.takeAt(i);
                pool.append(item);
                return item;
            }
        }
        if (pool.size() < maximum) {
            auto *item = new TVKScreenGrabberData(++gDataCount, mvTimestampProvider);
            item->mpLock(QString());
            gfLog(gLogDebug, QStringLiteral("Creating new screen grabber data item."));
            pool.append(item);
            return item;
        }
        QThread::msleep(10);
        waited += 10;
    }
}

TVKScreenGrabberImage *TVKScreenGrabber::mfGetScreenGrabberImage(QList<TVKScreenGrabberImage *> &pool,
                                                                 int maximum, int &waited)
{
    int thisCall = 0;
    while (true) {
        if (mvStop)
            return nullptr;
        for (int i = 0; i < pool.size(); ++i) {
            if (!pool[i]->mpIsInUse()) {
                TVKScreenGrabberImage *image = pool.takeAt(i);
                pool.append(image);
                return image;
            }
        }
        if (pool.size() < maximum) {
            auto *image = new TVKScreenGrabberImage(++gImageCount);
            image->mpLock(QString());
            gfLog(gLogDebug, QStringLiteral("Creating new screen grabber image buffer."));
            pool.append(image);
            return image;
        }
        if (thisCall > 1000) {
            gfLog(gLogWarn,
                  QStringLiteral(
                      "[TVKScreenGrabber::mfGetScreenGrabberImage] Could not get available image buffer in "
                      "time."));
            return nullptr;
        }
        QThread::msleep(10);
        thisCall += 10;
        waited += 10;
    }
}

void TVKScreenGrabber::mpRunInStreamingMode()
{
    const float load = static_cast<float>(mvServer->mfGetMaximumCPULoad() / 100.0);
    gfLog(gLogDebug,
          QStringLiteral("Starting screen grabber in streaming mode. Max. CPU load: %1").arg(load));
    gfLog(gLogDebug,
          QStringLiteral(
              "[TVKScreenGrabber::mpRunInStreamingMode] Initializing capturing and encoding pipeline."));
    const int engineType = mvServer->mfGetCapturingEngineType();
    const int codecType = mvServer->mfGetCodecType();
    if (codecType != TVKCodecTypeHybrid && codecType != TVKCodecTypeH264) {
        gfLog(gLogError,
              QStringLiteral(
                  "[TVKScreenGrabber::mpRunInStreamingMode] No encoder for codec type %1; nothing is "
                  "captured.")
                  .arg(codecType));
        return;
    }

    Pools pools;
    pools.capturing = mfCreateCapturingElement(engineType);
    if (!pools.capturing) {
        gfLog(gLogError,
              QStringLiteral(
                  "[TVKScreenGrabber::mpRunInStreamingMode] Capturing engine type %1 is not available; "
                  "nothing is captured.")
                  .arg(engineType));
        return;
    }
    if (engineType == TVKCapturingEngineTypeOwn)
        pools.capturing->mpSetMaxCpuLoad(load);

    gfLog(gLogDebug, QStringLiteral("Creating TVKThreadChangeElement."));
    pools.threadChange1 = new TVKThreadChangeElement;
    pools.threadChange1->mpSetName(QStringLiteral("TVKThreadChangeElement_1"));
    pools.threadChange1->mpSetMaxCpuLoad(load);
    pools.threadChange1->mpStart();
    pools.capturing->mpSetNextElement(pools.threadChange1);

    gfLog(gLogDebug, QStringLiteral("Creating TVKAVSyncElement."));
    pools.avSync = new TVKAVSyncElement(nullptr, mvThread ? mvThread->mpCreateAVSyncSink() : nullptr);
    pools.threadChange1->mpSetNextElement(pools.avSync);

    gfLog(gLogDebug, QStringLiteral("Creating TVKScalingElement."));
    pools.scaling = new TVKScalingElement;
    pools.scaling->mpSetEnabled(true);
    pools.avSync->mpSetNextElement(pools.scaling);

    gfLog(gLogDebug, QStringLiteral("Creating TVKPaddingElement."));
    pools.padding = new TVKPaddingElement;
    pools.padding->mpSetEnabled(true);
    pools.scaling->mpSetNextElement(pools.padding);

    gfLog(gLogDebug, QStringLiteral("Creating TVKThreadChangeElement."));
    pools.threadChange2 = new TVKThreadChangeElement;
    pools.threadChange2->mpSetName(QStringLiteral("TVKThreadChangeElement_2"));
    pools.threadChange2->mpSetMaxCpuLoad(load);
    pools.threadChange2->mpStart();
    pools.padding->mpSetNextElement(pools.threadChange2);

    TVKScreenGrabberElement *last = nullptr;
    if (codecType == TVKCodecTypeH264) {
        gfLog(gLogDebug, QStringLiteral("Creating TVKH264EncodingElement."));
        auto *encoding = new TVKH264EncodingElement;
        encoding->mpSetMaxCpuLoad(load);
        encoding->mpSetCodec(mvServer->mfGetCodec());
        pools.encoding = encoding;
        pools.threadChange2->mpSetNextElement(encoding);
        last = encoding;
    } else {
        gfLog(gLogDebug, QStringLiteral("Creating TVKFindDifferencesElement."));
        pools.findDifferences = new TVKFindDifferencesElement;
        pools.findDifferences->mpSetMaxCpuLoad(load);
        pools.threadChange2->mpSetNextElement(pools.findDifferences);
        auto *encoding = new TVKEncodingElement;
        encoding->mpSetMaxCpuLoad(load);
        encoding->mpSetCodec(mvServer->mfGetCodec());
        pools.encoding = encoding;
        pools.findDifferences->mpSetNextElement(encoding);
        last = encoding;
    }

    gfLog(gLogDebug, QStringLiteral("Creating TVKDataPropagationElement."));
    pools.propagation = new TVKDataPropagationElement;
    pools.propagation->mpSetMaxCpuLoad(load);
    last->mpSetNextElement(pools.propagation);

    const QMetaObject::Connection videoConnection =
        connect(pools.propagation, &TVKDataPropagationElement::sgVideoDataAvailable, mvServer,
                &TVKServerPInterface::mpOnVideoDataAvailable);
    const QMetaObject::Connection rateConnection =
        connect(pools.propagation, &TVKDataPropagationElement::sgActualFrameRateInfoAvailable, mvServer,
                &TVKServerPInterface::mpOnActualFrameRateInfoAvailable);

    gfLog(gLogDebug,
          QStringLiteral(
              "[TVKScreenGrabber::mpRunInStreamingMode] Initializing capturing and encoding pipeline "
              "finished."));
    gfLog(gLogDebug, QStringLiteral("Starting capturing and encoding."));
    QElapsedTimer statistics;
    statistics.start();
    mvStop = false;

    bool sizeChanged = false;
    int framePeriod = 0;
    qint64 frameStart = mfNow();
    do {
        if (statistics.elapsed() > 20000) {
            if (ICLoggerModel::mpGetInstance()->mpHasObservers())
                mfLogStatistics(pools, statistics.elapsed());
            pools.dataWait = pools.imageWait = pools.pausedTime = 0;
            statistics.restart();
        }
        if (engineType != TVKCapturingEngineTypeOwn)
            mvCompositionBackupRequest = false;
        if (mvPaused) {
            if (!pools.wasPaused) {
                gfLog(gLogDebug,
                      QStringLiteral("[TVKScreenGrabber::mpRunInStreamingMode] Pausing capturing element."));
                pools.capturing->mpSetPaused(true);
            }
            pools.wasPaused = true;
            QThread::msleep(10);
            pools.pausedTime += 10;
            continue;
        }
        if (pools.wasPaused) {
            gfLog(gLogDebug,
                  QStringLiteral("[TVKScreenGrabber::mpRunInStreamingMode] Resuming capturing element."));
            pools.capturing->mpSetPaused(false);
            pools.capturing->mpRefresh();
            pools.wasPaused = false;
        }
        mfRunFrame(pools, codecType, sizeChanged, framePeriod, frameStart);
    } while (!mvStop);

    gfLog(gLogDebug, QStringLiteral("[TVKScreenGrabber::mpRunInStreamingMode] End of capturing loop."));
    // The hand-over threads hear of the stop before the capture is waited for: otherwise they go on
    // coding the frames queued for them while the stop waits, and it waits for each thread in turn.
    pools.threadChange1->mpRequestStop();
    pools.threadChange2->mpRequestStop();
    pools.capturing->mpStop();
    pools.threadChange1->mpStop();
    pools.threadChange2->mpStop();
    disconnect(videoConnection);
    disconnect(rateConnection);
    mfWaitForDataItems(pools);

    delete pools.capturing;
    delete pools.avSync;
    delete pools.scaling;
    delete pools.padding;
    delete pools.threadChange1;
    delete pools.findDifferences;
    delete pools.threadChange2;
    delete pools.encoding;
    delete pools.propagation;

    for (TVKScreenGrabberData *item : qAsConst(pools.data))
        item->mpUnlock(QString());
    for (TVKScreenGrabberImage *image : qAsConst(pools.currentImages))
        image->mpUnlock(QString());
    for (TVKScreenGrabberImage *image : qAsConst(pools.spareImages))
        image->mpUnlock(QString());
}

void TVKScreenGrabber::mfRunFrame(Pools &pools, int codecType, bool &sizeChanged, int &framePeriod,
                                  qint64 &frameStart)
{
    TVKScreenGrabberData *item = mfGetScreenGrabberData(pools.data, kPoolSize, pools.dataWait);
    if (!item)
        return;
    item->mpLock(kHolder);
    TVKScreenGrabberImage *current = mfGetScreenGrabberImage(pools.currentImages, kPoolSize, pools.imageWait);
    if (!current) {
        item->mpUnlock(kHolder);
        return;
    }
    current->mpLock(kHolder);
    TVKScreenGrabberImage *spare = mfGetScreenGrabberImage(pools.spareImages, kPoolSize, pools.imageWait);
    if (!spare) {
        current->mpUnlock(kHolder);
        item->mpUnlock(kHolder);
        return;
    }
    spare->mpLock(kHolder);

    int targetWidth = 0;
    int targetHeight = 0;
    int paddingX = 0;
    int paddingY = 0;
    {
        TVKVisibleMutexLocker locker(&mvSizeMutex);
        targetWidth = mvTargetWidth;
        targetHeight = mvTargetHeight;
        if (targetWidth != pools.lastTargetWidth || targetHeight != pools.lastTargetHeight)
            sizeChanged = true;
        pools.lastTargetWidth = targetWidth;
        pools.lastTargetHeight = targetHeight;
        paddingX = mvPaddingX;
        paddingY = mvPaddingY;
    }
    const bool alphaBlending = mvCaptureAlphaBlending;

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int rotation = 0;
    mvServer->mfGetCaptureRegion(x, y, width, height);
    mvServer->mfGetRotation(rotation);
    pools.capturing->mpSetCaptureRegion(x, y, width, height, alphaBlending, rotation);
    if (sizeChanged) {
        pools.capturing->mpRefresh();
        sizeChanged = false;
    }

    item->mpSetCurrentImage(current);
    item->mpSetSpareImage(spare);
    item->mvTargetWidth = targetWidth;
    item->mvTargetHeight = targetHeight;
    item->mvPaddingX = paddingX;
    item->mvPaddingY = paddingY;
    item->mvFrameNumber = ++mvFrameCounter;
    item->mvDirtyRegion = QRegion();
    item->mvPayload.clear();
    item->mvPartialUpdate = false;
    item->mvFrameBudget = framePeriod;
    item->mvAVSyncTest = mvAVSyncTest;
    item->mvPipelineTimer.start();
    item->mvLastUseTimer.start();
    item->mvCodecType = codecType;

    pools.capturing->mpPushData(item);

    item->mpUnlock(kHolder);
    current->mpUnlock(kHolder);
    spare->mpUnlock(kHolder);

    const float rate = mvServer->mfGetFrameRate();
    if (rate > 0) {
        framePeriod = static_cast<int>(1000.0f / rate);
        qint64 sleep = framePeriod - (mfNow() - frameStart);
        if (sleep > 1000)
            sleep = 1000;
        if (sleep > 0)
            mfSleep(static_cast<int>(sleep));
    }
    frameStart = mfNow();
    QCoreApplication::processEvents();
}

qint64 TVKScreenGrabber::mfNow()
{
    return mvClock.elapsed();
}

void TVKScreenGrabber::mfSleep(int milliseconds)
{
    // In short steps: at low frame rates a whole sleep would hold up a stop by up to a second.
    QElapsedTimer timer;
    timer.start();
    while (!mvStop && timer.elapsed() < milliseconds)
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(10, milliseconds - timer.elapsed())));
}

void TVKScreenGrabber::mfLogStatistics(Pools &pools, qint64 elapsed)
{
    gfLog(gLogDebug, QStringLiteral("Screen scraping stats:"));
    gfLog(gLogDebug, QStringLiteral("======================"));
    if (!pools.threadChange1->isRunning())
        gfLog(gLogDebug, QStringLiteral("\tThe capturing thread change element is no longer running."));
    gfLog(gLogDebug, mvPaused ? QStringLiteral("\tState: paused") : QStringLiteral("\tState: running"));
    gfLog(gLogDebug, QStringLiteral("\tFramerate: %1 fps").arg(mvServer->mfGetFrameRate()));
    gfLog(gLogDebug, QStringLiteral("\tData items:"));
    gfLog(gLogDebug, QStringLiteral("\t\tNumber of data elements in thread change element: %1.")
                         .arg(pools.threadChange1->mpGetNumberOfQueuedItems()));
    int freeData = 0;
    for (TVKScreenGrabberData *item : qAsConst(pools.data)) {
        const QStringList owners = item->mpGetLockOwners();
        if (!item->mpIsInUse()) {
            ++freeData;
            continue;
        }
        gfLog(gLogDebug, QStringLiteral("\t\t* Data %1 has refcount %2 and was last used %3 ms ago.")
                             .arg(item->mpGetId())
                             .arg(owners.size())
                             .arg(item->mvLastUseTimer.elapsed()));
        for (const QString &owner : owners)
            gfLog(gLogDebug, QStringLiteral("\t\t -> locked by %1").arg(owner));
    }
    gfLog(gLogDebug, QStringLiteral("\t\tFree datas: %1/%2.").arg(freeData).arg(pools.data.size()));
    gfLog(gLogDebug,
          QStringLiteral("\t\tPercentage waited for data items: %1 %").arg(percent(pools.dataWait, elapsed)));
    gfLog(gLogDebug, QStringLiteral("\tImage items:"));
    int freeImages = 0;
    for (TVKScreenGrabberImage *image : qAsConst(pools.currentImages)) {
        const QStringList owners = image->mpGetLockOwners();
        if (!image->mpIsInUse()) {
            ++freeImages;
            continue;
        }
        gfLog(gLogDebug,
              QStringLiteral("\t\t* Image %1 has refcount %2.").arg(image->mpGetId()).arg(owners.size()));
        for (const QString &owner : owners)
            gfLog(gLogDebug, QStringLiteral("\t\t -> locked by %1").arg(owner));
    }
    gfLog(gLogDebug,
          QStringLiteral("\t\tFree images: %1/%2.").arg(freeImages).arg(pools.currentImages.size()));
    gfLog(
        gLogDebug,
        QStringLiteral("\t\tPercentage waited for image items: %1 %").arg(percent(pools.imageWait, elapsed)));
    gfLog(gLogDebug, QStringLiteral("\tPercentage paused: %1 %").arg(percent(pools.pausedTime, elapsed)));
}

void TVKScreenGrabber::mfWaitForDataItems(Pools &pools)
{
    int waited = 0;
    QString lastLogged;
    bool waiting = true;
    while (waiting) {
        waiting = false;
        for (TVKScreenGrabberData *item : qAsConst(pools.data)) {
            if (!item->mpIsInUse())
                continue;
            for (const QString &owner : item->mpGetLockOwners()) {
                if (owner.startsWith(QStringLiteral("sgVideoDataAvailable")))
                    continue;
                if (owner != lastLogged)
                    gfLog(gLogDebug,
                          QStringLiteral("-> Waiting because <<%1>> is still locking data item %2.")
                              .arg(owner)
                              .arg(item->mpGetId()));
                lastLogged = owner;
                waiting = true;
                break;
            }
            if (waiting)
                break;
        }
        if (!waiting)
            break;
        if (waited > 5000) {
            gfLog(gLogError,
                  QStringLiteral(
                      "Not all data items were fully processed before screen grabber thread was stopped "
                      "after five seconds."));
            break;
        }
        QThread::msleep(20);
        waited += 20;
    }
    gfLog(gLogDebug, QStringLiteral("Time waited to process data events: %1 ms.").arg(waited));
}

void TVKScreenGrabber::mpCapturePreview()
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    mvServer->mfGetCaptureRegion(x, y, width, height);
    if (width == 0 || height == 0)
        return;
    std::unique_ptr<TVKCapturingElementBase> element(mfCreateCapturingElement(TVKCapturingEngineTypeOwn));
    if (!element)
        return;
    auto *item = new TVKScreenGrabberData(0, mvTimestampProvider);
    item->mpLock(kHolder);
    auto *image = new TVKScreenGrabberImage(0);
    item->mpSetCurrentImage(image);
    element->mpSetCaptureRegion(x, y, width, height, false, mvRotation);
    element->mpPushData(item);

    // The image goes to the server only once the capture thread is done with it.
    const QString capturing = element->mpGetName();
    QElapsedTimer waited;
    waited.start();
    while (item->mpGetLockOwners().contains(capturing) && !mvStop && waited.elapsed() < 5000)
        QThread::msleep(10);
    if (item->mpGetLockOwners().contains(capturing))
        gfLog(gLogWarn,
              QStringLiteral("[TVKScreenGrabber::mpCapturePreview] The preview was not captured in time."));
    else
        QCoreApplication::postEvent(mvServer, new TVKPreviewCapturedEvent(image));

    element.reset();
    item->mpUnlock(kHolder);
}
