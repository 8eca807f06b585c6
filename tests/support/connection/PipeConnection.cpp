/*
 * Two byte arrays stand in for the wire: feed appends to the inbound one and the reads take from
 * its front, while writes collect in the other. Signals are emitted inside feed and setConnected
 * after the state has changed, so a directly connected slot already sees the new bytes or flag. A
 * local mpDisconnect takes the same path through setConnected.
 */
#include "PipeConnection.h"

#include <algorithm>
#include <cstring>

void PipeConnection::feed(const QByteArray &bytes, int chunk)
{
    // The step is at least 1, so the loop always ends. Feeding 5 bytes with chunk 2 gives pieces
    // of 2, 2 and 1 and three signals; empty input gives none.
    const int step = chunk > 0 ? chunk : std::max(1, bytes.size());
    for (int offset = 0; offset < bytes.size(); offset += step) {
        mvInbound.append(bytes.mid(offset, step));
        emit sgReadyRead();
    }
}

void PipeConnection::setConnected(bool connected)
{
    mvConnected = connected;
    if (connected)
        emit sgConnected();
    else
        emit sgDisconnected();
}

qint64 PipeConnection::mpWriteData(const char *data, qint64 length)
{
    mvWriterThread = QThread::currentThread();
    const qint64 taken = mvWriteLimit < 0 ? length : std::min(length, mvWriteLimit);
    if (taken > 0)
        mvWritten.append(data, static_cast<int>(taken));
    return taken;
}

QByteArray PipeConnection::mpRead(qint64 maxLength)
{
    const QByteArray out = mvInbound.left(static_cast<int>(std::max<qint64>(0, maxLength)));
    mvInbound.remove(0, out.size());
    mvReadCount += out.size();
    return out;
}

qint64 PipeConnection::mpRead(char *data, qint64 maxLength)
{
    const qint64 n = mpPeek(data, maxLength);
    mvInbound.remove(0, static_cast<int>(n));
    mvReadCount += n;
    return n;
}

qint64 PipeConnection::mpPeek(char *data, qint64 maxLength)
{
    const qint64 n = std::min<qint64>(std::max<qint64>(0, maxLength), mvInbound.size());
    if (n > 0)
        std::memcpy(data, mvInbound.constData(), static_cast<size_t>(n));
    return n;
}

void PipeConnection::mpDisconnect()
{
    ++mvDisconnectCalls;
    // A repeated call is counted but emits nothing.
    if (mvConnected)
        setConnected(false);
}
