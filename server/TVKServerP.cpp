#include "TVKServerP.h"

#include "ICLoggerModel.h"
#include "TVKAdminProtocol.h"
#include "TVKAudioGrabberThread.h"
#include "TVKClientConnection.h"
#include "TVKDesktop.h"
#include "TVKH264Codec.h"
#include "TVKHybridCodec.h"
#include "TVKInputSink.h"
#include "TVKKeyboardMouseControl.h"
#include "TVKLocalAVSyncSink.h"
#include "TVKMouseGrabber.h"
#include "TVKMutex.h"
#include "TVKPreviewCapturedEvent.h"
#include "TVKRateScaling.h"
#include "TVKScreenGrabberData.h"
#include "TVKScreenGrabberThread.h"
#include "TVKServerEvents.h"
#include "TVKServerSideChannel.h"
#include "TVKServerSideConnectionHandler.h"
#include "TVKTimestampProvider.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <mutex>

namespace {
constexpr int cTimerMs = 1000;
constexpr int cTileSize = 96;
const char *const cDefaultOverlay = "<TVKOverlay margin='30' backgroundColor='#000000'><TVKOverlayLabel "
                                    "text='Please install TVK as a service to "
                                    "view the winlogon desktop' fontSize='20' color='#FFFF00' x='10' y='10' "
                                    "width='100%' horizontalAlign='center' "
                                    "verticalAlign='center'/></TVKOverlay>";
constexpr QEventLoop::ProcessEventsFlags cTeardownFlags =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;

constexpr qint64 cFrameWindowMs = 2000;
constexpr qint64 cStatisticsPeriodMs = 10000;

void processPendingEvents(int passes)
{
    for (int pass = 0; pass < passes; ++pass)
        QCoreApplication::processEvents(cTeardownFlags);
}

// The path whose id the configuration captures; null when none has it. Looked up by id, so a snapshot
// whose captured marker lags behind its id still answers the right path.
const TVKDesktopPath *findCapturedPath(const TVKDesktopConfig &config)
{
    for (const TVKDesktopPath &path : config.paths) {
        if (path.id == config.capturedId)
            return &path;
    }
    return nullptr;
}

std::mutex gCreatorsMutex;
TVKServerWorkerCreators gCreators;

TVKServerWorkerCreators workerCreators()
{
    std::lock_guard<std::mutex> lock(gCreatorsMutex);
    return gCreators;
}
} // namespace

void TVKServerP::mpSetWorkerCreators(TVKServerWorkerCreators creators)
{
    std::lock_guard<std::mutex> lock(gCreatorsMutex);
    gCreators = std::move(creators);
}

