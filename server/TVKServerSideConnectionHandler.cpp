#include "TVKServerSideConnectionHandler.h"

#include "ICLoggerModel.h"
#include "TVKClientConnection.h"
#include "TVKServerP.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int cRetryMs = 3000;
}

TVKServerSideConnectionHandler::TVKServerSideConnectionHandler(TVKServerP *server) : mvServer(server)
{
}

TVKServerSideConnectionHandler::~TVKServerSideConnectionHandler()
{
    mvRunning = false;
    while (!mvSessions.isEmpty())
        mpRemoveConnection(mvSessions.first());
    mvOutgoing.clear();
}

QString TVKServerSideConnectionHandler::mfCreateSessionID() const
{
    for (;;) {
        const quint64 t = static_cast<quint64>(QDateTime::currentMSecsSinceEpoch());
        const quint32 folded = static_cast<quint32>(t ^ (t >> 31));
        const QString id = QString::number(folded);
        const bool taken =
            std::any_of(mvSessions.begin(), mvSessions.end(),
                        [&](TVKClientConnection *session) { return session->mpGetSessionID() == id; });
        if (!taken)
            return id;
    }
}

TVKClientConnection *TVKServerSideConnectionHandler::mfAddConnection()
{
    auto *session = new TVKClientConnection(this, mfCreateSessionID(), mvPassword);
    connect(session, &TVKClientConnection::sgBandwidthMeasurementDone, this,
            &TVKServerSideConnectionHandler::mpOnBandwidthMeasurementDone);
    connect(session, &TVKClientConnection::sgConnectionEstablished, this,
            &TVKServerSideConnectionHandler::mpOnConnectionEstablished);
    connect(session, &TVKClientConnection::sgRemoteSessionIDChanged, this,
            &TVKServerSideConnectionHandler::sgRemoteSessionIDChanged);
    connect(session, &TVKClientConnection::sgTargetResolutionChanged, this,
            &TVKServerSideConnectionHandler::sgTargetResolutionChanged);
    connect(session, &TVKClientConnection::sgNativeResolutionChanged, this,
            &TVKServerSideConnectionHandler::sgNativeResolutionChanged);
    mpSendEncoderType(mvServer ? mvServer->mfGetCodecType() : TVKCodecTypeNone);
    mvSessions.append(session);
    gfLog(gLogDebug, QStringLiteral("Connection %1 has been added. New number of connections is %2.")
                         .arg(session->mpGetSessionID())
                         .arg(mvSessions.size()));
    return session;
}

void TVKServerSideConnectionHandler::mpRemoveConnection(TVKClientConnection *session)
{
    gfLog(gLogDebug,
          QStringLiteral("Removing connection (%1).").arg(session ? session->mpGetSessionID() : QString()));
    if (!mvSessions.contains(session))
        return;
    mvSessions.removeOne(session);
    for (auto &entry : mvOutgoing) {
        if (entry->mvSession != session)
            continue;
        gfLog(gLogDebug,
              QStringLiteral("Connection removed for outgoing connection (%1).").arg(entry->mvAddress.first));
        entry->mvSession = nullptr;
        if (mvRunning) {
            gfLog(gLogDebug, QStringLiteral("Re-trying outgoing connection after %1 ms.").arg(cRetryMs));
            entry->mvRetryTimer->start(cRetryMs);
        }
    }
    if (mvServer) {
        for (int key : {Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Control, Qt::Key_Meta})
            mvServer->mpSendKeyEvent(key, 0, QString(), false);
    }
    const QString id = session->mpGetSessionID();
    delete session;
    emit sgConnectionRemoved(id);
    emit sgRemoteSessionIDChanged();
    gfLog(gLogDebug, QStringLiteral("Connection %1 has been removed. New number of connections is %2.")
                         .arg(id)
                         .arg(mvSessions.size()));
}

