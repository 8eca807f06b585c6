#pragma once

#include "TVKCapturingEngineType.h"
#include "TVKCodec.h"
#include "TVKCursor.h"
#include "TVKDesktopConfig.h"
#include "TVKScreenGrabberDataWrapper.h"
#include "TVKServerPInterface.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QTimer;
class TVKAudioGrabberThread;
class TVKKeyboardMouseControlThread;
class TVKMouseGrabber;
class TVKScreenGrabberThread;
class TVKConnectionClient;
class TVKInputSink;
class TVKMutex;
class TVKServerSideConnectionHandler;
class TVKTimestampProvider;
class TVKTimestampProxy;

// How the server makes its screen grabber thread and its mouse grabber; an empty function makes the
// real one, one that answers null leaves the server without that worker. For tests.
struct TVKServerWorkerCreators
{
    std::function<TVKScreenGrabberThread *(TVKServerPInterface *server, TVKTimestampProxy *clock)>
        screenGrabberThread;
    std::function<TVKMouseGrabber *(QObject *server)> mouseGrabber;
};

// The state and behaviour of the classic sharing server behind TVKServer. Lives in the thread that
// creates it (the Base Unit connection thread); every operation, slot and event runs there. The
// capture chain's threads call the getters of TVKServerPInterface: region and rotation are read under
// the server mutex, the single values are atomic, and the codec is replaced only while the grabbers
// are stopped.
class TVKServerP : public TVKServerPInterface
{
    Q_OBJECT
public:
    explicit TVKServerP(bool runningInService);
    ~TVKServerP() override;

    void mpSetConnectionClient(TVKConnectionClient *client);
    void mpSetOutgoingConnections(const QList<QPair<QString, QString>> &connections);
    bool mpStart();
    void mpStop();
    void mpSetPassword(const QString &password);
    void mpSetDataConnectionEncrypted(bool encrypted);
    void mpSetDataConnectionCompressed(bool compressed);
    void mpSetMultiProcessorEnabled(bool enabled);
    void mpSetMouseGrabbingEnabled(bool enabled);
    void mpSetKeyboardMouseControlAllowed(bool allowed);
    void mpSetBlankingPolicy(int policy);
    void mpSetMaximumFrameRate(float frameRate);
    void mpSetCodecType(TVKCodecType type);
    void mpSetCapturingEngineType(TVKCapturingEngineType type);
    void mpSetMaximumCPULoad(unsigned int percent);
    void mpSetVideoJPEGQuality(int quality);
    void mpSetImageQuality(int quality);
    void mpSetCaptureFullScreen(bool enabled);
    void mpSetFrameRateControlEnabled(bool enabled);
    void mpSetCaptureAlphaBlending(bool enabled);
    void mpSetInputDesktopOverlay(const QString &overlay);
    void mpBackupComposition();
    void mpBitrateChangeRequest(float bitrate);
    void mpSetOffersAudio(bool offers);
    void mpSetPaused(bool paused);
    void mpSetMaximumBandwidth(unsigned int bytesPerSecond);
    void mpSetTimestampProvider(TVKTimestampProvider *provider);
    void mpSetAVSyncTestEnabled(bool enabled);
    void mpSetMaximumResolution(int width, int height);
    void mpSetSenderSideScalingEnabled(bool enabled);
    void mpSetEncoderSettings(TVKEncoderSettings settings);
    QStringList mpGetRemoteSessionIDs() const;
    // The receiver of remote input (not owned; null drops it); the keyboard and mouse control thread
    // unless a test hands another one.
    void mpSetInputSink(TVKInputSink *sink) { mvInputSink = sink; }
    // Used by the servers made from now on.
    static void mpSetWorkerCreators(TVKServerWorkerCreators creators);

