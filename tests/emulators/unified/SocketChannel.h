#pragma once

#include "Channel.h"

#include <QTcpSocket>

#include <algorithm>
#include <climits>
#include <memory>

// The Base Unit's end of an accepted TCP connection as a byte channel for the reference data-plane
// peer. Socket events reach the listener on the socket's own signals. Owns the socket.
class SocketChannel : public unifiedprotocol::Channel
{
public:
    explicit SocketChannel(QTcpSocket *socket) : mSocket(socket)
    {
        // The peer answers each video message with a small acknowledgement; don't hold it back.
        mSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(mSocket.get(), &QTcpSocket::readyRead, mSocket.get(), [this] {
            if (mListener)
                mListener->readyReadEvent();
        });
        QObject::connect(mSocket.get(), &QTcpSocket::disconnected, mSocket.get(), [this] {
            if (mListener)
                mListener->disconnectedEvent("closed by peer");
        });
    }

    void open() override
    {
        if (mListener)
            mListener->connectedEvent();
    }
    void disconnect() override { mSocket->disconnectFromHost(); }
    bool isClient() override { return false; }
    int writeData(const char *data, int length) override { return int(mSocket->write(data, length)); }
    int bytesAvailable() override { return int(std::min<qint64>(mSocket->bytesAvailable(), INT_MAX)); }
    int readData(char *buffer, int length) override { return int(mSocket->read(buffer, length)); }

    QTcpSocket *socket() const { return mSocket.get(); }

private:
    std::unique_ptr<QTcpSocket> mSocket;
};
