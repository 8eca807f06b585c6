/*
 * Opens a TCP connection, sends an optional descriptor as its first message and then passes raw
 * bytes both ways. mpConnect only starts the attempt; the socket's signals drive the slots, which
 * keep mvConnected and pass the news on as sgConnected, sgReadyRead, sgDisconnected or sgError.
 * mvConnected gates the writes, so it is set before the descriptor goes out, and the descriptor
 * goes out before the owner hears sgConnected and can write data of its own.
 */
#include "TVKNetworkConnection.h"

#include "ICLoggerModel.h"
#include "PeerText.h"
#include "TVKMessageStream.h"

#include <QHostAddress>
#include <QSignalBlocker>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>

TVKNetworkConnection::TVKNetworkConnection(const QString &host, quint16 port, const QString &descriptor)
    : mvSocket(new TVKTcpSocket(this)), mvDescriptor(descriptor), mvHost(host), mvPort(port)
{
    connect(mvSocket, &QTcpSocket::connected, this, &TVKNetworkConnection::mpOnSocketConnectionEstablished);
    connect(mvSocket, &QTcpSocket::disconnected, this, &TVKNetworkConnection::mpOnSocketConnectionLost);
    connect(mvSocket, &QTcpSocket::readyRead, this, &TVKNetworkConnection::mpOnSocketConnectionDataAvailable);
    connect(mvSocket, &QTcpSocket::errorOccurred, this, &TVKNetworkConnection::mpOnSocketConnectionError);
    if (!mvDescriptor.isEmpty()) {
        // The stream uses this connection as its device but is never told to listen, so it takes
        // no incoming bytes away from the owner.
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
    // Left to the QObject child cleanup, the stream would be destroyed only after the connection
    // had stopped being a TVKIODevice, which the stream's destructor still uses.
    delete mvDescriptorStream;
    mvDescriptorStream = nullptr;
    // Whatever close left queued is dropped here instead of being waited for.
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

// Tries one direct send and hands only the unsent remainder to the socket. With an 8-byte header
// and 1000 bytes of payload, a send that takes 300 leaves done = 292, so the last 708 payload
// bytes are queued; one that takes 5 leaves 3 header bytes and the whole payload.
void TVKNetworkConnection::mpWriteBlock(const char *header, qint64 headerLength, const QByteArray &payload)
{
    if (!mvConnected)
        return;
    const qintptr fd = mvSocket->socketDescriptor();
    qint64 sent = 0;
    // Sending directly past a non-empty queue would put these bytes ahead of older ones and garble
    // the stream.
    if (fd >= 0 && mvSocket->bytesToWrite() == 0) {
        // Nothing queued before us, so the bytes may go straight to the system: header and payload
        // gathered into one send, without the copy into the socket's buffer and without a packet of
        // the header's own.
        iovec parts[2] = {{const_cast<char *>(header), size_t(headerLength)},
                          {const_cast<char *>(payload.constData()), size_t(payload.size())}};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = payload.isEmpty() ? 1 : 2;
        // MSG_DONTWAIT keeps a full system buffer from blocking the thread, and MSG_NOSIGNAL turns
        // a write to a closed connection into an error instead of a SIGPIPE. A call interrupted by
        // a signal before sending anything is simply repeated.
        ssize_t result;
        do
            result = ::sendmsg(static_cast<int>(fd), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        while (result < 0 && errno == EINTR);
        // A full buffer or an error: the socket's own write below queues the bytes or reports the error.
        sent = result > 0 ? result : 0;
    }
    const qint64 total = headerLength + payload.size();
    if (sent == total)
        return;
    if (sent < headerLength) {
        mvSocket->write(header + sent, headerLength - sent);
        mvSocket->write(payload);
    } else {
        const qint64 done = sent - headerLength;
        mvSocket->write(payload.constData() + done, payload.size() - done);
    }
    mvSocket->flush();
}

// Asks the socket itself, not mvConnected, which changes only when one of the slots below runs.
bool TVKNetworkConnection::mpIsConnected()
{
    return mvSocket->state() == QAbstractSocket::ConnectedState;
}

// Returns at once; the outcome arrives later as sgConnected or sgError.
void TVKNetworkConnection::mpConnect()
{
    mvSocket->connectToHost(mvHost, mvPort, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

// Bytes already queued are still sent before the socket reports the disconnect, so sgDisconnected
// may come some time after this call.
void TVKNetworkConnection::mpDisconnect()
{
    mvSocket->close();
}

QString TVKNetworkConnection::mpGetPeerAddress()
{
    return mvSocket->peerAddress().toString();
}

// Turns off Nagle's algorithm, so a small write does not wait for the acknowledgement of an
// earlier one. It needs the descriptor of an open socket, hence the call once TCP is up. A failure
// costs only latency and is just logged.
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
    // Must come before the descriptor is sent: the stream writes through mpWriteData, which
    // discards everything while this is false.
    mvConnected = true;
    mfDisableSendCoalescing();
    if (mvDescriptorStream) {
        const bool sent = mvDescriptorStream->mpSendMessage(mvDescriptor);
        // One use only: with the pointer null, a later reconnect goes straight to sgConnected.
        delete mvDescriptorStream;
        mvDescriptorStream = nullptr;
        if (!sent) {
            // The peer would take the first data for the descriptor. Closed here, so the socket does
            // not stay open until the owner reacts; the error is the one report of it.
            mvConnected = false;
            {
                // With the signals blocked, mpOnSocketConnectionLost does not run, so no
                // sgDisconnected joins the error; that is also why mvConnected is cleared by hand
                // above.
                const QSignalBlocker quiet(mvSocket);
                mvSocket->abort();
            }
            emit sgError(QStringLiteral("The descriptor of the connection is too long to be sent."));
            return;
        }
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

// When the peer closes the connection, Qt reports RemoteHostClosedError and then disconnected, so
// the owner gets sgError first and sgDisconnected after it.
void TVKNetworkConnection::mpOnSocketConnectionError(QAbstractSocket::SocketError aSocketError)
{
    mvConnected = false;
    emit sgError(mpSocketErrorText(aSocketError));
}

void TVKNetworkConnection::mpOnMessageStreamError(QString aError)
{
    gfLog(gLogError,
          QStringLiteral("[TVKNetworkConnection::mpOnMessageStreamError] Connection: %1, Error: <<%2>>.")
              .arg(gfPeerTextForLog(mvDescriptor), aError));
    emit sgError(aError);
}

QString TVKNetworkConnection::mpSocketErrorText(QAbstractSocket::SocketError error)
{
    // Indexed by the enum value, so the order must stay that of QAbstractSocket::SocketError: 2
    // gives HostNotFoundError. UnknownSocketError is -1 and values from 13 up have no entry; both
    // take the fallback.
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