TVKServerP::TVKServerP(bool runningInService)
    : mvScaledResolutionTimer(new QTimer(this)), mvCaptureTimer(new QTimer(this)),
      mvInputDesktopOverlay(QLatin1String(cDefaultOverlay)), mvRunningInService(runningInService),
      mvAdaptationTimer(new QTimer(this)), mvMutex(std::make_unique<TVKMutex>())
{
    gfLog(gLogDebug, QStringLiteral("[TVKServerP::TVKServerP] Begin"));
    qRegisterMetaType<TVKCursor>("TVKCursor");
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    qRegisterMetaType<TVKScreenGrabberDataWrapper>("TVKScreenGrabberDataWrapper");

    mvAdaptationTimer->setInterval(cTimerMs);
    connect(mvAdaptationTimer, &QTimer::timeout, this, &TVKServerP::mpOnAdaptFrameRate);
    mvStatisticsClock.start();
    connect(mvCaptureTimer, &QTimer::timeout, this, &TVKServerP::mpOnUpdateScreenCaptureTimer);
    mvCaptureTimer->start(cTimerMs);

    const TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
    if (const TVKDesktopPath *path = config.capturedPath()) {
        mvCaptureWidth = path->geometry.width();
        mvCaptureHeight = path->geometry.height();
    } else {
        gfLog(
            gLogError,
            QStringLiteral(
                "Problem with desktop config, no screen geometry info for active display path --- fallback"));
        const QRect primary = TVKDesktop::mpGetPrimaryScreenGeometry();
        mvCaptureWidth = primary.width();
        mvCaptureHeight = primary.height();
    }
    gfLog(gLogDebug,
          QStringLiteral("Initial primary screen geometry: %1x%2").arg(mvCaptureWidth).arg(mvCaptureHeight));
    emit sgCaptureRegionChanged(0, 0, mvCaptureWidth, mvCaptureHeight);

    mvOwnedTimestampProvider = std::make_unique<TVKTimerTimestampProvider>();
    mvTimestampProvider = mvOwnedTimestampProvider.get();
    mvTimestampProxy = std::make_unique<TVKTimestampProxy>(mvTimestampProvider);
    mvControlThread = std::make_unique<TVKKeyboardMouseControlThread>(this);
    mvInputSink = mvControlThread.get();

    mpSetCodecType(TVKCodecTypeHybrid);
    mvCapturingEngineType = TVKCapturingEngineTypeEngineAdvanced;

    mvConnectionHandler = std::make_unique<TVKServerSideConnectionHandler>(this);
    TVKServerSideConnectionHandler *handler = mvConnectionHandler.get();
    connect(handler, &TVKServerSideConnectionHandler::sgConnectionAdded, this,
            &TVKServerP::sgConnectionAdded);
    connect(handler, &TVKServerSideConnectionHandler::sgConnectionAdded, this,
            &TVKServerP::mpOnConnectionAdded);
    connect(handler, &TVKServerSideConnectionHandler::sgConnectionRemoved, this,
            &TVKServerP::sgConnectionRemoved);
    connect(handler, &TVKServerSideConnectionHandler::sgConnectionRemoved, this,
            &TVKServerP::mpOnConnectionRemoved);
    connect(handler, &TVKServerSideConnectionHandler::sgBandwidthMeasurementDone, this,
            &TVKServerP::sgBandwidthMeasurementDone);
    connect(handler, &TVKServerSideConnectionHandler::sgRemoteSessionIDChanged, this,
            &TVKServerP::sgRemoteSessionIDChanged);
    connect(handler, &TVKServerSideConnectionHandler::sgTargetResolutionChanged, this,
            &TVKServerP::mpOnTargetResolutionChanged);
    connect(handler, &TVKServerSideConnectionHandler::sgNativeResolutionChanged, this,
            &TVKServerP::mpOnNativeResolutionChanged);

    const TVKServerWorkerCreators creators = workerCreators();
    mvScreenGrabberThread.reset(creators.screenGrabberThread
                                    ? creators.screenGrabberThread(this, mvTimestampProxy.get())
                                    : new TVKScreenGrabberThread(this, mvTimestampProxy.get()));
    if (mvScreenGrabberThread)
        mvScreenGrabberThread->mpSetAVSyncSinkFactory([] { return std::make_unique<TVKLocalAVSyncSink>(); });
    mvMouseGrabber.reset(creators.mouseGrabber ? creators.mouseGrabber(this) : new TVKMouseGrabber(this));
    mvAudioGrabberThread = std::make_unique<TVKAudioGrabberThread>(this, mvTimestampProxy.get());
    connect(mvAudioGrabberThread.get(), &TVKAudioGrabberThread::sgIsValidRecordingDeviceChanged, this,
            &TVKServerP::sgIsValidRecordingDeviceChanged);

    mvScaledResolutionTimer->setSingleShot(true);
    mvScaledResolutionTimer->setInterval(0);
    connect(mvScaledResolutionTimer, &QTimer::timeout, this, &TVKServerP::mpOnUpdateScaledResolutionTimeout);
    mvScaledResolutionTimer->start();
    gfLog(gLogDebug, QStringLiteral("[TVKServerP::TVKServerP] End"));
}

TVKServerP::~TVKServerP()
{
    gfLog(gLogDebug, QStringLiteral("[TVKServerP::~TVKServerP]"));
    mvControlThread->mpStop();
    gfLog(gLogDebug, QStringLiteral("[TVKServerP::~TVKServerP] Suspending threads."));
    mfStopGrabbers();
    gfLog(gLogDebug, QStringLiteral("[TVKServerP::~TVKServerP] Process event loop."));
    processPendingEvents(4);
    gfLog(gLogDebug, QStringLiteral("[TVKServerP::~TVKServerP] Delete connection handler."));
    // Sessions leaving now must not start the workers again.
    mvConnectionHandler->disconnect(this);
    mvConnectionHandler.reset();
    gfLog(gLogDebug, QStringLiteral("[TVKServerP::~TVKServerP] Process event loops."));
    processPendingEvents(1);
    // Whatever the control setting, nobody is left to lift a block once the server is gone.
    TVKDesktop::mpBlockInput(false);
    mvInputSink = nullptr;
    mvControlThread.reset();
    // The screen grabber's run uses the codec until it has ended.
    gfLog(gLogDebug, QStringLiteral("[TVKServerP::~TVKServerP] Delete screen grabber thread."));
    mvScreenGrabberThread.reset();
    delete mvCodec.exchange(nullptr);
    gfLog(gLogDebug, QStringLiteral("[TVKServerP::~TVKServerP] Delete mouse grabber thread."));
    mvMouseGrabber.reset();
    gfLog(gLogDebug, QStringLiteral("[TVKServerP::~TVKServerP] Delete audio grabber thread."));
    mvAudioGrabberThread.reset();
}

