/*
 * Carries a channel's bytes over a QSslSocket, at either end of a TLS connection. The two
 * factories prepare the socket and call wire(), which turns the socket's signals into listener
 * events; the handshake waits for open(), so a listener can be set in between. mOpen is set when
 * the handshake ends and cleared by the disconnect, and it decides which signal reports the end of
 * a connection. SslChannelServer turns an incoming connection into a server channel.
 */
#include "SslSocketChannel.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>

SslSocketChannel::SslSocketChannel(bool isClient) : mIsClient(isClient), mSocket(new QSslSocket)
{
}

SslSocketChannel::~SslSocketChannel()
{
    // The signals are cut off before the abort: aborting a connected socket emits disconnected,
    // which would call the listener from a channel being destroyed.
    mSocket->disconnect(this);
    mSocket->abort();
}

SslSocketChannel *SslSocketChannel::client(quint16 port, const QSslCertificate &authority)
{
    auto *channel = new SslSocketChannel(true);
    channel->mPort = port;
    QSslConfiguration configuration = channel->mSocket->sslConfiguration();
    // Replaces the whole list, so the system's own authorities do not count for this socket.
    configuration.setCaCertificates({authority});
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    channel->mSocket->setSslConfiguration(configuration);
    channel->wire();
    return channel;
}

SslSocketChannel *SslSocketChannel::server(qintptr descriptor, const QSslCertificate &certificate,
                                           const QSslKey &key)
{
    auto *channel = new SslSocketChannel(false);
    // The TCP connection behind the descriptor is already up, which is why open() only starts the
    // handshake on this end.
    channel->mSocket->setSocketDescriptor(descriptor);
    channel->mSocket->setLocalCertificate(certificate);
    channel->mSocket->setPrivateKey(key);
    channel->mSocket->setPeerVerifyMode(QSslSocket::VerifyNone);
    channel->wire();
    return channel;
}

void SslSocketChannel::wire()
{
    connect(mSocket.get(), &QSslSocket::encrypted, this, [this] {
        mOpen = true;
        if (mListener)
            mListener->connectedEvent();
    });
    connect(mSocket.get(), &QSslSocket::readyRead, this, [this] {
        if (mListener)
            mListener->readyReadEvent();
    });
    connect(mSocket.get(), &QSslSocket::disconnected, this, [this] {
        // Read before it is cleared: an end before the handshake finished is not reported from
        // here.
        const bool wasOpen = mOpen;
        mOpen = false;
        if (mListener && wasOpen)
            mListener->disconnectedEvent("disconnected");
    });
    connect(mSocket.get(), &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // An open channel's end is reported by the disconnected signal, so a close by the peer is
        // not told twice.
        if (mOpen || mSocket->state() == QAbstractSocket::ConnectedState)
            return;
        if (mListener)
            mListener->disconnectedEvent(mSocket->errorString().toStdString());
    });
    connect(mSocket.get(), qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), this,
            [this](const QList<QSslError> &) {
                if (mListener)
                    mListener->disconnectedEvent("TLS peer not trusted");
            });
}

void SslSocketChannel::open()
{
    // The server listens on IPv4 loopback and its certificate names that address: connecting to it
    // directly needs no host-name lookup on Qt's lookup threads.
    if (mIsClient)
        mSocket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), mPort);
    else
        mSocket->startServerEncryption();
}

void SslSocketChannel::disconnect()
{
    // Queued, so the listener is not called back from inside the caller's own call; the call is
    // dropped if the channel is deleted first.
    QMetaObject::invokeMethod(
        this, [this] { mSocket->disconnectFromHost(); }, Qt::QueuedConnection);
}

void SslSocketChannel::abort()
{
    mSocket->abort();
}

int SslSocketChannel::writeData(const char *data, int length)
{
    return int(mSocket->write(data, length));
}

int SslSocketChannel::bytesAvailable()
{
    return int(mSocket->bytesAvailable());
}

int SslSocketChannel::readData(char *buffer, int length)
{
    return int(mSocket->read(buffer, length));
}

SslChannelServer::SslChannelServer(const QSslCertificate &certificate, const QSslKey &key)
    : mCertificate(certificate), mKey(key)
{
}

bool SslChannelServer::listenOnLoopback()
{
    // Port 0 lets the system choose; serverPort() then gives the number to connect to.
    return listen(QHostAddress::LocalHost, 0);
}

void SslChannelServer::incomingConnection(qintptr descriptor)
{
    emit channelAccepted(SslSocketChannel::server(descriptor, mCertificate, mKey));
}