    TVKScreenGrabberThread *mfGetScreenGrabberThread() const { return mvScreenGrabberThread.get(); }
    TVKMouseGrabber *mfGetMouseGrabber() const { return mvMouseGrabber.get(); }
    TVKAudioGrabberThread *mfGetAudioGrabberThread() const { return mvAudioGrabberThread.get(); }
    TVKKeyboardMouseControlThread *mfGetKeyboardMouseControlThread() const { return mvControlThread.get(); }
    QSize mfGetTargetResolution() const { return mvTargetResolution; }

    // TVKServerPInterface, called from the capture chain's threads.
    unsigned int mfGetMaximumCPULoad() override { return mvMaximumCPULoad; }
    TVKCapturingEngineType mfGetCapturingEngineType() override { return mvCapturingEngineType; }
    TVKCodecType mfGetCodecType() override { return mvCodecType; }
    TVKCodec *mfGetCodec() override { return mvCodec.load(); }
    void mfGetCaptureRegion(int &x, int &y, int &width, int &height) override;
    void mfGetRotation(int &rotation) override;
    float mfGetFrameRate() override { return mvFrameRate; }
    bool mfIsRunningInService() override { return mvRunningInService; }

    void mfGetCapturePosition(int &x, int &y);
    void mfGetScaledResolution(int &width, int &height);
    float mfGetMaximumFrameRate() const { return mvMaximumFrameRate; }
    int mfGetImageQuality() const;
    int mfGetBlankingPolicy() const { return mvBlankingPolicy; }
    bool mfIsBlanking() const { return mvBlanking; }
    bool mfIsKeyboardMouseControlAllowed() const { return mvKeyboardMouseControlAllowed; }
    bool mfIsOfferingVideo() const { return mvOffersVideo; }
    bool mfIsOfferingAudio() const { return mvOffersAudio; }
    bool mfIsDataConnectionEncrypted() const { return mvDataConnectionEncrypted; }
    bool mfIsDataConnectionCompressed() const { return mvDataConnectionCompressed; }
    bool mfIsPaused() const { return mvPaused; }
    unsigned int mfGetMaximumBandwidth() const { return mvMaximumBandwidth; }
    QString mfGetVersion() const { return QStringLiteral("1.1.0"); }
    void mfNotifySettingsChanged();
    TVKServerSideConnectionHandler *mfGetConnectionHandler() const { return mvConnectionHandler.get(); }
    TVKTimestampProvider *mfGetTimestampProvider() const { return mvTimestampProvider; }
    // The time base handed to the grabbers.
    TVKTimestampProxy *mfGetTimestampProxy() const { return mvTimestampProxy.get(); }

    // Remote input, checked here and handed to the input sink.
    void mpSendMouseEvent(bool left, bool middle, bool right, int x, int y, int wheelDelta);
    void mpSendKeyEvent(int key, int modifiers, const QString &text, bool pressed);
    void mpSimulateKeyCombination(const QString &combination);

    // The workers follow the sessions and the settings. The capture, cursor, audio and input workers
    // attach here; without them these only keep the bookkeeping.
    void mfUpdateGrabbingThreads();
    void mfStopGrabbers();
    void mfRefreshGrabbers();

