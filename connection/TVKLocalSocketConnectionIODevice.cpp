/*
 * Relays the socket's readyRead as sgReadyRead, the signal on which a listening TVKMessageStream
 * reads.
 */
#include "TVKLocalSocketConnectionIODevice.h"

#include <QLocalSocket>

TVKLocalSocketConnectionIODevice::TVKLocalSocketConnectionIODevice(QLocalSocket *socket) : mvSocket(socket)
{
    connect(mvSocket, &QLocalSocket::readyRead, this, &TVKIODevice::sgReadyRead);
}