std::unique_ptr<TVKServerSideConnectionHandler::TVKOutgoingConnection>
TVKServerSideConnectionHandler::mfNewEntry(const QPair<QString, QString> &address)
{
    auto entry = std::make_unique<TVKOutgoingConnection>();
    entry->mvAddress = address;
    entry->mvRetryTimer = std::make_unique<QTimer>();
    entry->mvRetryTimer->setSingleShot(true);
    entry->mvRetryTimer->setTimerType(Qt::PreciseTimer);
    connect(entry->mvRetryTimer.get(), &QTimer::timeout, this,
            &TVKServerSideConnectionHandler::mpOnOutgoingConnectionTimerTimeout);
    return entry;
}

void TVKServerSideConnectionHandler::mpSetOutgoingConnections(
    const QList<QPair<QString, QString>> &connections)
{
    // Entries leave the list before their sessions go, so that no retry is scheduled for them.
    std::vector<std::unique_ptr<TVKOutgoingConnection>> previous = std::move(mvOutgoing);
    mvOutgoing.clear();
    for (auto &entry : previous) {
        if (connections.contains(entry->mvAddress) || !entry->mvSession)
            continue;
        TVKClientConnection *session = entry->mvSession;
        entry->mvSession = nullptr;
        mpRemoveConnection(session);
    }
    std::vector<std::unique_ptr<TVKOutgoingConnection>> list;
    for (const auto &address : connections) {
        auto found = std::find_if(previous.begin(), previous.end(),
                                  [&](const auto &entry) { return entry && entry->mvAddress == address; });
        if (found != previous.end()) {
            list.push_back(std::move(*found));
            continue;
        }
        list.push_back(mfNewEntry(address));
        if (mvRunning)
            list.back()->mvRetryTimer->start(0);
    }
    mvOutgoing = std::move(list);
}

bool TVKServerSideConnectionHandler::mpStart()
{
    if (mvRunning)
        return true;
    mvRunning = true;
    for (auto &entry : mvOutgoing)
        mfCreateOutgoingConnection(*entry);
    return true;
}

void TVKServerSideConnectionHandler::mpStop()
{
    if (!mvRunning)
        return;
    mvRunning = false;
    while (!mvSessions.isEmpty())
        mvSessions.last()->mpRemoveFromServer();
    for (auto &entry : mvOutgoing)
        entry->mvRetryTimer->stop();
}

void TVKServerSideConnectionHandler::mfCreateOutgoingConnection(TVKOutgoingConnection &entry)
{
    if (entry.mvSession) {
        entry.mvRetryTimer->start();
        return;
    }
    gfLog(gLogDebug, QStringLiteral("Creating outgoing connection for %1.").arg(entry.mvAddress.first));
    entry.mvSession = mfAddConnection();
    entry.mvSession->mpCreateAdminConnection(entry.mvAddress);
}

void TVKServerSideConnectionHandler::mpOnOutgoingConnectionTimerTimeout()
{
    for (auto &entry : mvOutgoing) {
        if (entry->mvRetryTimer.get() != sender())
            continue;
        gfLog(gLogDebug,
              QStringLiteral("Timer expired for outgoing connection %1.").arg(entry->mvAddress.first));
        mfCreateOutgoingConnection(*entry);
        return;
    }
}

void TVKServerSideConnectionHandler::mpOnConnectionEstablished()
{
    if (auto *session = qobject_cast<TVKClientConnection *>(sender()))
        emit sgConnectionAdded(session->mpGetSessionID());
}

void TVKServerSideConnectionHandler::mpOnBandwidthMeasurementDone(float, float)
{
    float upstream = 0.0f;
    float downstream = 0.0f;
    for (TVKClientConnection *session : mvSessions) {
        upstream += session->mpGetBandwidthUpstream();
        downstream += session->mpGetBandwidthDownstream();
    }
    emit sgBandwidthMeasurementDone(upstream, downstream);
}

bool TVKServerSideConnectionHandler::mpIsAnyConnectionEstablished() const
{
    return mpGetNumberOfEstablishedConnections() > 0;
}

int TVKServerSideConnectionHandler::mpGetNumberOfEstablishedConnections() const
{
    return static_cast<int>(
        std::count_if(mvSessions.begin(), mvSessions.end(),
                      [](TVKClientConnection *session) { return session->mpIsConnected(); }));
}

