#pragma once

#include "TVKCodec.h"
#include "TVKCursor.h"
#include "TVKScreenGrabberDataWrapper.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTimer;
class TVKClientConnection;
class TVKConnectionClient;
class TVKServerP;

// The server's registry of sessions. The connections are opened outwards: one session per outgoing
// entry (address, second text), retried 3000 ms after its session ended for as long as the handler
// runs. Draws session IDs, fans the server's data out to the sessions and sums up their state. Lives
// in the server's thread; takes no locks.
class TVKServerSideConnectionHandler : public QObject
{
    Q_OBJECT
public:
    explicit TVKServerSideConnectionHandler(TVKServerP *server);
    ~TVKServerSideConnectionHandler() override;

    void mpSetConnectionClient(TVKConnectionClient *client) { mvConnectionClient = client; }
    TVKConnectionClient *mpGetConnectionClient() const { return mvConnectionClient; }
    void mpSetPassword(const QString &password) { mvPassword = password; }
    QString mpGetPassword() const { return mvPassword; }
    void mpSetOutgoingConnections(const QList<QPair<QString, QString>> &connections);
    bool mpStart();
    void mpStop();
    bool mpIsRunning() const { return mvRunning; }
    QList<QPair<QString, QString>> mpGetOutgoingConnections() const;
    // Removes and deletes the session; a session not in the list is only logged.
    void mpRemoveConnection(TVKClientConnection *session);

    bool mpIsAnyConnectionEstablished() const;
    int mpGetNumberOfEstablishedConnections() const;
    bool mpIsVideoRequested() const;
    bool mpIsAudioRequested() const;
    float mpGetLowestClientFrameRate() const;
    QSize mpGetTargetResolution() const;
    QSize mpGetNativeResolution() const;
    QStringList mpGetRemoteSessionIDs() const;
    QList<TVKClientConnection *> mpGetConnections() const { return mvSessions; }

    void mpSendVideoData(const TVKScreenGrabberDataWrapper &wrapper);
    void mpSendAudioData(const QByteArray &pcm);
    void mpSendMouseChange(int x, int y, const TVKCursor &cursor);
    void mpResetMouseCursors();
    void mpSendSettingsChanged();
    void mpSendAdminMessage(const QString &text);
    void mpSendEncoderType(TVKCodecType type);
    void mpSendStatisticsSwitch(quint8 enabled);
    void mpResetEncoder();

    TVKServerP *mpGetServerP() const { return mvServer; }

signals:
    void sgConnectionAdded(QString aSessionID);
    void sgConnectionRemoved(QString aSessionID);
    void sgBandwidthMeasurementDone(float aBandwidthUpstreamMbps, float aBandwidthDownstreamMbps);
    void sgRemoteSessionIDChanged();
    void sgTargetResolutionChanged();
    void sgNativeResolutionChanged();

private slots:
    void mpOnBandwidthMeasurementDone(float aBandwidthUpstreamMbps, float aBandwidthDownstreamMbps);
    void mpOnConnectionEstablished();
    void mpOnOutgoingConnectionTimerTimeout();

private:
    struct TVKOutgoingConnection
    {
        QPair<QString, QString> mvAddress;
        TVKClientConnection *mvSession = nullptr;
        std::unique_ptr<QTimer> mvRetryTimer;
    };

    QString mfCreateSessionID() const;
    TVKClientConnection *mfAddConnection();
    void mfCreateOutgoingConnection(TVKOutgoingConnection &entry);
    std::unique_ptr<TVKOutgoingConnection> mfNewEntry(const QPair<QString, QString> &address);
    QSize mfLargest(QPair<int, int> (TVKClientConnection::*getter)() const) const;

    TVKServerP *mvServer;
    bool mvRunning = false;
    QString mvPassword;
    QList<TVKClientConnection *> mvSessions;
    std::vector<std::unique_ptr<TVKOutgoingConnection>> mvOutgoing;
    TVKConnectionClient *mvConnectionClient = nullptr;
};
