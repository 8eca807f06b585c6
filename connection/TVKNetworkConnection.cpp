#include "TVKNetworkConnection.h"

#include "ICLoggerModel.h"
#include "TVKMessageStream.h"

#include <QHostAddress>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

TVKNetworkConnection::TVKNetworkConnection(const QString &host, quint16 port, const QString &descriptor)
    : mvSocket(new TVKTcpSocket(this)), mvDescriptor(descriptor), mvHost(host), mvPort(port)
{
    connect(mvSocket, &QTcpSocket::connected, this, &TVKNetworkConnection::mpOnSocketConnectionEstablished);
    connect(mvSocket, &QTcpSocket::disconnected, this, &TVKNetworkConnection::mpOnSocketConnectionLost);
    connect(mvSocket, &QTcpSocket::readyRead, this, &TVKNetworkConnection::mpOnSocketConnectionDataAvailable);
    connect(mvSocket, &QTcpSocket::errorOccurred, this, &TVKNetworkConnection::mpOnSocketConnectionError);
    if (!mvDescriptor.isEmpty()) {
        mvDescriptorStream = new TVKMessageStream(this);
        connect(mvDescriptorStream, &TVKMessageStream::sgErrorEncountered, this,
                &TVKNetworkConnection::mpOnMessageStreamError, Qt::QueuedConnection);
    }
}

TVKNetworkConnection::~TVKNetworkConnection()
{
    gfLog(gLogDebug, QStringLiteral("[TVKNetworkConnection::~TVKNetworkConnection]"));
    // No socket signal may reach a half-destroyed connection.
    disconnect(mvSocket, nullptr, this, nullptr);
    mvSocket->close();
    delete mvDescriptorStream;
    mvDescriptorStream = nullptr;
    mvSocket->abort();
    delete mvSocket;
}

qint64 TVKNetworkConnection::mpWriteData(const char *data, qint64 length)
{
    if (!mvConnected)
        return 0;
    return TVKQIODeviceForwarder::mpWriteData(data, length);
}

qint64 TVKNetworkConnection::mpWriteData(const QByteArray &data)
{
    if (!mvConnected)
        return 0;
    return TVKQIODeviceForwarder::mpWriteData(data);
}

bool TVKNetworkConnection::mpIsConnected()
{
    return mvSocket->state() == QAbstractSocket::ConnectedState;
}

void TVKNetworkConnection::mpConnect()
{
    mvSocket->connectToHost(mvHost, mvPort, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void TVKNetworkConnection::mpDisconnect()
{
    mvSocket->close();
}

QString TVKNetworkConnection::mpGetPeerAddress()
{
    return mvSocket->peerAddress().toString();
}

void TVKNetworkConnection::mfDisableSendCoalescing()
{
    const int on = 1;
    const qintptr fd = mvSocket->socketDescriptor();
    if (fd < 0 || setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0)
        gfLog(gLogWarn,
              QStringLiteral(
                  "[TVKNetworkConnection::mpOnSocketConnectionEstablished] Could not set TCP_NODELAY."));
}

void TVKNetworkConnection::mpOnSocketConnectionEstablished()
{
    mvConnected = true;
    mfDisableSendCoalescing();
    if (mvDescriptorStream) {
        mvDescriptorStream->mpSendMessage(mvDescriptor);
        delete mvDescriptorStream;
        mvDescriptorStream = nullptr;
    }
    emit sgConnected();
}

void TVKNetworkConnection::mpOnSocketConnectionLost()
{
    gfLog(gLogDebug, QStringLiteral("[TVKNetworkConnection::mpOnSocketConnectionLost]"));
    mvConnected = false;
    emit sgDisconnected();
}

void TVKNetworkConnection::mpOnSocketConnectionDataAvailable()
{
    emit sgReadyRead();
}

void TVKNetworkConnection::mpOnSocketConnectionError(QAbstractSocket::SocketError aSocketError)
{
    mvConnected = false;
    emit sgError(mpSocketErrorText(aSocketError));
}

void TVKNetworkConnection::mpOnMessageStreamError(QString aError)
{
    gfLog(gLogError,
          QStringLiteral("[TVKNetworkConnection::mpOnMessageStreamError] Connection: %1, Error: <<%2>>.")
              .arg(mvDescriptor, aError));
    emit sgError(aError);
}

QString TVKNetworkConnection::mpSocketErrorText(QAbstractSocket::SocketError error)
{
    static const char *const texts[] = {"ConnectionRefusedError",
                                        "RemoteHostClosedError",
                                        "HostNotFoundError",
                                        "SocketAccessError",
                                        "SocketResourceError",
                                        "SocketTimeoutError",
                                        "DatagramTooLargeError",
                                        "NetworkError",
                                        "AddressInUseError",
                                        "SocketAddressNotAvailableError",
                                        "UnsupportedSocketOperationError",
                                        "UnfinishedSocketOperationError",
                                        "ProxyAuthenticationRequiredError"};
    const int index = static_cast<int>(error);
    if (index < 0 || index >= static_cast<int>(sizeof(texts) / sizeof(texts[0])))
        return QStringLiteral("UnknownSocketError");
    return QString::fromLatin1(texts[index]);
}
