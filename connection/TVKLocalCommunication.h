#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;
class QLocalSocket;
class TVKLocalCommunicationConnection;

// Text messages between processes of the same user over a named local socket: one process serves under
// the name, others connect as clients. The socket lives in the user's runtime directory and only the
// user may open it, so other accounts can neither block the name nor send us commands. Runs on the
// thread that owns it; starting as a client blocks that thread for up to 500 ms.
class TVKLocalCommunication : public QObject
{
    Q_OBJECT
public:
    enum State
    {
        ConnectedAsClient = 1,
        Serving = 2,
        NotCommunicating = 3
    };

    enum InstanceLock
    {
        LockTaken,
        LockHeldElsewhere,
        LockUnavailable
    };

    explicit TVKLocalCommunication(const QString &serverName);
    ~TVKLocalCommunication() override;

    // Mode 0 connects to a running server or else serves, 1 only connects, 2 only serves; other modes
    // fail. False, with state 3, when no role was reached.
    bool mpStartCommunication(int mode);
    // Sends to every peer: the server as a client, every client as the server.
    void mpSendMessage(const QString &text);
    // Ends the role; the state value stays.
    void mpStopCommunication();
    int mpGetState() const { return mvState; }
    // Where no socket can be made, a lock file beside its path still tells whether another process of
    // the user holds the name. The lock is kept until this object goes; taking it again answers LockTaken.
    InstanceLock mpLockInstance();

    // Where a server name lives: inside the user's runtime directory. Empty when there is none.
    static QString mpServerPath(const QString &serverName);

signals:
    void sgMessageReceivedFromOtherInstance(QString acMessage);
    void sgNumberOfConnectionsChanged(unsigned int aOldNumberOfConnections,
                                      unsigned int aNewNumberOfConnections);

private slots:
    void mpOnNewLocalSocketConnection();
    void mpOnConnectionDisconnected();
    void mpAddConnection(QLocalSocket *apConnection);
    void mpRemoveConnection(TVKLocalCommunicationConnection *apConnection);

private:
    // A server that still answers under the name is left alone: it is not stale.
    enum class StaleServer
    {
        Removed,
        Live,
        RemovalFailed
    };

    bool mfTryToConnect(const QString &path);
    bool mpTryToCreateServer(const QString &path);
    StaleServer mfRemoveStaleServer(const QString &path);
    void mfReleaseServer();
    void mfReleaseConnections();

    QString mvServerName;
    QLocalServer *mvServer = nullptr;
    QList<TVKLocalCommunicationConnection *> mvConnections;
    std::unique_ptr<QLockFile> mvInstanceLock;
    int mvState = NotCommunicating;
};
