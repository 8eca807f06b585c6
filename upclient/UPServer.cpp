#include "UPServer.h"

#include "CompositorModuleClient.h"
#include "DefaultPacketChannel.h"
#include "Exception.h"
#include "ICLoggerModel.h"
#include "PointerModuleClient.h"
#include "Protocol.h"
#include "ResourceModuleClient.h"
#include "TVKAbstractConnectionTLSChannel.h"
#include "TVKConnectionClient.h"
#include "TVKDesktop.h"
#include "TVKImageHelpers.h"
#include "TVKScreenGrabberDataWrapper.h"
#include "TVKTimestampProvider.h"
#include "TVKUSBDongleConnection.h"
#include "UPAuthenticationProtocolHandler.h"
#include "UPBaseProtocolHandler.h"
#include "UPCompositorProtocolHandler.h"
#include "UPData.h"
#include "UPLogging.h"
#include "UPMouseGrabber.h"
#include "UPPlatform.h"
#include "UPPointerProtocolHandler.h"
#include "UPProtocolHandler.h"
#include "UPResourceProtocolHandler.h"
#include "UPScreenGrabberThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <cmath>

using namespace unifiedprotocol;

namespace {

// FNV-1a over the text: a well-spread 32-bit number for the guid.
quint32 hash32(const QByteArray &text)
{
    quint32 hash = 2166136261u;
    for (char c : text) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return hash;
}

QString hostOf(const QString &address)
{
    const int colon = address.indexOf(QLatin1Char(':'));
    return colon < 0 ? address : address.left(colon);
}

int portOf(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char(':'));
    return parts.size() > 1 ? parts.at(1).toInt() : -1;
}

QRect captureRectOf(const TVKDesktopConfig &config)
{
    if (const TVKDesktopPath *path = config.capturedPath())
        return QRect(0, 0, path->geometry.width(), path->geometry.height());
    gfLog(gLogError,
          QStringLiteral("Problem with desktop config, no screen geometry info for active display path "
                         "--- fallback"));
    const QRect primary = TVKDesktop::mpGetPrimaryScreenGeometry();
    return QRect(0, 0, primary.width(), primary.height());
}

} // namespace

UPServer::UPServer(const QString &baseUnitAddress, TVKConnectionClient *connectionClient,
                   TVKUSBDongleConnection *dongleConnection, const QString &clientVersion)
    : mvBaseUnitAddress(baseUnitAddress), mvClientVersion(clientVersion),
      mvConnectionClient(connectionClient), mvDongleConnection(dongleConnection)
{
    upLogDebug(QStringLiteral("[UPServer::UPServer] Begin"));
    qRegisterMetaType<TVKScreenGrabberDataWrapper>("TVKScreenGrabberDataWrapper");
    qRegisterMetaType<TVKCursor>("TVKCursor");
    qRegisterMetaType<UPStreamDescription>("UPStreamDescription");
    qRegisterMetaType<UPScreenGrabberParameters>("UPScreenGrabberParameters");
    qRegisterMetaType<TVKConnectionClient *>("TVKConnectionClient *");
    qRegisterMetaType<unifiedprotocol::ErrorCodes>("unifiedprotocol::ErrorCodes");
    qRegisterMetaType<unifiedprotocol::ConnectReplyParams>("unifiedprotocol::ConnectReplyParams");
    qRegisterMetaType<TVKExtendedDesktopMode>("TVKExtendedDesktopMode");

    QFile resource(QStringLiteral(":/caCertificate"));
    if (resource.open(QIODevice::ReadOnly) && mvCaCertificateFile.open()) {
        mvCaCertificateFile.write(resource.readAll());
        mvCaCertificateFile.close();
    }

    mvGrabberParameters.captureRect = captureRectOf(TVKDesktop::mpGetDesktopConfig());
    mvGrabberParameters.capturedDisplayId = TVKDesktop::mpGetDesktopConfig().capturedId;

    mvConnectionAttemptTimer = new QTimer(this);
    mvConnectionAttemptTimer->setSingleShot(true);
    mvConnectionAttemptTimer->setInterval(kConnectionAttemptIntervalMs);
    connect(mvConnectionAttemptTimer, &QTimer::timeout, this, &UPServer::onConnectionAttemptTimeout);
    mvScreenCaptureTimer = new QTimer(this);
    mvScreenCaptureTimer->setInterval(1000);
    connect(mvScreenCaptureTimer, &QTimer::timeout, this, &UPServer::onUpdateScreenCaptureTimer);
    mvScreenCaptureTimer->start();
    mvTargetResolution = QSize(-1, -1);

    mvTimestampProvider = new TVKTimerTimestampProvider;
    mvTimestampProxy = new TVKTimestampProxy(mvTimestampProvider);
    upLogDebug(
        QStringLiteral("Creating screen grabber in thread %1").arg(quintptr(QThread::currentThreadId())));
    mvScreenGrabberThread = new UPScreenGrabberThread(mvTimestampProxy);
    mvScreenGrabberThread->setTcpStreamingParameters(hostOf(mvBaseUnitAddress), mvConnectionClient);
    mvMouseGrabber = new UPMouseGrabber(this);
    connect(mvMouseGrabber, &UPMouseGrabber::sgMouseChanged, this, &UPServer::onMouseChanged);
    connect(mvMouseGrabber, &UPMouseGrabber::sgResetMouseCursors, this, &UPServer::onResetMouseCursors);

    mvPreferredResolutionTimer = new QTimer(this);
    mvPreferredResolutionTimer->setSingleShot(true);
    mvPreferredResolutionTimer->setInterval(0);
    connect(mvPreferredResolutionTimer, &QTimer::timeout, this,
            &UPServer::onUpdatePreferredStreamResolutionTimeout);
    mvPreferredResolutionTimer->start();
    upLogDebug(QStringLiteral("[UPServer::UPServer] End"));
}