void TVKServerP::mpSetConnectionClient(TVKConnectionClient *client)
{
    mvConnectionHandler->mpSetConnectionClient(client);
}

void TVKServerP::mpSetOutgoingConnections(const QList<QPair<QString, QString>> &connections)
{
    mvConnectionHandler->mpSetOutgoingConnections(connections);
}

bool TVKServerP::mpStart()
{
    if (!mvConnectionHandler)
        return false;
    gfLog(gLogDebug, QStringLiteral("Server about to be started."));
    const bool started = mvConnectionHandler->mpStart();
    gfLog(gLogDebug, started ? QStringLiteral("Server started successfully.")
                             : QStringLiteral("Server not started successfully."));
    return started;
}

void TVKServerP::mpStop()
{
    if (!mvConnectionHandler)
        return;
    gfLog(gLogDebug, QStringLiteral("Server about to be stopped."));
    mvConnectionHandler->mpStop();
    gfLog(gLogDebug, QStringLiteral("Server stopped."));
}

void TVKServerP::mpSetPassword(const QString &password)
{
    if (!mvConnectionHandler)
        return;
    mpStop();
    mvConnectionHandler->mpSetPassword(password);
}

void TVKServerP::mpSetDataConnectionEncrypted(bool encrypted)
{
    mvDataConnectionEncrypted = encrypted;
}

TVKHybridCodec *TVKServerP::mfHybridCodec() const
{
    return mvCodecType == TVKCodecTypeHybrid ? static_cast<TVKHybridCodec *>(mvCodec.load()) : nullptr;
}

void TVKServerP::mfApplyHybridCodecSettings()
{
    if (TVKHybridCodec *codec = mfHybridCodec()) {
        codec->mpSetMultiThreaded(mvMultiProcessor);
        codec->mpSetCompressionEnabled(mvDataConnectionCompressed);
        codec->mpSetModeAndTileSize(TVKHybridCodec::ModeHybrid, cTileSize);
    }
}

void TVKServerP::mpSetDataConnectionCompressed(bool compressed)
{
    if (compressed == mvDataConnectionCompressed)
        return;
    mvDataConnectionCompressed = compressed;
    mfApplyHybridCodecSettings();
}

void TVKServerP::mpSetMultiProcessorEnabled(bool enabled)
{
    if (enabled == mvMultiProcessor)
        return;
    mvMultiProcessor = enabled;
    if (enabled) {
        gfLog(gLogDebug, QStringLiteral("Multiprocessor is enabled."));
        gfLog(gLogDebug, QStringLiteral("Ideal number of threads: %1").arg(QThread::idealThreadCount()));
    } else {
        gfLog(gLogDebug, QStringLiteral("Multiprocessor is disabled."));
    }
    mfApplyHybridCodecSettings();
}

void TVKServerP::mpSetMouseGrabbingEnabled(bool enabled)
{
    mfStopGrabbers();
    mvMouseGrabbing = enabled;
    mfUpdateGrabbingThreads();
}

void TVKServerP::mpSetKeyboardMouseControlAllowed(bool allowed)
{
    if (allowed == mvKeyboardMouseControlAllowed)
        return;
    mvKeyboardMouseControlAllowed = allowed;
    gfLog(gLogDebug, allowed ? QStringLiteral("Keyboard mouse control is allowed from now on.")
                             : QStringLiteral("Keyboard mouse control is no longer allowed."));
    mfUpdateGrabbingThreads();
    mfNotifySettingsChanged();
}

void TVKServerP::mpSetBlankingPolicy(int policy)
{
    if (policy == mvBlankingPolicy)
        return;
    mvBlankingPolicy = policy;
    if (policy == 0 || policy == 1)
        mvBlanking = true;
    else if (policy == 3)
        mvBlanking = false;
    mfUpdateGrabbingThreads();
    mfNotifySettingsChanged();
}

