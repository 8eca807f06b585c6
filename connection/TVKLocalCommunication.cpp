#include "TVKLocalCommunication.h"

#include "ICLoggerModel.h"
#include "TVKLocalCommunicationConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <sys/un.h>

namespace {
constexpr int cConnectWaitMs = 500;
constexpr int cProbeWaitMs = 200;
// The longest path a local socket can be bound to, its terminating zero left out.
constexpr int cLongestSocketPath = int(sizeof(sockaddr_un::sun_path)) - 1;
} // namespace

TVKLocalCommunication::TVKLocalCommunication(const QString &serverName) : mvServerName(serverName)
{
}

TVKLocalCommunication::~TVKLocalCommunication()
{
    gfLog(gLogDebug, QStringLiteral("[TVKLocalCommunication::TVKLocalCommunication] Begin"));
    mpStopCommunication();
    gfLog(gLogDebug, QStringLiteral("[TVKLocalCommunication::TVKLocalCommunication] End"));
}

QString TVKLocalCommunication::mpServerPath(const QString &serverName)
{
    // Qt answers $XDG_RUNTIME_DIR or a private directory it made, both checked to be ours and 0700;
    // never a shared folder where another user's socket could stand in for ours.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        return QString();
    return dir + QLatin1Char('/') + serverName;
}

bool TVKLocalCommunication::mpStartCommunication(int mode)
{
    if (mode < 0 || mode > 2)
        return false;
    const QString path = mpServerPath(mvServerName);
    if (path.isEmpty()) {
        gfLog(gLogError,
              QStringLiteral("[TVKLocalCommunication::mpStartCommunication] No private runtime directory for "
                             "<<%1>>.")
                  .arg(mvServerName));
        mfReleaseServer();
        mvState = NotCommunicating;
        return false;
    }

    const int pathBytes = QFile::encodeName(path).size();
    if (pathBytes > cLongestSocketPath)
        gfLog(gLogWarn,
              QStringLiteral(
                  "[TVKLocalCommunication::mpStartCommunication] The socket path <<%1>> is too long: "
                  "%2 bytes, where a local socket takes at most %3. A shorter runtime directory "
                  "(XDG_RUNTIME_DIR) mends this.")
                  .arg(path)
                  .arg(pathBytes)
                  .arg(cLongestSocketPath));

    for (int attempt = 1;; ++attempt) {
        mfReleaseServer();
        mvState = NotCommunicating;

        if (mode == 0 || mode == 1) {
            if (mfTryToConnect(path)) {
                gfLog(gLogDebug,
                      QStringLiteral("[TVKLocalCommunication::mpStartCommunication] Connected with server in "
                                     "LocalCommunication."));
                mvState = ConnectedAsClient;
                return true;
            }
            if (mode == 1)
                return false;
            gfLog(
                gLogDebug,
                QStringLiteral("[TVKLocalCommunication::mpStartCommunication] Could not connect with server "
                               "in LocalCommunication."));
        }

        if (mpTryToCreateServer(path)) {
            gfLog(gLogDebug, QStringLiteral("[TVKLocalCommunication::mpStartCommunication] Server created in "
                                            "LocalCommunication."));
            mvState = Serving;
            return true;
        }
        gfLog(gLogDebug,
              QStringLiteral("[TVKLocalCommunication::mpStartCommunication] Could not create server in "
                             "LocalCommunication."));
        gfLog(gLogDebug,
              QStringLiteral(
                  "[TVKLocalCommunication::mpStartCommunication] Attempting to remove server file."));
        const StaleServer stale = mfRemoveStaleServer(path);
        if (stale == StaleServer::RemovalFailed)
            return false;
        if (stale == StaleServer::Removed)
            gfLog(gLogDebug,
                  QStringLiteral(
                      "[TVKLocalCommunication::mpStartCommunication] Server file removed successfully."));
        if (attempt > 1)
            return false;
    }
}

bool TVKLocalCommunication::mfTryToConnect(const QString &path)
{
    auto *socket = new QLocalSocket();
    socket->connectToServer(path, QIODevice::ReadWrite);
    if (!socket->waitForConnected(cConnectWaitMs)) {
        delete socket;
        return false;
    }
    mpAddConnection(socket);
    return true;
}