UPServer::~UPServer()
{
    upLogDebug(QStringLiteral("[UPServer::~UPServer]"));
    if (mvStarted) {
        mvStarted = false;
        mvConnectionAttemptTimer->stop();
        clearBaseUnitConnection(false);
        mvState = Idle;
    }
    upLogDebug(QStringLiteral("[UPServer::~UPServer] Suspending threads."));
    suspendGrabbingThreads();
    if (mvScreenGrabberThread) {
        upLogDebug(QStringLiteral("[UPServer::~UPServer] Deleting screen grabber."));
        delete mvScreenGrabberThread;
        mvScreenGrabberThread = nullptr;
    }
    if (mvMouseGrabber) {
        upLogDebug(QStringLiteral("[UPServer::~UPServer] Deleting mouse grabber."));
        delete mvMouseGrabber;
        mvMouseGrabber = nullptr;
    }
    if (mvOwnsTimestampProvider)
        delete mvTimestampProvider;
    delete mvTimestampProxy;
}

// Operations of the Base Unit connection

bool UPServer::connectToBaseUnit()
{
    if (mvStarted)
        return false;
    mvStarted = true;
    // Every run gets its full count of attempts, also after an earlier run gave up.
    mvConnectionAttemptCount = 0;
    createBaseUnitConnection(false);
    return true;
}

void UPServer::disconnectFromBaseUnit()
{
    if (!mvStarted)
        return;
    mvStarted = false;
    mvConnectionAttemptTimer->stop();
    clearBaseUnitConnection(false);
    mvState = Idle;
}

void UPServer::addToDisplay(bool onlyMe)
{
    upLogDebug(QStringLiteral("[UPServer::addToDisplay]"));
    if (!mvCompositorHandler) {
        emit sgIsNotOnDisplay();
        return;
    }
    mvCompositorHandler->addToDisplay(onlyMe);
    mvCompositorHandler->startNegotiation();
}

void UPServer::removeFromDisplay()
{
    upLogDebug(QStringLiteral("[UPServer::removeFromDisplay]"));
    if (mvCompositorHandler)
        mvCompositorHandler->removeFromDisplay();
}

void UPServer::setUserName(const QString &name)
{
    if (name == mvUserName)
        return;
    mvUserName = name;
    if (mvCompositorHandler)
        mvCompositorHandler->setUserName(name);
}

void UPServer::setMaximumFrameRate(float framesPerSecond)
{
    const float rate = framesPerSecond <= 0 ? 1.0f : framesPerSecond;
    if (rate == mvGrabberParameters.maximumFrameRate)
        return;
    mvGrabberParameters.maximumFrameRate = rate;
    pushParameters();
}

