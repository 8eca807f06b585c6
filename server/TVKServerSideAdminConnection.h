#pragma once

#include "TVKServerSideChannel.h"

#include <QElapsedTimer>

class QTimer;
struct TVKAdminMessage;

// The admin channel of one session: opened outwards with the descriptor "<AdminConnection/>", kept
// alive with "<Kavro><Alive/></Kavro>" every 2000 ms and closed when no well-formed message arrived
// in the 5000 ms before one of its checks every 10000 ms. It interprets the Base Unit's commands in
// the server's thread and answers key exchange and authentication. Input and data-connection
// requests count only after the session has authenticated.
class TVKServerSideAdminConnection : public TVKServerSideChannel
{
    Q_OBJECT
public:
    TVKServerSideAdminConnection(TVKClientConnection *session, const QString &clientAddress,
                                 const QString &secondText, TVKConnectionClient *client);
    ~TVKServerSideAdminConnection() override;

    // Has the connection send the text from its thread; nothing while there is no connection.
    void mpSendMessage(const QString &text);

    bool event(QEvent *event) override;

    void mpHandleConnected(TVKConnection *connection) override;
    void mpHandleDisconnected(TVKConnection *connection) override;
    void mpHandleError(TVKConnection *connection, const QString &error) override;
    void mpHandleDataBlockReceived(TVKConnection *connection, QByteArray &block, quint8 type) override;

public slots:
    void mpOnSendAliveMessageTimeout();
    void mpOnCheckAliveMessageTimeout();

protected:
    TVKConnection *mfCreateConnection(TVKAbstractConnection *device) override;
    void mfPrepareConnection(TVKConnection *connection) override;

private:
    void mfHandleMessage(const QString &text);
    void mfHandleCommand(const TVKAdminMessage &message);
    void mfExchangePublicKeys(const TVKAdminMessage &message);
    void mfAuthenticate(const TVKAdminMessage &message);
    void mfSendMessageToServer(const TVKAdminMessage &message);
    void mfStatusUpdate(const TVKAdminMessage &message);
    void mfInput(const TVKAdminMessage &message);
    void mfRequestDataConnection(const TVKAdminMessage &message);
    void mfClose(const QString &line);

    QElapsedTimer mvRoundTripClock;
    qint64 mvFirstRoundTripDelay = 0;
    QElapsedTimer mvAliveClock;
    QTimer *mvAliveTimer;
    QTimer *mvCheckTimer;
};
