#pragma once

#include "TVKAbstractUDPConnection.h"

#include <QHostAddress>

class QUdpSocket;

// A UDP socket bound to a local port that sends every datagram to one remote address and port. The
// connection and its socket belong to the thread that created them.
class TVKUDPNetworkConnection : public TVKAbstractUDPConnection
{
    Q_OBJECT
public:
    // The host is a numeric address; names are not resolved.
    TVKUDPNetworkConnection(const QString &host, quint16 remotePort, quint16 localPort);
    ~TVKUDPNetworkConnection() override;

    bool mpOpen() override;
    bool mpClose() override;
    // A refused send is retried every 10 ms, blocking the thread for at most a second; a datagram too
    // large for the transport fails at once.
    bool mpSendDatagram(const char *data, qint64 length) override;
    bool mpReadDatagram(char *buffer, qint64 maxLength, qint64 *length) override;

private slots:
    void onDatagramAvailable();

private:
    void mfReleaseSocket();

    QUdpSocket *mvSocket = nullptr;
    QHostAddress mvRemoteAddress;
    quint16 mvRemotePort;
    quint16 mvLocalPort;
};