void TVKServerP::mpSetMaximumFrameRate(float frameRate)
{
    if (!mvConnectionHandler)
        return;
    if (frameRate <= 0.0f)
        frameRate = 1.0f;
    if (frameRate == mvMaximumFrameRate)
        return;
    mvMaximumFrameRate = frameRate;
    mvFrameRate = frameRate;
    mfNotifySettingsChanged();
    mvConnectionHandler->mpSendAdminMessage(
        QStringLiteral(
            "<Kavro><Notify><Action command='setMaximumFrameRate'/><Result value='%1'/></Notify></Kavro>")
            .arg(gfShortestDecimal(frameRate)));
}

void TVKServerP::mpSetCodecType(TVKCodecType type)
{
    if (type == mvCodecType && mvCodec.load())
        return;
    mfStopGrabbers();
    delete mvCodec.exchange(nullptr);
    mvCodecType = type;
    if (type == TVKCodecTypeHybrid) {
        gfLog(gLogDebug, QStringLiteral("TVK Encoding is running."));
        mvCodec = new TVKHybridCodec();
        mfApplyHybridCodecSettings();
    } else if (type == TVKCodecTypeH264) {
        mvCodec = new TVKH264Codec();
    } else {
        gfLog(gLogWarn,
              QStringLiteral("Codec type %1 is not known; no codec is active.").arg(static_cast<int>(type)));
    }
    if (mvConnectionHandler)
        mvConnectionHandler->mpSendEncoderType(type);
    mfUpdateGrabbingThreads();
}

void TVKServerP::mpSetCapturingEngineType(TVKCapturingEngineType type)
{
    if (type == mvCapturingEngineType)
        return;
    mfStopGrabbers();
    mvCapturingEngineType = type;
    mfUpdateGrabbingThreads();
}

void TVKServerP::mpSetMaximumCPULoad(unsigned int percent)
{
    percent = std::min(percent, 100u);
    if (percent == mvMaximumCPULoad)
        return;
    mvMaximumCPULoad = percent;
    mfStopGrabbers();
    mfUpdateGrabbingThreads();
}

void TVKServerP::mpSetVideoJPEGQuality(int quality)
{
    if (quality == mvVideoJPEGQuality)
        return;
    mvVideoJPEGQuality = quality;
    if (TVKHybridCodec *codec = mfHybridCodec())
        codec->mpSetSecondaryImageQuality(quality);
}

void TVKServerP::mpSetImageQuality(int quality)
{
    if (!mvConnectionHandler)
        return;
    if (TVKHybridCodec *codec = mfHybridCodec()) {
        mfStopGrabbers();
        codec->mpSetImageQuality(quality);
        mfUpdateGrabbingThreads();
    }
    mfNotifySettingsChanged();
    mvConnectionHandler->mpSendAdminMessage(
        QStringLiteral(
            "<Kavro><Notify><Action command='setImageQuality'/><Result value='%1'/></Notify></Kavro>")
            .arg(quality));
}

int TVKServerP::mfGetImageQuality() const
{
    const TVKHybridCodec *codec = mfHybridCodec();
    return codec ? codec->mpGetImageQuality() : 0;
}

void TVKServerP::mpSetCaptureFullScreen(bool enabled)
{
    if (enabled == mvCaptureFullScreen)
        return;
    mvCaptureFullScreen = enabled;
    if (enabled)
        gfLog(gLogDebug, QStringLiteral("Capture full screen activated."));
}

void TVKServerP::mpSetFrameRateControlEnabled(bool enabled)
{
    if (enabled == mvFrameRateControl)
        return;
    mvFrameRateControl = enabled;
    gfLog(gLogDebug, enabled ? QStringLiteral("Frame rate control has been turned on.")
                             : QStringLiteral("Frame rate control has been turned off."));
}

void TVKServerP::mpSetCaptureAlphaBlending(bool enabled)
{
    gfLog(gLogDebug, enabled ? QStringLiteral("Capture Alpha-blending is turned on.")
                             : QStringLiteral("Capture Alpha-blending is turned off."));
    if (mvScreenGrabberThread)
        mvScreenGrabberThread->mpSetCaptureAlphaBlending(enabled);
}

void TVKServerP::mpSetInputDesktopOverlay(const QString &overlay)
{
    if (overlay == mvInputDesktopOverlay)
        return;
    mvInputDesktopOverlay = overlay;
    gfLog(gLogDebug,
          QStringLiteral("The message to be shown when the input desktop cannot be scraped is defined by "
                         "following overlay:\n%1.")
              .arg(overlay));
    if (mvScreenGrabberThread)
        mvScreenGrabberThread->mpSetInputDesktopOverlay(overlay);
}

void TVKServerP::mpBackupComposition()
{
    gfLog(gLogDebug, QStringLiteral("Backup of the desktop composition requested."));
    if (mvScreenGrabberThread)
        mvScreenGrabberThread->mpBackupComposition();
}

