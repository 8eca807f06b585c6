#pragma once

#include <QByteArray>
#include <QString>

class TVKConnection;

// Receives the events of a framed connection (TVKConnection), on the connection's thread.
class TVKConnectionDelegate
{
public:
    virtual ~TVKConnectionDelegate() = default;
    virtual void mpHandleConnected(TVKConnection *connection) = 0;
    // The device closed, or nothing arrived in time.
    virtual void mpHandleDisconnected(TVKConnection *connection) = 0;
    // The device failed, or the framing did (block too large, no memory); the delegate closes the
    // connection.
    virtual void mpHandleError(TVKConnection *connection, const QString &error) = 0;
    // A complete non-empty block; the type is 0 on untyped connections.
    virtual void mpHandleDataBlockReceived(TVKConnection *connection, QByteArray &block, quint8 type) = 0;
};