bool TVKLocalCommunication::mpTryToCreateServer(const QString &path)
{
    // With access options Qt binds under a temporary name and renames the socket into place, which would
    // silently replace a running server's socket. A taken name must fail like a bind does.
    const QFileInfo entry(path);
    if (entry.exists() || entry.isSymLink()) {
        gfLog(gLogDebug,
              QStringLiteral("[TVKLocalCommunication::mpTryToCreateServer] Attempt to listen as server in "
                             "LocalCommunication failed."));
        return false;
    }
    mvServer = new QLocalServer(this);
    connect(mvServer, &QLocalServer::newConnection, this,
            &TVKLocalCommunication::mpOnNewLocalSocketConnection);
    mvServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (mvServer->listen(path)) {
        gfLog(gLogDebug, QStringLiteral("[TVKLocalCommunication::mpTryToCreateServer] Listening as server in "
                                        "LocalCommunication."));
        return true;
    }
    gfLog(gLogDebug,
          QStringLiteral("[TVKLocalCommunication::mpTryToCreateServer] Attempt to listen as server in "
                         "LocalCommunication failed."));
    mfReleaseServer();
    return false;
}

TVKLocalCommunication::InstanceLock TVKLocalCommunication::mpLockInstance()
{
    if (mvInstanceLock)
        return LockTaken;
    const QString path = mpServerPath(mvServerName);
    if (path.isEmpty())
        return LockUnavailable;
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    // Only a holder that is gone leaves a stale lock, however long the holder has been running.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        mvInstanceLock = std::move(lock);
        return LockTaken;
    }
    return lock->error() == QLockFile::LockFailedError ? LockHeldElsewhere : LockUnavailable;
}

// Unix leaves a socket file behind when its server dies. Only such a dead entry may go: removing the
// file of a live server would let a second instance take over the name.
TVKLocalCommunication::StaleServer TVKLocalCommunication::mfRemoveStaleServer(const QString &path)
{
    QLocalSocket probe;
    probe.connectToServer(path, QIODevice::ReadWrite);
    if (probe.waitForConnected(cProbeWaitMs)) {
        probe.abort();
        gfLog(gLogDebug,
              QStringLiteral("[TVKLocalCommunication::mpStartCommunication] A server answers under <<%1>>; "
                             "nothing stale to remove.")
                  .arg(mvServerName));
        return StaleServer::Live;
    }
    return QLocalServer::removeServer(path) ? StaleServer::Removed : StaleServer::RemovalFailed;
}

void TVKLocalCommunication::mfReleaseServer()
{
    if (!mvServer)
        return;
    disconnect(mvServer, &QLocalServer::newConnection, this,
               &TVKLocalCommunication::mpOnNewLocalSocketConnection);
    mvServer->close();
    mvServer->deleteLater();
    mvServer = nullptr;
}

void TVKLocalCommunication::mfReleaseConnections()
{
    for (TVKLocalCommunicationConnection *connection : qAsConst(mvConnections)) {
        disconnect(connection, nullptr, this, nullptr);
        connection->deleteLater();
    }
    mvConnections.clear();
}

void TVKLocalCommunication::mpSendMessage(const QString &text)
{
    gfLog(gLogDebug, QStringLiteral("Sending message <<%1>> to other side in LocalCommunication.").arg(text));
    for (TVKLocalCommunicationConnection *connection : qAsConst(mvConnections))
        connection->mpSendMessage(text);
}

void TVKLocalCommunication::mpStopCommunication()
{
    gfLog(gLogDebug, QStringLiteral("[TVKLocalCommunication::mpStopCommunication]"));
    if (mvServer) {
        gfLog(gLogDebug, QStringLiteral("[TVKLocalCommunication::mpStopCommunication] Deleting server."));
        mfReleaseServer();
    }
    mfReleaseConnections();
}

void TVKLocalCommunication::mpOnNewLocalSocketConnection()
{
    while (mvServer && mvServer->hasPendingConnections()) {
        gfLog(gLogDebug, QStringLiteral("New connection in LocalCommunication."));
        mpAddConnection(mvServer->nextPendingConnection());
    }
}

void TVKLocalCommunication::mpAddConnection(QLocalSocket *apConnection)
{
    auto *connection = new TVKLocalCommunicationConnection(apConnection);
    connect(connection, &TVKLocalCommunicationConnection::sgDisconnected, this,
            &TVKLocalCommunication::mpOnConnectionDisconnected);
    connect(connection, &TVKLocalCommunicationConnection::sgMessageReceived, this,
            &TVKLocalCommunication::sgMessageReceivedFromOtherInstance);
    mvConnections.append(connection);
    const auto count = static_cast<unsigned int>(mvConnections.size());
    emit sgNumberOfConnectionsChanged(count - 1, count);
}

void TVKLocalCommunication::mpOnConnectionDisconnected()
{
    mpRemoveConnection(qobject_cast<TVKLocalCommunicationConnection *>(sender()));
}

void TVKLocalCommunication::mpRemoveConnection(TVKLocalCommunicationConnection *apConnection)
{
    if (!mvConnections.removeOne(apConnection))
        return;
    disconnect(apConnection, nullptr, this, nullptr);
    apConnection->deleteLater();
    const auto count = static_cast<unsigned int>(mvConnections.size());
    emit sgNumberOfConnectionsChanged(count + 1, count);
}