void TVKServerP::mpBitrateChangeRequest(float bitrate)
{
    if (TVKCodec *codec = mvCodec.load())
        codec->mpSetBitrate(bitrate);
}

void TVKServerP::mpSetOffersAudio(bool offers)
{
    if (offers == mvOffersAudio)
        return;
    mvOffersAudio = offers;
    mfUpdateGrabbingThreads();
    mfNotifySettingsChanged();
}

void TVKServerP::mpSetPaused(bool paused)
{
    if (paused == mvPaused)
        return;
    mvPaused = paused;
    mfUpdateGrabbingThreads();
}

void TVKServerP::mpSetMaximumBandwidth(unsigned int bytesPerSecond)
{
    mvMaximumBandwidth = bytesPerSecond;
}

void TVKServerP::mpSetTimestampProvider(TVKTimestampProvider *provider)
{
    mvTimestampProxy->mpSetProvider(provider);
    mvTimestampProvider = provider;
    mvOwnedTimestampProvider.reset();
}

void TVKServerP::mpSetAVSyncTestEnabled(bool enabled)
{
    mvAVSyncTest = enabled;
    if (mvScreenGrabberThread)
        mvScreenGrabberThread->mpSetAVSyncTestEnabled(enabled);
}

void TVKServerP::mpSetMaximumResolution(int width, int height)
{
    if (mvMaximumResolution == QSize(width, height))
        return;
    mvMaximumResolution = QSize(width, height);
    mvScaledResolutionTimer->start();
}

void TVKServerP::mpSetSenderSideScalingEnabled(bool enabled)
{
    if (enabled == mvSenderSideScaling)
        return;
    mvSenderSideScaling = enabled;
    mvScaledResolutionTimer->start();
}

void TVKServerP::mpSetEncoderSettings(TVKEncoderSettings settings)
{
    TVKCodec *codec = mvCodec.load();
    if (!codec)
        return;
    const TVKEncoderSettings current = codec->mpGetEncoderSettings();
    if (current.mvStatisticsEnabled == settings.mvStatisticsEnabled &&
        current.mvOpenCLEnabled == settings.mvOpenCLEnabled)
        return;
    mfStopGrabbers();
    codec->mpSetEncoderSettings(settings);
    mvConnectionHandler->mpSendStatisticsSwitch(settings.mvStatisticsEnabled ? 1 : 0);
    mfUpdateGrabbingThreads();
}

QStringList TVKServerP::mpGetRemoteSessionIDs() const
{
    return mvConnectionHandler ? mvConnectionHandler->mpGetRemoteSessionIDs() : QStringList();
}

void TVKServerP::mfGetCaptureRegion(int &x, int &y, int &width, int &height)
{
    TVKMutexLocker locker(mvMutex.get());
    x = mvCaptureX;
    y = mvCaptureY;
    width = mvCaptureWidth;
    height = mvCaptureHeight;
}

void TVKServerP::mfGetCapturePosition(int &x, int &y)
{
    TVKMutexLocker locker(mvMutex.get());
    x = mvCaptureX;
    y = mvCaptureY;
}

void TVKServerP::mfGetScaledResolution(int &width, int &height)
{
    TVKMutexLocker locker(mvMutex.get());
    width = mvScaledResolution.width();
    height = mvScaledResolution.height();
}

void TVKServerP::mfGetRotation(int &rotation)
{
    TVKMutexLocker locker(mvMutex.get());
    rotation = mvRotation;
}

void TVKServerP::mfNotifySettingsChanged()
{
    if (mvConnectionHandler)
        mvConnectionHandler->mpSendSettingsChanged();
}

void TVKServerP::mpSendMouseEvent(bool left, bool middle, bool right, int x, int y, int wheelDelta)
{
    if (!mvKeyboardMouseControlAllowed)
        return;
    int regionX = 0;
    int regionY = 0;
    int width = 0;
    int height = 0;
    mfGetCaptureRegion(regionX, regionY, width, height);
    if (x < regionX || x > regionX + width || y < regionY || y > regionY + height)
        return;
    const TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
    const TVKDesktopPath *path = findCapturedPath(config);
    if (!path || !mvInputSink)
        return;
    mvInputSink->mpSendMouseEvent(left, middle, right, x, y, wheelDelta, path->geometry.width(),
                                  path->geometry.height());
}

void TVKServerP::mpSendKeyEvent(int key, int modifiers, const QString &text, bool pressed)
{
    if (mvKeyboardMouseControlAllowed && mvInputSink)
        mvInputSink->mpSendKeyEvent(key, modifiers, text, pressed);
}

