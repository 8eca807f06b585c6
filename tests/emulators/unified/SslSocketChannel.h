#pragma once

#include "Channel.h"

#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <memory>

class QSslSocket;

// A byte channel over Qt's TLS socket, for the loopback tests: a TLS stack we did not write on the
// test Base Unit's end (server mode) and, until the connection layer's TLS channel is at hand, on
// the client's. Events come from the socket's signals on this object's thread.
class SslSocketChannel : public QObject, public unifiedprotocol::Channel
{
    Q_OBJECT
public:
    // Client: connects to the port on open(), trusting only the authority.
    static SslSocketChannel *client(quint16 port, const QSslCertificate &authority);
    // Server: takes an accepted socket descriptor and serves TLS with the certificate and key.
    static SslSocketChannel *server(qintptr descriptor, const QSslCertificate &certificate,
                                    const QSslKey &key);
    ~SslSocketChannel() override;

    void open() override;
    void disconnect() override;
    bool isClient() override { return mIsClient; }
    int writeData(const char *data, int length) override;
    int bytesAvailable() override;
    int readData(char *buffer, int length) override;

    // Drops the TCP connection at once, without a TLS close.
    void abort();

private:
    explicit SslSocketChannel(bool isClient);
    void wire();

    bool mIsClient;
    std::unique_ptr<QSslSocket> mSocket;
    quint16 mPort = 0;
    bool mOpen = false;
};

// Accepts loopback connections and hands each to the test as a TLS server channel.
class SslChannelServer : public QTcpServer
{
    Q_OBJECT
public:
    SslChannelServer(const QSslCertificate &certificate, const QSslKey &key);
    // Listens on 127.0.0.1 on a free port.
    bool listenOnLoopback();

signals:
    // The channel is the receiver's to own.
    void channelAccepted(SslSocketChannel *channel);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QSslCertificate mCertificate;
    QSslKey mKey;
};
