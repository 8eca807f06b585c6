/*
 * Carries text messages over one local socket: bytes pass from the socket through the device to
 * the stream, which emits whole texts. A closed socket and a socket error both raise
 * sgDisconnected, so a receiver may see it twice for one breakdown.
 */
#include "TVKLocalCommunicationConnection.h"

#include "TVKLocalSocketConnectionIODevice.h"
#include "TVKMessageStream.h"

#include <QLocalSocket>

TVKLocalCommunicationConnection::TVKLocalCommunicationConnection(QLocalSocket *socket) : mvSocket(socket)
{
    mvSocket->setParent(nullptr);
    connect(mvSocket, &QLocalSocket::disconnected, this, &TVKLocalCommunicationConnection::sgDisconnected);
    connect(mvSocket, &QLocalSocket::errorOccurred, this, &TVKLocalCommunicationConnection::sgDisconnected);
    mvDevice = new TVKLocalSocketConnectionIODevice(mvSocket);
    mvStream = new TVKMessageStream(mvDevice);
    connect(mvStream, &TVKMessageStream::sgMessageReceived, this,
            &TVKLocalCommunicationConnection::sgMessageReceived);
    mvStream->mpStartListening(false);
}

TVKLocalCommunicationConnection::~TVKLocalCommunicationConnection()
{
    // Cut off first, since the abort below could otherwise emit sgDisconnected from a
    // half-destroyed object.
    disconnect(mvSocket, nullptr, this, nullptr);
    // The stream's destructor still uses the device, so the device goes after it.
    delete mvStream;
    delete mvDevice;
    mvSocket->abort();
    delete mvSocket;
}

void TVKLocalCommunicationConnection::mpSendMessage(const QString &text)
{
    mvStream->mpSendMessage(text);
    mvSocket->flush();
}