void TVKServerP::mpSimulateKeyCombination(const QString &combination)
{
    if (mvKeyboardMouseControlAllowed && mvInputSink)
        mvInputSink->mpSimulateKeyCombination(combination);
}

void TVKServerP::mfSetInputBlocking(bool block)
{
    if (block)
        mvControlThread->mpBlockInput();
    else
        mvControlThread->mpUnblockInput();
}

void TVKServerP::mfUpdateGrabbingThreads()
{
    if (!mvConnectionHandler)
        return;
    if (!mvConnectionHandler->mpIsAnyConnectionEstablished()) {
        if (mvKeyboardMouseControlAllowed)
            mfSetInputBlocking(mvBlanking && mvBlankingPolicy == 0);
        mfStopGrabbers();
        mvControlThread->mpStop();
        mvAdaptationTimer->stop();
        return;
    }
    if (mvKeyboardMouseControlAllowed)
        mfSetInputBlocking(mvBlanking);
    if (mvScreenGrabberThread) {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        mfGetCaptureRegion(x, y, width, height);
        // An empty region means no display is captured: the grabber waits for one.
        if (mvOffersVideo && mvConnectionHandler->mpIsVideoRequested() && width > 0 && height > 0) {
            if (mvPaused)
                mvScreenGrabberThread->mpPause();
            else
                mvScreenGrabberThread->mpResume();
            mvScreenGrabberThread->mpStart(false);
        } else {
            mvScreenGrabberThread->mpStop();
        }
    }
    if (mvOffersAudio && mvConnectionHandler->mpIsAudioRequested())
        mvAudioGrabberThread->mpStartRecording();
    else
        mvAudioGrabberThread->mpStopRecording();
    if (mvMouseGrabber) {
        if (mvMouseGrabbing && !mvPaused)
            mvMouseGrabber->mpStart();
        else
            mvMouseGrabber->mpStop();
    }
    if (mvKeyboardMouseControlAllowed)
        mvControlThread->mpStart();
    else
        mvControlThread->mpStop();
    mvAdaptationTimer->start(cTimerMs);
}

void TVKServerP::mfStopGrabbers()
{
    if (mvMouseGrabber)
        mvMouseGrabber->mpStop();
    if (mvScreenGrabberThread)
        mvScreenGrabberThread->mpStop();
    if (mvAudioGrabberThread)
        mvAudioGrabberThread->mpStopRecording();
}

void TVKServerP::mfRefreshGrabbers()
{
    if (mvScreenGrabberThread)
        mvScreenGrabberThread->mpRequestFullFrame();
    if (mvMouseGrabber)
        mvMouseGrabber->mpSendMousePosition();
    if (mvAudioGrabberThread)
        mvAudioGrabberThread->mpRequestRefresh();
}

void TVKServerP::mfRestartKeyboardMouseControlThread()
{
    gfLog(gLogDebug, QStringLiteral("Restarting keyboard mouse control thread for new input desktop."));
    mvControlThread->mpStop();
    if (mvKeyboardMouseControlAllowed)
        mvControlThread->mpStart();
}

void TVKServerP::mpOnVideoDataAvailable(TVKScreenGrabberDataWrapper aData)
{
    if (!mvOffersVideo)
        return;
    auto *data = dynamic_cast<TVKScreenGrabberData *>(aData.mpGetData());
    if (!data || data->mvCodecType != static_cast<int>(mfGetCodecType()))
        return;
    QElapsedTimer sent;
    sent.start();
    mvRecentFrameSizes.append(qMakePair(sent, data->mvPayload.size()));
    ++mvFramesThisPeriod;
    if (mvConnectionHandler)
        mvConnectionHandler->mpSendVideoData(aData);
}

void TVKServerP::mpOnActualFrameRateInfoAvailable(float)
{
}

void TVKServerP::mpOnAudioDataAvailable(QByteArray aData)
{
    if (mvConnectionHandler && mvOffersAudio)
        mvConnectionHandler->mpSendAudioData(aData);
}

void TVKServerP::mpOnMouseChanged(int x, int y, TVKCursor cursor)
{
    if (mvConnectionHandler)
        mvConnectionHandler->mpSendMouseChange(x, y, cursor);
}

void TVKServerP::mpOnResetMouseCursors()
{
    if (mvConnectionHandler)
        mvConnectionHandler->mpResetMouseCursors();
}

