/*
 * Sends and receives datagrams through a socket that exists only from mpOpen on. Arrival is only
 * announced, by sgDatagramAvailable; the receiver fetches the data itself with mpReadDatagram.
 * Sending is synchronous and may hold the thread while it retries.
 */
#include "TVKUDPNetworkConnection.h"

#include "ICLoggerModel.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QUdpSocket>

namespace {
constexpr int cRetryDelayMs = 10;
constexpr int cRetryBoundMs = 1000;
} // namespace

TVKUDPNetworkConnection::TVKUDPNetworkConnection(const QString &host, quint16 remotePort, quint16 localPort)
    : mvRemoteAddress(host), mvRemotePort(remotePort), mvLocalPort(localPort)
{
}

TVKUDPNetworkConnection::~TVKUDPNetworkConnection()
{
    // mpClose skips a socket that never got bound, so the release after it takes care of one left
    // by a failed mpOpen.
    mpClose();
    mfReleaseSocket();
}

void TVKUDPNetworkConnection::mfReleaseSocket()
{
    if (!mvSocket)
        return;
    disconnect(mvSocket, nullptr, this, nullptr);
    delete mvSocket;
    mvSocket = nullptr;
}

bool TVKUDPNetworkConnection::mpOpen()
{
    // A socket left from an earlier failed open would otherwise leak.
    mfReleaseSocket();
    mvSocket = new QUdpSocket();
    if (!mvSocket->bind(QHostAddress::Any, mvLocalPort)) {
        gfLog(gLogWarn, QStringLiteral("[TVKUDPNetworkConnection::mpOpen] Can't bind local port %1: %2")
                            .arg(mvLocalPort)
                            .arg(mvSocket->errorString()));
        emit sgError(QStringLiteral("Can't bind UDP connection!"));
        return false;
    }
    connect(mvSocket, &QUdpSocket::readyRead, this, &TVKUDPNetworkConnection::onDatagramAvailable);
    emit sgSocketOpen();
    return true;
}

// Succeeds even with nothing to close; sgSocketClosed is emitted only if a bound socket was really
// closed, so a second call is silent.
bool TVKUDPNetworkConnection::mpClose()
{
    if (mvSocket && mvSocket->state() != QAbstractSocket::UnconnectedState) {
        mvSocket->close();
        mfReleaseSocket();
        emit sgSocketClosed();
    }
    return true;
}

bool TVKUDPNetworkConnection::mpSendDatagram(const char *data, qint64 length)
{
    if (!mvSocket)
        return false;
    const QDeadlineTimer deadline(cRetryBoundMs);
    for (;;) {
        const qint64 written = mvSocket->writeDatagram(data, length, mvRemoteAddress, mvRemotePort);
        if (written >= 0)
            return written == length;
        // Waiting cannot make the datagram fit, so this error is not retried.
        if (mvSocket->error() == QAbstractSocket::DatagramTooLargeError) {
            gfLog(
                gLogWarn,
                QStringLiteral("[TVKUDPNetworkConnection::mpSendDatagram] Datagram of %1 bytes is too large.")
                    .arg(length));
            return false;
        }
        // Checked after an attempt, so at least one send is made; with 10 ms pauses the bound
        // allows roughly 100.
        if (deadline.hasExpired()) {
            gfLog(gLogWarn,
                  QStringLiteral("[TVKUDPNetworkConnection::mpSendDatagram] Giving up sending %1 bytes after "
                                 "%2 ms: %3")
                      .arg(length)
                      .arg(cRetryBoundMs)
                      .arg(mvSocket->errorString()));
            return false;
        }
        QThread::msleep(cRetryDelayMs);
    }
}

bool TVKUDPNetworkConnection::mpReadDatagram(char *buffer, qint64 maxLength, qint64 *length)
{
    *length = 0;
    if (!mvSocket || !mvSocket->hasPendingDatagrams())
        return false;
    const qint64 size = mvSocket->pendingDatagramSize();
    if (size < 0)
        return false;
    // The datagram stays queued and its size is reported: with 1500 bytes waiting and room for
    // 1024, the answer is false with *length 1500, and a call with a larger buffer can still fetch
    // it. False with *length 0 means nothing was read.
    if (size > maxLength) {
        *length = size;
        return false;
    }
    const qint64 read = mvSocket->readDatagram(buffer, maxLength);
    if (read < 0)
        return false;
    *length = read;
    return true;
}

// Qt does not repeat readyRead while a datagram is left unread, so one signal may stand for
// several and the receiver should read until none is left.
void TVKUDPNetworkConnection::onDatagramAvailable()
{
    emit sgDatagramAvailable(this);
}