bool TVKServerSideConnectionHandler::mpIsVideoRequested() const
{
    return std::any_of(mvSessions.begin(), mvSessions.end(), [](TVKClientConnection *session) {
        return session->mpIsConnected() && session->mpRequestsVideo();
    });
}

bool TVKServerSideConnectionHandler::mpIsAudioRequested() const
{
    return std::any_of(mvSessions.begin(), mvSessions.end(), [](TVKClientConnection *session) {
        return session->mpIsConnected() && session->mpRequestsAudio();
    });
}

float TVKServerSideConnectionHandler::mpGetLowestClientFrameRate() const
{
    float lowest = 1000.0f;
    for (TVKClientConnection *session : mvSessions)
        lowest = std::min(lowest, session->mpGetClientFrameRate());
    return lowest;
}

QSize TVKServerSideConnectionHandler::mfLargest(QPair<int, int> (TVKClientConnection::*getter)() const) const
{
    QSize largest(-1, -1);
    for (TVKClientConnection *session : mvSessions) {
        const QPair<int, int> size = (session->*getter)();
        largest.setWidth(std::max(largest.width(), size.first));
        largest.setHeight(std::max(largest.height(), size.second));
    }
    return largest;
}

QSize TVKServerSideConnectionHandler::mpGetTargetResolution() const
{
    return mfLargest(&TVKClientConnection::mpGetTargetResolution);
}

QSize TVKServerSideConnectionHandler::mpGetNativeResolution() const
{
    return mfLargest(&TVKClientConnection::mpGetNativeResolution);
}

QStringList TVKServerSideConnectionHandler::mpGetRemoteSessionIDs() const
{
    QStringList ids;
    for (TVKClientConnection *session : mvSessions)
        ids.append(session->mpGetRemoteSessionID());
    return ids;
}

void TVKServerSideConnectionHandler::mpSendVideoData(const TVKScreenGrabberDataWrapper &wrapper)
{
    for (TVKClientConnection *session : mvSessions)
        session->mpSendVideoFrame(wrapper);
}

void TVKServerSideConnectionHandler::mpSendAudioData(const QByteArray &pcm)
{
    for (TVKClientConnection *session : mvSessions)
        session->mpSendAudio(pcm);
}

void TVKServerSideConnectionHandler::mpSendMouseChange(int x, int y, const TVKCursor &cursor)
{
    for (TVKClientConnection *session : mvSessions) {
        if (session->mpIsConnected())
            session->mpSendMouseMessage(x, y, cursor);
    }
}

void TVKServerSideConnectionHandler::mpResetMouseCursors()
{
    for (TVKClientConnection *session : mvSessions)
        session->mpResetMouseCursors();
}

void TVKServerSideConnectionHandler::mpSendSettingsChanged()
{
    for (TVKClientConnection *session : mvSessions)
        session->mpSendSettingsChanged();
}

void TVKServerSideConnectionHandler::mpSendAdminMessage(const QString &text)
{
    for (TVKClientConnection *session : mvSessions)
        session->mpSendAdminMessage(text);
}

void TVKServerSideConnectionHandler::mpSendEncoderType(TVKCodecType type)
{
    for (TVKClientConnection *session : mvSessions)
        session->mpSendEncoderType(type);
}

void TVKServerSideConnectionHandler::mpSendStatisticsSwitch(quint8 enabled)
{
    for (TVKClientConnection *session : mvSessions)
        session->mpSendStatisticsSwitch(enabled);
}

void TVKServerSideConnectionHandler::mpResetEncoder()
{
    TVKCodec *codec = mvServer ? mvServer->mfGetCodec() : nullptr;
    if (!codec) {
        gfLog(gLogDebug, QStringLiteral("No active codec; there is no encoder to reset."));
        return;
    }
    codec->mpResetEncoder();
}

QList<QPair<QString, QString>> TVKServerSideConnectionHandler::mpGetOutgoingConnections() const
{
    QList<QPair<QString, QString>> addresses;
    for (const auto &entry : mvOutgoing)
        addresses.append(entry->mvAddress);
    return addresses;
}
