/*
 * Passes bytes between the protocol engine and a stream connection, and turns the connection's
 * signals into listener events. Reads and writes go straight to the connection, and what it really
 * moved is added to a record while recording is on. The slots are virtual and call the listener
 * when one is set, so a subclass can put another layer between connection and listener.
 */
#include "TVKAbstractConnectionChannel.h"

#include "ICLoggerModel.h"
#include "TVKAbstractConnection.h"

#include <QMetaObject>

#include <algorithm>
#include <limits>

TVKAbstractConnectionChannel::TVKAbstractConnectionChannel(TVKAbstractConnection *connection, bool isClient)
    : mvConnection(connection), mvIsClient(isClient)
{
    mvConnection->setParent(this);
    connect(mvConnection, &TVKAbstractConnection::sgConnected, this,
            &TVKAbstractConnectionChannel::onConnected);
    connect(mvConnection, &TVKAbstractConnection::sgDisconnected, this,
            &TVKAbstractConnectionChannel::onDisconnected, Qt::QueuedConnection);
    connect(mvConnection, &TVKAbstractConnection::sgError, this, &TVKAbstractConnectionChannel::onError,
            Qt::QueuedConnection);
    connect(mvConnection, &TVKIODevice::sgReadyRead, this, &TVKAbstractConnectionChannel::onReadyRead);
}

TVKAbstractConnectionChannel::~TVKAbstractConnectionChannel()
{
    gfLog(gLogDebug, QStringLiteral("[TVKAbstractConnectionChannel::~TVKAbstractConnectionChannel]"));
    TVKAbstractConnectionChannel::disconnect();
    // The signals are cut before the delete, so a close signalled while the connection is
    // destroyed cannot reach this half-destroyed object.
    QObject::disconnect(mvConnection, nullptr, this, nullptr);
    delete mvConnection;
}

void TVKAbstractConnectionChannel::open()
{
    // Without the client role no signal is awaited: the slot is called directly and the listener
    // hears the outcome before open returns. The listener must therefore be set beforehand.
    if (mvIsClient)
        mvConnection->mpConnect();
    else if (mvConnection->mpIsConnected())
        onConnected();
    else
        onDisconnected();
}

void TVKAbstractConnectionChannel::disconnect()
{
    gfLog(gLogWarn, QStringLiteral("[TVKAbstractConnectionChannel::disconnect] - disconnect connection"));
    QMetaObject::invokeMethod(this, &TVKAbstractConnectionChannel::onDisconnect, Qt::QueuedConnection);
}

int TVKAbstractConnectionChannel::writeData(const char *data, int length)
{
    const qint64 accepted = mvConnection->mpWriteData(data, length);
    // The record follows what the connection accepted: of 100 bytes offered and 60 taken, 60 are
    // recorded. A negative result records nothing and goes back to the caller.
    if (accepted > 0)
        mfRecordSent(data, static_cast<int>(std::min<qint64>(accepted, length)));
    return static_cast<int>(std::min<qint64>(accepted, std::numeric_limits<int>::max()));
}

int TVKAbstractConnectionChannel::bytesAvailable()
{
    return static_cast<int>(
        std::min<qint64>(mvConnection->mpBytesAvailable(), std::numeric_limits<int>::max()));
}

int TVKAbstractConnectionChannel::readData(char *buffer, int length)
{
    const qint64 read = mvConnection->mpRead(buffer, length);
    if (read > 0)
        mfRecordReceived(buffer, static_cast<int>(read));
    return static_cast<int>(read);
}

void TVKAbstractConnectionChannel::mfRecordReceived(const char *data, int length)
{
    if (mvRecordingReceived && length > 0)
        mvReceivedRecord.append(data, length);
}

void TVKAbstractConnectionChannel::mfRecordSent(const char *data, int length)
{
    if (mvRecordingSent && length > 0)
        mvSentRecord.append(data, length);
}

void TVKAbstractConnectionChannel::onReadyRead()
{
    if (mListener)
        mListener->readyReadEvent();
}

void TVKAbstractConnectionChannel::onConnected()
{
    gfLog(gLogDebug, QStringLiteral("[TVKAbstractConnectionChannel::onConnected]"));
    if (mListener)
        mListener->connectedEvent();
    else
        gfLog(gLogDebug,
              QStringLiteral("[TVKAbstractConnectionChannel::onConnected] No event listener configured."));
}

void TVKAbstractConnectionChannel::onError(QString error)
{
    // A failure reaches the listener as the end of the channel, with the error text as the reason.
    if (mListener)
        mListener->disconnectedEvent(error.toStdString());
}

void TVKAbstractConnectionChannel::onDisconnected()
{
    if (mListener)
        mListener->disconnectedEvent("socket disconnected");
}

void TVKAbstractConnectionChannel::onDisconnect()
{
    mvConnection->mpDisconnect();
}