void TVKServerP::mpOnConnectionAdded(QString)
{
    mfUpdateGrabbingThreads();
    mfRefreshGrabbers();
    const int connected = mvConnectionHandler->mpGetNumberOfEstablishedConnections();
    if (connected == 1)
        mvFrameRate = mvMaximumFrameRate;
    emit sgNumberOfConnectionsChanged(connected);
}

void TVKServerP::mpOnConnectionRemoved(QString)
{
    mfUpdateGrabbingThreads();
    emit sgNumberOfConnectionsChanged(
        mvConnectionHandler ? mvConnectionHandler->mpGetNumberOfEstablishedConnections() : 0);
}

void TVKServerP::mpOnAdaptFrameRate()
{
    if (!mvConnectionHandler)
        return;
    const float clientRate = mvConnectionHandler->mpGetLowestClientFrameRate();
    QList<int> sizes;
    for (auto entry = mvRecentFrameSizes.begin(); entry != mvRecentFrameSizes.end();) {
        if (entry->first.elapsed() > cFrameWindowMs) {
            entry = mvRecentFrameSizes.erase(entry);
        } else {
            sizes.append(entry->second);
            ++entry;
        }
    }
    const TVKFrameSizeStats stats = gfFrameSizeStats(sizes);
    const TVKFrameRateChoice choice = gfChooseFrameRate(mvMaximumFrameRate, clientRate, mvMaximumBandwidth,
                                                        stats.average, mvFramesThisPeriod > 0);
    mvFrameRate = choice.frameRate;
    if (mvStatisticsClock.elapsed() > cStatisticsPeriodMs) {
        gfLog(gLogDebug, QStringLiteral("Average frame size: %1. Min: %2. Max: %3.")
                             .arg(stats.average)
                             .arg(stats.smallest)
                             .arg(stats.largest));
        gfLog(gLogDebug, QStringLiteral("Framerate client %1 channel %2 total %3")
                             .arg(gfShortestDecimal(clientRate), gfShortestDecimal(choice.channelRate),
                                  gfShortestDecimal(choice.frameRate)));
        mvStatisticsClock.restart();
    }
    mvFramesThisPeriod = 0;
}

void TVKServerP::mpOnTargetResolutionChanged()
{
    const QSize target = mvConnectionHandler->mpGetTargetResolution();
    if (target == mvTargetResolution)
        return;
    mvTargetResolution = target;
    gfLog(gLogDebug,
          QStringLiteral("New target resolution received: %1x%2").arg(target.width()).arg(target.height()));
    emit sgTargetResolutionChanged(target);
    mvScaledResolutionTimer->start();
}

void TVKServerP::mpOnNativeResolutionChanged()
{
    const QSize native = mvConnectionHandler->mpGetNativeResolution();
    if (native == mvNativeResolution)
        return;
    mvNativeResolution = native;
    gfLog(gLogDebug,
          QStringLiteral("New native resolution received: %1x%2").arg(native.width()).arg(native.height()));
    emit sgNativeResolutionChanged(native);
}

void TVKServerP::mpOnUpdateScaledResolutionTimeout()
{
    int regionX = 0;
    int regionY = 0;
    int regionWidth = 0;
    int regionHeight = 0;
    mfGetCaptureRegion(regionX, regionY, regionWidth, regionHeight);
    const QSize region(regionWidth, regionHeight);
    if (region.width() <= 0 || region.height() <= 0) {
        if (!mvEmptyRegionReported)
            gfLog(gLogWarn,
                  QStringLiteral("No display is captured (capture region %1x%2); scaling waits for one.")
                      .arg(region.width())
                      .arg(region.height()));
        mvEmptyRegionReported = true;
        return;
    }
    mvEmptyRegionReported = false;
    gfLog(gLogDebug, QStringLiteral("Scaling -> Current resolutions:"));
    const auto logSize = [](const char *label, QSize size) {
        gfLog(gLogDebug,
              QStringLiteral("\t %1: %2x%3").arg(QLatin1String(label)).arg(size.width()).arg(size.height()));
    };
    logSize("Maximum", mvMaximumResolution);
    logSize("BaseUnit", mvNativeResolution);
    logSize("Target", mvTargetResolution);
    logSize("Local", region);

    const TVKScaledResolution result =
        gfComputeScaledResolution(region, mvMaximumResolution, mvTargetResolution, mvSenderSideScaling);
    if (result.keptBecauseFactorTooBig)
        gfLog(gLogDebug,
              QStringLiteral("No sender side scaling is done because scale factor %1 is bigger than %2.")
                  .arg(gfShortestDecimal(result.factor), gfShortestDecimal(cMaximumScaleFactor)));
    bool changed = false;
    {
        TVKMutexLocker locker(mvMutex.get());
        changed = result.size != mvScaledResolution || result.paddingX != mvHorizontalPadding ||
                  result.paddingY != mvVerticalPadding;
        if (changed) {
            mvScaledResolution = result.size;
            mvHorizontalPadding = result.paddingX;
            mvVerticalPadding = result.paddingY;
        }
    }
    if (changed) {
        gfLog(gLogDebug, QStringLiteral("New scaled resolution is %1x%2. New padding is %3x%4.")
                             .arg(result.size.width())
                             .arg(result.size.height())
                             .arg(result.paddingX)
                             .arg(result.paddingY));
        if (mvScreenGrabberThread)
            mvScreenGrabberThread->mpSetScaledResolution(result.size.width(), result.size.height(),
                                                         result.paddingX, result.paddingY);
    }
    if (mvMouseGrabber)
        mvMouseGrabber->mpSetTransformation(regionX, regionY,
                                            static_cast<float>(result.size.width()) / region.width(),
                                            static_cast<float>(result.size.height()) / region.height());
    if (changed) {
        mfNotifySettingsChanged();
        if (mvScreenGrabberThread)
            mvScreenGrabberThread->mpRequestFullFrame();
    }
}

