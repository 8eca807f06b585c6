#pragma once

#include "TVKAbstractConnection.h"
#include "TVKQIODeviceForwarder.h"

#include <QAbstractSocket>
#include <QTcpSocket>

class TVKMessageStream;

// The TCP socket of a network connection; it adds no behaviour of its own.
class TVKTcpSocket : public QTcpSocket
{
    Q_OBJECT
public:
    explicit TVKTcpSocket(QObject *parent = nullptr) : QTcpSocket(parent) {}
};

// A TCP connection to the Base Unit. A non-empty descriptor is written as the first message as soon
// as TCP is up, before sgConnected; from then on the connection is a plain byte pipe. The connection
// and its socket belong to the thread that created them; call every operation there.
class TVKNetworkConnection : public TVKQIODeviceForwarder<TVKAbstractConnection, QTcpSocket>
{
    Q_OBJECT
public:
    TVKNetworkConnection(const QString &host, quint16 port, const QString &descriptor);
    ~TVKNetworkConnection() override;

    // Writes only while connected; 0 otherwise. The byte-array write is the socket's own.
    qint64 mpWriteData(const char *data, qint64 length) override;
    qint64 mpWriteData(const QByteArray &data) override;
    // While nothing waits in the socket, header and payload leave in one call and one packet; what
    // the system does not take at once is queued in the socket (a copy), which sends it later.
    void mpWriteBlock(const char *header, qint64 headerLength, const QByteArray &payload) override;

    bool mpIsConnected() override;
    // Host names are resolved by the socket. The descriptor is sent on the first connect only.
    void mpConnect() override;
    void mpDisconnect() override;
    // Empty while unconnected.
    QString mpGetPeerAddress() override;

    QString mpGetHost() const { return mvHost; }
    quint16 mpGetPort() const { return mvPort; }

    // The sgError text of a socket error.
    static QString mpSocketErrorText(QAbstractSocket::SocketError error);

private slots:
    void mpOnSocketConnectionEstablished();
    void mpOnSocketConnectionLost();
    void mpOnSocketConnectionDataAvailable();
    void mpOnSocketConnectionError(QAbstractSocket::SocketError aSocketError);
    void mpOnMessageStreamError(QString aError);

protected:
    QTcpSocket *mfSocket() const override { return mvSocket; }

private:
    void mfDisableSendCoalescing();

    bool mvConnected = false;
    TVKTcpSocket *mvSocket;
    QString mvDescriptor;
    QString mvHost;
    quint16 mvPort;
    TVKMessageStream *mvDescriptorStream = nullptr;
};
