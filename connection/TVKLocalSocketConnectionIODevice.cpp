#include "TVKLocalSocketConnectionIODevice.h"

#include <QLocalSocket>

TVKLocalSocketConnectionIODevice::TVKLocalSocketConnectionIODevice(QLocalSocket *socket) : mvSocket(socket)
{
    connect(mvSocket, &QLocalSocket::readyRead, this, &TVKIODevice::sgReadyRead);
}

qint64 TVKLocalSocketConnectionIODevice::mpWriteData(const char *data, qint64 length)
{
    return mvSocket->write(data, length);
}

qint64 TVKLocalSocketConnectionIODevice::mpWriteData(const QByteArray &data)
{
    return mvSocket->write(data);
}

qint64 TVKLocalSocketConnectionIODevice::mpBytesAvailable()
{
    return mvSocket->bytesAvailable();
}

QByteArray TVKLocalSocketConnectionIODevice::mpRead(qint64 maxLength)
{
    return mvSocket->read(maxLength);
}

qint64 TVKLocalSocketConnectionIODevice::mpRead(char *data, qint64 maxLength)
{
    return mvSocket->read(data, maxLength);
}

qint64 TVKLocalSocketConnectionIODevice::mpPeek(char *data, qint64 maxLength)
{
    return mvSocket->peek(data, maxLength);
}

QByteArray TVKLocalSocketConnectionIODevice::mpReadAll()
{
    return mvSocket->readAll();
}

bool TVKLocalSocketConnectionIODevice::mpFlush()
{
    return mvSocket->flush();
}