void UPServer::setMaximumCPULoad(unsigned percent)
{
    // 0 would stop the duty-cycle pacing of the capture and hand-over threads (a division by it).
    const int load = int(qBound(1u, percent, 100u));
    if (load == mvGrabberParameters.maximumCpuLoad)
        return;
    mvGrabberParameters.maximumCpuLoad = load;
    pushParameters();
}

void UPServer::setMaximumResolution(int width, int height)
{
    const QSize size(width, height);
    if (size == mvMaximumResolution)
        return;
    mvMaximumResolution = size;
    mvPreferredResolutionTimer->start();
}

void UPServer::setAVSyncTestEnabled(bool enabled)
{
    if (enabled == mvGrabberParameters.avSyncTestEnabled)
        return;
    mvGrabberParameters.avSyncTestEnabled = enabled;
    pushParameters();
}

void UPServer::setCapturingEngineType(int type)
{
    if (type == mvGrabberParameters.capturingEngineType)
        return;
    mvGrabberParameters.capturingEngineType = type;
    pushParameters();
}

void UPServer::setSenderSideScalingEnabled(bool enabled)
{
    if (enabled == mvSenderSideScalingEnabled)
        return;
    mvSenderSideScalingEnabled = enabled;
    mvPreferredResolutionTimer->start();
}

void UPServer::setTimestampProvider(TVKTimestampProvider *provider)
{
    mvTimestampProxy->mpSetProvider(provider);
    if (mvOwnsTimestampProvider)
        delete mvTimestampProvider;
    mvTimestampProvider = provider;
    mvOwnsTimestampProvider = false;
}

void UPServer::setDongleProperties(const QString &model, const QString &firmwareVersion,
                                   const QString &serialNumber, const QString &macAddress)
{
    mvDongleProperties = UPDongleProperties{model, firmwareVersion, serialNumber, macAddress};
}

void UPServer::setTargetBitrate(float megabits)
{
    mvGrabberParameters.targetBitrate = int(megabits * 1000);
}

void UPServer::backupComposition()
{
    if (mvScreenGrabberThread)
        mvScreenGrabberThread->backupComposition();
}

void UPServer::pushParameters()
{
    if (mvScreenGrabberThread)
        mvScreenGrabberThread->setScreenGrabberParameters(mvGrabberParameters);
}

// Resolution and display

void UPServer::onUpdatePreferredStreamResolutionTimeout()
{
    const QRect &rect = mvGrabberParameters.captureRect;
    const int localW = rect.width();
    const int localH = rect.height();
    const int maxW = mvMaximumResolution.width();
    const int maxH = mvMaximumResolution.height();
    upLogDebug(QStringLiteral("Scaling -> Current resolutions:"));
    upLogDebug(QStringLiteral("\t Maximum: %1x%2").arg(maxW).arg(maxH));
    upLogDebug(QStringLiteral("\t Local: %1x%2").arg(localW).arg(localH));

    double w = localW;
    double h = localH;
    if (mvSenderSideScalingEnabled) {
        if (maxW >= 0 && maxH >= 0 && localW > 0 && localH > 0) {
            const QRectF fitted =
                gfFitRectKeepingAspectRatio(localW, localH, 0, 0, qMin(maxW, localW), qMin(maxH, localH));
            w = fitted.width();
            h = fitted.height();
        }
    } else if (localW > maxW || localH > maxH) {
        w = -1;
        h = -1;
    }
    const int width = int(std::ceil(w));
    const int height = int(std::ceil(h));
    const int paddedW = gfRoundUpToMultiple(unsigned(width), 16);
    const int paddedH = gfRoundUpToMultiple(unsigned(height), 16);
    mvGrabberParameters.preferredStream =
        UPStreamDescription{paddedW, paddedH, paddedW - width, paddedH - height};
    upLogDebug(QStringLiteral("New preferred stream resolution is %1x%2. New preferred padding is %3x%4.")
                   .arg(paddedW)
                   .arg(paddedH)
                   .arg(paddedW - width)
                   .arg(paddedH - height));
    if (mvCompositorHandler)
        mvCompositorHandler->setStreamDescription(mvGrabberParameters.preferredStream);
    updateMouseTransformation();
}