void TVKServerP::mfSetCaptureSize(int width, int height)
{
    int x = 0;
    int y = 0;
    {
        TVKMutexLocker locker(mvMutex.get());
        mvCaptureWidth = width;
        mvCaptureHeight = height;
        x = mvCaptureX;
        y = mvCaptureY;
    }
    gfLog(gLogDebug, QStringLiteral("Size set to %1x%2.").arg(width).arg(height));
    mvScaledResolutionTimer->start();
    emit sgCaptureRegionChanged(x, y, width, height);
}

void TVKServerP::mpOnUpdateScreenCaptureTimer()
{
    const TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
    if (!(config != mvLastDesktopConfig) || !mvScreenGrabberThread)
        return;
    if (config.inTransition || !config.validConfig)
        return;
    QRect rectangle(QPoint(0, 0), QPoint(-1, -1));
    int degrees = 0;
    if (const TVKDesktopPath *path = findCapturedPath(config)) {
        rectangle = path->geometry;
        degrees = path->rotation;
    }
    mfStopGrabbers();
    {
        TVKMutexLocker locker(mvMutex.get());
        mvCaptureX = rectangle.left();
        mvCaptureY = rectangle.top();
        mvCaptureWidth = rectangle.right() - rectangle.left() + 1;
        mvCaptureHeight = rectangle.bottom() - rectangle.top() + 1;
        mvRotation = degrees / 90;
    }
    mvScreenGrabberThread->mpSetScreenId(config.capturedId);
    mvScreenGrabberThread->mpSetCaptureRegion(rectangle.left(), rectangle.top(), rectangle.right(),
                                              rectangle.bottom());
    mvScreenGrabberThread->mpSetRotation(degrees / 90);
    if (mvCaptureFullScreen)
        mfSetCaptureSize(rectangle.right() - rectangle.left() + 1, rectangle.bottom() - rectangle.top() + 1);
    mfUpdateGrabbingThreads();
    mvScaledResolutionTimer->start();
    mvLastDesktopConfig = config;
    TVKDesktop::mpLogDesktopConfig();
    emit sgCapturedScreenLost(config.mode);
}

bool TVKServerP::event(QEvent *event)
{
    gfAcceptPostedEvent(event);
    switch (static_cast<int>(event->type())) {
    case TVKCommandEvent::cType: {
        const QString command = static_cast<TVKCommandEvent *>(event)->mpGetCommand();
        if (command == QLatin1String("sendAudioHeaders")) {
            // Only the audio stream starts over for the new listener; a full frame and the pointer go
            // to every client when one asks for video (mfRefreshGrabbers).
            if (mvAudioGrabberThread)
                mvAudioGrabberThread->mpRequestRefresh();
        } else if (command == QLatin1String("restartKeyboardMouseControlThread"))
            mfRestartKeyboardMouseControlThread();
        break;
    }
    case TVKServerSideMessageEvent::cType: {
        auto *message = static_cast<TVKServerSideMessageEvent *>(event);
        emit sgMessageReceivedFromClient(message->mpGetSessionID(), message->mpGetMessage());
        break;
    }
    default:
        break; // the preview event (1006) is dropped; deleting it releases the frame
    }
    return QObject::event(event);
}
