#pragma once

#include <QObject>
#include <QString>

class TVKAbstractConnection;
class TVKAbstractUDPConnection;

// Factory of connections to the Base Unit over one transport. The caller owns every connection it
// returns.
class TVKConnectionClient : public QObject
{
    Q_OBJECT
public:
    explicit TVKConnectionClient(QObject *parent = nullptr) : QObject(parent) {}

    virtual void mpSetName(const QString &name) { mvName = name; }
    // A new, unconnected stream connection that announces the descriptor as its first message (an
    // empty descriptor announces nothing). The address is a host, optionally followed by a colon and a
    // port. Null when the address cannot be used.
    virtual TVKAbstractConnection *mpAddConnection(const QString &descriptor, const QString &address) = 0;
    // A new, closed datagram connection. The option is transport-specific; network clients ignore it.
    virtual TVKAbstractUDPConnection *mpAddUDPConnection(const QString &host, quint16 remotePort,
                                                         quint16 localPort, int option) = 0;
    virtual TVKAbstractConnection *mpOpenAudioConnection() { return nullptr; }
    virtual void mpLogBufferStatus() {}

protected:
    QString mvName;
};