    bool event(QEvent *event) override;

public slots:
    void mpOnVideoDataAvailable(TVKScreenGrabberDataWrapper aData) override;
    void mpOnActualFrameRateInfoAvailable(float aFrameRate) override;
    void mpOnAudioDataAvailable(QByteArray aData);
    void mpOnMouseChanged(int x, int y, TVKCursor cursor);
    void mpOnResetMouseCursors();
    void mpOnConnectionAdded(QString aSessionID);
    void mpOnConnectionRemoved(QString aSessionID);
    void mpOnAdaptFrameRate();
    void mpOnTargetResolutionChanged();
    void mpOnNativeResolutionChanged();
    void mpOnUpdateScaledResolutionTimeout();
    void mpOnUpdateScreenCaptureTimer();

signals:
    void sgCaptureRegionChanged(int x, int y, int width, int height);
    void sgNumberOfConnectionsChanged(int count);
    void sgConnectionAdded(QString aSessionID);
    void sgConnectionRemoved(QString aSessionID);
    void sgMessageReceivedFromClient(QString aSessionID, QString aMessage);
    void sgBandwidthMeasurementDone(float aBandwidthUpstreamMbps, float aBandwidthDownstreamMbps);
    void sgIsValidRecordingDeviceChanged(bool valid);
    void sgRemoteSessionIDChanged();
    void sgTargetResolutionChanged(QSize size);
    void sgNativeResolutionChanged(QSize size);
    void sgCapturedScreenLost(TVKExtendedDesktopMode mode);

private:
    void mfApplyHybridCodecSettings();
    void mfSetInputBlocking(bool block);
    void mfSetCaptureSize(int width, int height);
    void mfRestartKeyboardMouseControlThread();
    class TVKHybridCodec *mfHybridCodec() const;

    bool mvOffersVideo = true;
    bool mvOffersAudio = false;
    bool mvMouseGrabbing = true;
    bool mvKeyboardMouseControlAllowed = true;
    bool mvSenderSideScaling = true;
    QSize mvMaximumResolution{2560, 1600};
    QSize mvTargetResolution{-1, -1};
    QSize mvScaledResolution{-1, -1};
    QSize mvNativeResolution{0, 0};
    int mvHorizontalPadding = 0;
    int mvVerticalPadding = 0;
    QTimer *mvScaledResolutionTimer;
    QTimer *mvCaptureTimer;
    bool mvCaptureFullScreen = true;
    int mvCaptureX = 0;
    int mvCaptureY = 0;
    int mvCaptureWidth = 0;
    int mvCaptureHeight = 0;
    int mvRotation = 0;
    QString mvInputDesktopOverlay;
    bool mvAVSyncTest = false;
    bool mvPaused = false;
    bool mvDataConnectionEncrypted = true;
    bool mvDataConnectionCompressed = false;
    bool mvMultiProcessor = true;
    const bool mvRunningInService;
    TVKDesktopConfig mvLastDesktopConfig;
    unsigned int mvMaximumBandwidth = 10000000;
    bool mvFrameRateControl = true;
    float mvMaximumFrameRate = 20.0f;
    std::atomic<unsigned int> mvMaximumCPULoad{70};
    int mvVideoJPEGQuality = 50;
    std::atomic<float> mvFrameRate{20.0f};
    QList<QPair<QElapsedTimer, int>> mvRecentFrameSizes;
    QElapsedTimer mvStatisticsClock;
    int mvFramesThisPeriod = 0;
    // An empty capture region is reported once until a valid one appears.
    bool mvEmptyRegionReported = false;
    QTimer *mvAdaptationTimer;
    int mvBlankingPolicy = 3;
    bool mvBlanking = false;
    std::unique_ptr<TVKMutex> mvMutex;
    std::unique_ptr<TVKServerSideConnectionHandler> mvConnectionHandler;
    std::atomic<TVKCodec *> mvCodec{nullptr};
    std::unique_ptr<TVKTimestampProxy> mvTimestampProxy;
    TVKTimestampProvider *mvTimestampProvider = nullptr;
    std::unique_ptr<TVKTimestampProvider> mvOwnedTimestampProvider;
    std::atomic<TVKCodecType> mvCodecType{TVKCodecTypeNone};
    std::atomic<TVKCapturingEngineType> mvCapturingEngineType{static_cast<TVKCapturingEngineType>(3)};
    std::unique_ptr<TVKKeyboardMouseControlThread> mvControlThread;
    std::unique_ptr<TVKScreenGrabberThread> mvScreenGrabberThread;
    std::unique_ptr<TVKMouseGrabber> mvMouseGrabber;
    std::unique_ptr<TVKAudioGrabberThread> mvAudioGrabberThread;
    TVKInputSink *mvInputSink = nullptr;
};