void UPServer::updateMouseTransformation()
{
    if (!mvMouseGrabber)
        return;
    const QRect &rect = mvGrabberParameters.captureRect;
    const UPStreamDescription &actual = mvGrabberParameters.actualStream;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (actual.isValid()) {
        if (rect.width() != 0)
            scaleX = float(actual.width - actual.horPadding) / float(rect.width());
        if (rect.height() != 0)
            scaleY = float(actual.height - actual.verPadding) / float(rect.height());
    }
    mvMouseGrabber->setTransformation(rect.left(), rect.top(), scaleX, scaleY);
}

void UPServer::onUpdateScreenCaptureTimer()
{
    const TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
    if (config == mvDesktopConfig || config.inTransition || !config.validConfig)
        return;
    QRect rect(0, 0, -1, -1);
    int rotation = 0;
    for (const TVKDesktopPath &path : config.paths) {
        if (path.id == config.capturedId) {
            rect = path.geometry;
            rotation = path.rotation;
            break;
        }
    }
    mvGrabberParameters.capturedDisplayId = config.capturedId;
    mvGrabberParameters.captureRect = rect;
    mvGrabberParameters.rotationQuarterTurns = rotation / 90;
    suspendGrabbingThreads();
    pushParameters();
    mvPreferredResolutionTimer->start();
    if (mvCompositorHandler)
        mvCompositorHandler->setStreamDescription(mvGrabberParameters.preferredStream);
    updateGrabbingThreads();
    mvDesktopConfig = config;
    TVKDesktop::mpLogDesktopConfig();
    emit sgCapturedScreenLost(config.mode);
}

void UPServer::onTargetResolutionChanged(QSize resolution)
{
    upLogDebug(QStringLiteral("UPServer::onTargetResolutionChanged"));
    if (resolution == mvTargetResolution) {
        upLogDebug(QStringLiteral("UPServer::onTargetResolutionChanged --> RETURNING"));
        return;
    }
    mvTargetResolution = resolution;
    emit sgTargetResolutionChanged(resolution);
    mvPreferredResolutionTimer->start();
}

void UPServer::onNativeResolutionOfReceiverChanged(QSize resolution)
{
    if (resolution == mvNativeResolutionOfReceiver)
        return;
    mvNativeResolutionOfReceiver = resolution;
    upLogDebug(QStringLiteral("[UPServer::onNativeResolutionOfReceiverChanged] %1x%2")
                   .arg(resolution.width())
                   .arg(resolution.height()));
    emit sgNativeResolutionOfReceiverChanged(resolution);
}

UPStreamDescription UPServer::checkedStream(const UPStreamDescription &d)
{
    const bool usable = d.width > 0 && d.height > 0 && d.width <= kMaxStreamSide &&
                        d.height <= kMaxStreamSide && d.horPadding >= 0 && d.horPadding < d.width &&
                        d.verPadding >= 0 && d.verPadding < d.height;
    if (usable)
        return d;
    gfLog(gLogWarn,
          QStringLiteral("[UPServer::onActualStreamDescriptionChanged] Unusable stream %1 %2 %3 %4; "
                         "no frames until a usable one is agreed.")
              .arg(d.width)
              .arg(d.height)
              .arg(d.horPadding)
              .arg(d.verPadding));
    return UPStreamDescription();
}

void UPServer::onActualStreamDescriptionChanged(UPStreamDescription description)
{
    const UPStreamDescription stream = checkedStream(description);
    if (stream == mvGrabberParameters.actualStream) {
        upLogDebug(QStringLiteral("[UPServer::onActualStreamDescriptionChanged] No change."));
        return;
    }
    mvGrabberParameters.actualStream = stream;
    upLogDebug(QStringLiteral("[UPServer::onActualStreamDescriptionChanged] CHANGED %1 %2 %3 %4")
                   .arg(stream.width)
                   .arg(stream.height)
                   .arg(stream.horPadding)
                   .arg(stream.verPadding));
    pushParameters();
    updateMouseTransformation();
}

// Grabbing threads and display state

void UPServer::suspendGrabbingThreads()
{
    upLogDebug(QStringLiteral("[UPServer::suspendGrabbingThreads]"));
    if (mvScreenGrabberThread)
        mvScreenGrabberThread->pause();
    if (mvMouseGrabber)
        mvMouseGrabber->mpStop();
}

