#pragma once

#include "TVKCodec.h"
#include "TVKCursor.h"
#include "TVKScreenGrabberDataWrapper.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

class QTimer;
class TVKServerP;
class TVKServerSideAdminConnection;
class TVKServerSideConnectionHandler;
class TVKServerSideDataConnection;

enum TVKConnectionState : int
{
    TVKUnconnected = 0,
    TVKTryingToConnect = 1,
    TVKHandshaking = 2,
    TVKConnected = 3,
};

// One sharing session with one Base Unit: its identity, keys and password, its admin and data
// channels, what the Base Unit asked for, and the frames in flight. Every frame sent stays held until
// the Base Unit acknowledges it or the 3000 ms check lets it go, which throttles capture. Lives in
// the server's thread; every operation runs there.
class TVKClientConnection : public QObject
{
    Q_OBJECT
public:
    TVKClientConnection(TVKServerSideConnectionHandler *handler, const QString &sessionID,
                        const QString &password);
    ~TVKClientConnection() override;

    void mpCreateAdminConnection(const QPair<QString, QString> &address);
    void mpCreateDataConnection(const QPair<QString, QString> &address);
    void mpSetConnectionState(TVKConnectionState state);
    void mpSetRequestsVideo(bool requests);
    void mpSetRequestsAudio(bool requests);
    void mpSetRemoteSessionID(const QString &remoteSessionID);
    void mpSetTargetResolution(int width, int height);
    void mpSetNativeResolution(int width, int height);
    QPair<int, int> mpGetTargetResolution() const { return mvTargetResolution; }
    QPair<int, int> mpGetNativeResolution() const { return mvNativeResolution; }

    void mpSendVideoFrame(TVKScreenGrabberDataWrapper wrapper);
    void mpSendAudio(const QByteArray &pcm);
    void mpSendMouseMessage(int x, int y, const TVKCursor &cursor);
    void mpResetMouseCursors();
    void mpSendSettingsChanged();
    void mpSendVideoMetaData();
    void mpSendEncoderType(TVKCodecType type);
    void mpSendStatisticsSwitch(quint8 enabled);
    void mpSendAdminMessage(const QString &text);
    // Asks the handler to remove and delete this session.
    void mpRemoveFromServer();
    void mpFrameProcessedMessageReceived(float frameRate);

    QString mpGetSessionID() const { return mvSessionID; }
    QString mpGetRemoteSessionID() const { return mvRemoteSessionID; }
    QString mpGetPassword() const { return mvPassword; }
    QString mpGetClientAddress() const { return mvClientAddress; }
    void mpSetClientAddress(const QString &address) { mvClientAddress = address; }
    QString mpGetClientVersion() const { return mvClientVersion; }
    void mpSetClientVersion(const QString &version) { mvClientVersion = version; }
    QString mpGetClientPublicKey() const { return mvClientPublicKey; }
    void mpSetClientPublicKey(const QString &key) { mvClientPublicKey = key; }
    QString mpGetPublicKey() const { return mvPublicKey; }
    QString mpGetPrivateKey() const { return mvPrivateKey; }
    QString mpGetSymmetricKey() const { return mvSymmetricKey; }
    bool mpRequestsVideo() const { return mvRequestsVideo; }
    bool mpRequestsAudio() const { return mvRequestsAudio; }
    bool mpIsDataConnectionEncrypted() const { return mvDataConnectionEncrypted; }
    float mpGetClientFrameRate() const { return mvClientFrameRate; }
    float mpGetBandwidthUpstream() const { return mvBandwidthUpstream; }
    float mpGetBandwidthDownstream() const { return mvBandwidthDownstream; }
    void mpSetAverageRoundTripDelay(int ms) { mvAverageRoundTripDelay = ms; }
    int mpGetAverageRoundTripDelay() const { return mvAverageRoundTripDelay; }
    bool mpIsOpenedByServer() const { return mvOpenedByServer; }
    bool mpIsConnected() const { return mvConnectionState == TVKConnected; }
    bool mpIsAuthenticated() const { return mvAuthenticated; }
    void mpSetAuthenticated() { mvAuthenticated = true; }
    TVKConnectionState mpGetConnectionState() const { return mvConnectionState; }
    int mpGetNumberOfUnprocessedFrames() const { return mvNumberOfUnprocessedFrames; }
    int mpGetNumberOfFramesInFlight() const { return mvScreenGrabberData.size(); }
    TVKServerSideConnectionHandler *mpGetConnectionHandler() const { return mvHandler; }
    TVKServerP *mpGetServerP() const;
    TVKServerSideAdminConnection *mpGetAdminConnection() const { return mvAdminConnection; }
    TVKServerSideDataConnection *mpGetDataConnection() const { return mvDataConnection; }

    bool event(QEvent *event) override;

    static QString gpStateName(int state);

signals:
    void sgConnectionStateChanged(TVKConnectionState aOld, TVKConnectionState aNew);
    void sgConnectionEstablished();
    void sgBandwidthMeasurementDone(float aBandwidthUpstreamMbps, float aBandwidthDownstreamMbps);
    void sgRemoteSessionIDChanged();
    void sgTargetResolutionChanged();
    void sgNativeResolutionChanged();

public slots:
    void mpOnBandwidthMeasurementDone(float aBandwidthUpstreamMbps, float aBandwidthDownstreamMbps);
    void mpOnStatisticsTimeout();
    void mpOnCheckScreenGrabberData();

private:
    struct InFlight
    {
        QElapsedTimer mvSent;
        TVKScreenGrabberDataWrapper mvWrapper;
    };

    bool mfSendDataBlock(const QByteArray &block, int type);
    bool mfCanSendAdmin() const;
    void mfForgetFramesInFlight();
    void mfReleaseChannels();

    TVKServerSideConnectionHandler *mvHandler;
    TVKServerSideAdminConnection *mvAdminConnection = nullptr;
    TVKServerSideDataConnection *mvDataConnection = nullptr;
    TVKConnectionState mvConnectionState = TVKUnconnected;
    bool mvOpenedByServer = false;
    bool mvAuthenticated = false;
    QString mvPassword;
    QString mvClientVersion;
    QString mvClientAddress;
    QString mvSessionID;
    QString mvRemoteSessionID;
    bool mvRequestsVideo = true;
    bool mvRequestsAudio = true;
    QPair<int, int> mvTargetResolution{-1, -1};
    QPair<int, int> mvNativeResolution{-1, -1};
    QList<quint32> mvCursorsSent;
    bool mvDataConnectionEncrypted = false;
    QString mvSymmetricKey;
    QString mvPrivateKey;
    QString mvPublicKey;
    QString mvClientPublicKey;
    int mvNumberOfUnprocessedFrames = 0;
    float mvClientFrameRate = 1000.0f;
    int mvAverageRoundTripDelay = 0;
    float mvBandwidthUpstream = 0.0f;
    float mvBandwidthDownstream = 0.0f;
    QVector<InFlight> mvScreenGrabberData;
    QTimer *mvStatisticsTimer;
    QTimer *mvCheckTimer;
    int mvHorizontalPadding = 0;
    int mvVerticalPadding = 0;
};

Q_DECLARE_METATYPE(TVKConnectionState)