void UPServer::updateGrabbingThreads()
{
    upLogDebug(QStringLiteral("[UPServer::updateGrabbingThreads]"));
    if (mvOnDisplay) {
        if (mvScreenGrabberThread)
            mvScreenGrabberThread->resume();
        if (mvMouseGrabber)
            mvMouseGrabber->mpStart();
        if (mvDongleConnection && !mvAudioConnectionOpen && !mvSessionID.isEmpty()) {
            upLogDebug(QStringLiteral("[UPServer::updateGrabbingThreads] Opening audio connection."));
            mvDongleConnection->mpOpenAudio(QStringLiteral("%1/tvkaudio").arg(mvSessionID));
            mvAudioConnectionOpen = true;
        }
        return;
    }
    if (mvDongleConnection && mvAudioConnectionOpen) {
        upLogDebug(QStringLiteral("[UPServer::updateGrabbingThreads] Closing audio connection."));
        mvDongleConnection->mpCloseAudio();
        mvAudioConnectionOpen = false;
    }
    suspendGrabbingThreads();
}

void UPServer::onIsOnDisplay()
{
    upLogDebug(QStringLiteral("[UPServer::onIsOnDisplay]"));
    mvOnDisplay = true;
    updateGrabbingThreads();
    emit sgIsOnDisplay();
}

void UPServer::markNotOnDisplay()
{
    upLogDebug(QStringLiteral("[UPServer::onIsNotOnDisplay]"));
    mvOnDisplay = false;
}

void UPServer::onIsNotOnDisplay(ErrorCodes code)
{
    markNotOnDisplay();
    struct Message
    {
        const char *source;
        const char *comment;
    };
    static const struct
    {
        int code;
        Message message;
    } kCannotShare[] = {
        {3002, QT_TRANSLATE_NOOP3(
                   "UPServer",
                   "Display Composition is full. Click and hold the Lumicaster Button to show content "
                   "fullscreen.",
                   "This message is shown when the user tries to add his desktop to the display, but "
                   "the display is already full.")},
        {3003, QT_TRANSLATE_NOOP3(
                   "UPServer", "Unable to share.",
                   "This message is shown when the user tries to add his desktop to the display, but "
                   "the base unit is not able to fullfill this request for some (unknown) reason.")},
        {3004, QT_TRANSLATE_NOOP3(
                   "UPServer", "Unable to share because update is in progress.",
                   "This message is shown when the user tries to add his desktop to the display, but "
                   "the base unit is currently updating.")},
        {3005, QT_TRANSLATE_NOOP3(
                   "UPServer", "Unable to share because the base unit cannot detect any display.",
                   "This message is shown when the user tries to add his desktop to the display, but "
                   "the base unit is not attached to a display.")},
    };
    const char *text = nullptr;
    const char *comment = nullptr;
    for (const auto &entry : kCannotShare) {
        if (entry.code == int(code)) {
            text = entry.message.source;
            comment = entry.message.comment;
        }
    }
    if (text)
        emit sgUserMessage(QCoreApplication::translate("UPServer", text, comment),
                           QStringLiteral("cannotshare"), 0);
    updateGrabbingThreads();
    emit sgIsNotOnDisplay();
}

void UPServer::onNegotiationStarted()
{
    if (!mvScreenGrabberThread) {
        upLogDebug(QStringLiteral(
            "[UPServer::onNegotiationStarted] Cannot init pipeline because no screengrabber ..."));
        return;
    }
    upLogDebug(
        QStringLiteral("[UPServer::onNegotiationStarted] Initializing pipeline and deriving CAPS ..."));
    mvScreenGrabberThread->resume();
}

void UPServer::onKeysReceived(QString encryptionKey, QString authenticationKey)
{
    mvGrabberParameters.encryptionKey = encryptionKey;
    mvGrabberParameters.authenticationKey = authenticationKey;
    if (mvScreenGrabberThread) {
        mvScreenGrabberThread->setDescriptor(mvSessionID + QStringLiteral("/1/1/video"));
        mvScreenGrabberThread->start();
    }
    pushParameters();
}

void UPServer::onVideoDataAvailable(TVKScreenGrabberDataWrapper aData)
{
    auto *frame = dynamic_cast<UPScreenGrabberData *>(aData.mpGetData());
    if (!frame) {
        gfLog(gLogWarn, QStringLiteral("[UPServer::onVideoDataAvailable] UPScreenGrabberData cast failed"));
        return;
    }
    frame->mpSetImage(nullptr);
    frame->mpSetTempImage(nullptr);
}

void UPServer::onMouseChanged(int aPosX, int aPosY, TVKCursor acCursor)
{
    if (mvState == Connected && mvPointerHandler)
        mvPointerHandler->setPointerState(aPosX, aPosY, acCursor);
}

void UPServer::onResetMouseCursors()
{
    if (mvState == Connected && mvPointerHandler)
        mvPointerHandler->resetSentCursors();
}

// Connection life cycle

void UPServer::createBaseUnitConnection(bool resume)
{
    upLogDebug(QStringLiteral("[UPServer::createBaseUnitConnection]"));
    ++mvConnectionAttemptCount;
    upLogDebug(QStringLiteral("[UPServer::createBaseUnitConnection] Attempt %1/%2")
                   .arg(mvConnectionAttemptCount)
                   .arg(kMaxConnectionAttempts));
    if (!resume) {
        mvState = Connecting;
        clearBaseUnitConnection(false);
        mvPlatform = new UPPlatform;
        mvProtocol = new Protocol(mvPlatform, true);
        mvProtocolHandler = new UPProtocolHandler(this, mvProtocol);
        connect(mvProtocolHandler, &UPProtocolHandler::sgBaseModuleAdded, this, &UPServer::onBaseModuleAdded);
        connect(mvProtocolHandler, &UPProtocolHandler::sgConnected, this, &UPServer::onConnected);
        connect(mvProtocolHandler, &UPProtocolHandler::sgDisconnected, this, &UPServer::onDisconnected,
                Qt::QueuedConnection);
        connect(mvProtocolHandler, &UPProtocolHandler::sgChannelOpened, this, &UPServer::onChannelOpened);
        connect(mvProtocolHandler, &UPProtocolHandler::sgChannelClosed, this, &UPServer::onDisconnected,
                Qt::QueuedConnection);
        connect(mvProtocolHandler, &UPProtocolHandler::sgBaseUnitNotResponding, this,
                &UPServer::onBaseUnitNotResponding, Qt::QueuedConnection);
        ConnectConfig config;
        config.vendor = "Kavro";
        config.productRange = "Lumicaster";
        config.productName = "Client";
        config.productVersion = mvClientVersion.toStdString();
        config.guid = QString::number(hash32(QUuid::createUuid().toString().toUtf8())).toStdString();
        config.os = "Windows";
        config.userName = mvUserName.toStdString();
        config.supportedProtocols = {Version(1, 0)};
        try {
            mvProtocol->configure(config);
        } catch (const Exception &e) {
            gfLog(gLogError, upExceptionText(e));
            upLogDebug(QStringLiteral("[UPServer::createBaseUnitConnection] Emitting sgDisconnected"));
            emit sgDisconnected();
            return;
        }
    }
    dropChannel();
    TVKAbstractConnection *connection = mvConnectionClient->mpAddConnection(QString(), mvBaseUnitAddress);
    if (portOf(mvBaseUnitAddress) == kPlainPort) {
        mvChannel = new TVKAbstractConnectionChannel(connection, true);
    } else {
        auto *tls = new TVKAbstractConnectionTLSChannel(connection, true);
        tls->setCaCertificates({mvCaCertificateFile.fileName()});
        tls->setCipherList({QStringLiteral("ECDHE-ECDSA-AES256-GCM-SHA384")});
        mvChannel = tls;
    }
    mvChannel->startRecordingReceivedData();
    mvChannel->startRecordingSentData();
    mvPacketChannel = new DefaultPacketChannel(mvPlatform, mvChannel);
    try {
        if (resume)
            mvProtocol->resumeSession(mvPacketChannel, JsonRpcID());
        else
            mvProtocol->setChannel(mvPacketChannel);
    } catch (const Exception &e) {
        gfLog(gLogError, upExceptionText(e));
        upLogDebug(
            QStringLiteral("[UPServer::createBaseUnitConnection] Emitting sgDisconnected (after start)."));
        emit sgDisconnected();
    }
}

void UPServer::dropChannel()
{
    if (!mvPacketChannel)
        return;
    if (mvAuthenticationHandler)
        mvAuthenticationHandler->setChannel(nullptr);
    delete mvPacketChannel;
    mvPacketChannel = nullptr;
    mvChannel = nullptr;
}

void UPServer::scheduleConnectionAttempt()
{
    clearBaseUnitConnection(mvState == Resuming);
    if (mvConnectionAttemptCount < kMaxConnectionAttempts) {
        mvConnectionAttemptTimer->start();
        return;
    }
    if (mvState == Disconnected)
        return;
    mvState = Disconnected;
    upLogDebug(QStringLiteral("[UPServer::scheduleConnectionAttempt] Emitting sgDisconnected"));
    emit sgDisconnected();
}

void UPServer::onConnectionAttemptTimeout()
{
    createBaseUnitConnection(mvState == Resuming);
}

void UPServer::clearBaseUnitConnection(bool resume)
{
    upLogDebug(QStringLiteral("[UPServer::clearBaseUnitConnection] Resume: %1").arg(resume ? 1 : 0));
    if (!resume) {
        markNotOnDisplay();
        updateGrabbingThreads();
        emit sgIsNotOnDisplay();
        delete mvProtocol;
        mvProtocol = nullptr;
        delete mvBaseHandler;
        mvBaseHandler = nullptr;
        delete mvProtocolHandler;
        mvProtocolHandler = nullptr;
        delete mvCompositorHandler;
        mvCompositorHandler = nullptr;
        delete mvPointerHandler;
        mvPointerHandler = nullptr;
        delete mvResourceHandler;
        mvResourceHandler = nullptr;
        delete mvAuthenticationHandler;
        mvAuthenticationHandler = nullptr;
        // The packet channel gives its read timer back to the platform as it goes.
        dropChannel();
        delete mvPlatform;
        mvPlatform = nullptr;
    }
    dropChannel();
}

void UPServer::onChannelOpened()
{
    upLogDebug(QStringLiteral("[UPServer::onChannelOpened]"));
    if (!mvAuthenticationHandler) {
        mvAuthenticationHandler = new UPAuthenticationProtocolHandler(
            this, mvProtocol->getAuthenticationModule(), mvDongleConnection);
        connect(mvAuthenticationHandler, &UPAuthenticationProtocolHandler::sgAuthenticationSucceeded, this,
                &UPServer::onAuthenticationSucceeded);
        connect(mvAuthenticationHandler, &UPAuthenticationProtocolHandler::sgAuthenticationFailed, this,
                &UPServer::onAuthenticationFailed, Qt::QueuedConnection);
    }
    if (mvChannel)
        mvAuthenticationHandler->setChannel(mvChannel);
    mvAuthenticationHandler->startAuthentication();
}

void UPServer::onAuthenticationSucceeded()
{
    upLogDebug(QStringLiteral("[UPServer::onAuthenticationSucceeded]"));
    try {
        mvProtocol->connect(false, 0);
    } catch (const Exception &e) {
        gfLog(gLogError, upExceptionText(e));
    }
}

void UPServer::onAuthenticationFailed(ErrorCodes code)
{
    upLogDebug(QStringLiteral("[UPServer::onAuthenticationFailed]"));
    mvState = Disconnected;
    emit sgAuthenticationFailed(code);
    upLogDebug(QStringLiteral("[UPServer::onAuthenticationFailed] Emitting sgDisconnected"));
    emit sgDisconnected();
}

void UPServer::onConnected(ConnectReplyParams reply)
{
    mvSessionID = QString::fromStdString(reply.sessionID);
    mvState = Connected;
    mvConnectionAttemptCount = 0;
    const QString productName = QString::fromStdString(reply.config.productName);
    if (productName == QLatin1String("RVE-900")) {
        const QString text =
            QCoreApplication::translate("UPServer",
                                        "A Button with model number %1 has been connected that does not "
                                        "support moderation. Please pair and connect a Button with model "
                                        "number %2 to share during a moderation session")
                .arg(mvNonModeratingButtonArticle, mvModeratingButtonArticle);
        emit sgUserMessage(text, QStringLiteral("compatibilitywarning"), 5000);
    }
    emit sgSessionIDChanged(mvSessionID);
    emit sgBaseUnitProductNameChanged(productName);
    updateGrabbingThreads();
    upLogDebug(QStringLiteral("[UPServer::onConnected]"));
}

void UPServer::onBaseModuleAdded()
{
    delete mvBaseHandler;
    mvBaseHandler = new UPBaseProtocolHandler(this, mvProtocol->getBaseModule(), mvPlatform, mvProtocol);
    connect(mvBaseHandler, &UPBaseProtocolHandler::sgCompositorModuleAvailable, this,
            &UPServer::onCompositorModuleAvailable);
    connect(mvBaseHandler, &UPBaseProtocolHandler::sgResourceModuleAvailable, this,
            &UPServer::onResourceModuleAvailable);
    connect(mvBaseHandler, &UPBaseProtocolHandler::sgPointerModuleAvailable, this,
            &UPServer::onPointerModuleAvailable);
    connect(mvBaseHandler, &UPBaseProtocolHandler::sgBaseUnitNotificationReceived, this,
            &UPServer::onBaseUnitNotificationReceived);
}

void UPServer::onCompositorModuleAvailable()
{
    auto *module = dynamic_cast<CompositorModuleClient *>(
        mvProtocol->getOptionalModule(ModuleType::Compositor, RoleType::Client));
    delete mvCompositorHandler;
    mvCompositorHandler = new UPCompositorProtocolHandler(this, module);
    connect(mvCompositorHandler, &UPCompositorProtocolHandler::sgIsOnDisplay, this, &UPServer::onIsOnDisplay);
    connect(mvCompositorHandler, &UPCompositorProtocolHandler::sgIsNotOnDisplay, this,
            &UPServer::onIsNotOnDisplay);
    connect(mvCompositorHandler, &UPCompositorProtocolHandler::sgTargetResolutionChanged, this,
            &UPServer::onTargetResolutionChanged);
    connect(mvCompositorHandler, &UPCompositorProtocolHandler::sgNativeResolutionOfReceiverChanged, this,
            &UPServer::onNativeResolutionOfReceiverChanged);
    connect(mvCompositorHandler, &UPCompositorProtocolHandler::sgActualStreamDescriptionChanged, this,
            &UPServer::onActualStreamDescriptionChanged);
    connect(mvCompositorHandler, &UPCompositorProtocolHandler::sgNegotiationStarted, this,
            &UPServer::onNegotiationStarted);
    connect(mvCompositorHandler, &UPCompositorProtocolHandler::sgKeysReceived, this,
            &UPServer::onKeysReceived);
    mvCompositorHandler->setUserName(mvUserName);
    mvCompositorHandler->setStreamDescription(mvGrabberParameters.preferredStream);
}

void UPServer::onResourceModuleAvailable()
{
    auto *module = dynamic_cast<ResourceModuleClient *>(
        mvProtocol->getOptionalModule(ModuleType::Resource, RoleType::Client));
    delete mvResourceHandler;
    mvResourceHandler = new UPResourceProtocolHandler(this, module);
}

void UPServer::onPointerModuleAvailable()
{
    auto *module = dynamic_cast<PointerModuleClient *>(
        mvProtocol->getOptionalModule(ModuleType::Pointer, RoleType::Client));
    delete mvPointerHandler;
    mvPointerHandler = new UPPointerProtocolHandler(this, module);
}

void UPServer::onBaseUnitNotificationReceived(QString baseUnitVersion, QString clientVersion,
                                              QString buttonFirmwareVersion, QString roomName)
{
    emit sgBaseUnitVersionNumberChanged(baseUnitVersion);
    emit sgVersionOfClientSoftwareOnBaseUnitChanged(clientVersion);
    emit sgVersionOfButtonFirmwareOnBaseUnitChanged(buttonFirmwareVersion);
    emit sgMeetingRoomNameChanged(roomName);
    emit sgConnected();
}

void UPServer::onDisconnected()
{
    suspendGrabbingThreads();
    switch (mvState) {
    case Connected:
    case Resuming:
        mvState = Resuming;
        scheduleConnectionAttempt();
        break;
    case Connecting:
        scheduleConnectionAttempt();
        break;
    default:
        break;
    }
}

void UPServer::onBaseUnitNotResponding()
{
    onDisconnected();
}
