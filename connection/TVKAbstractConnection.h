#pragma once

#include "TVKIODevice.h"

// A stream connection to one peer. mpConnect starts connecting; the outcome arrives as sgConnected
// or sgError. A connection that announces a descriptor has sent it before sgConnected.
class TVKAbstractConnection : public TVKIODevice
{
    Q_OBJECT
public:
    explicit TVKAbstractConnection(QObject *parent = nullptr) : TVKIODevice(parent) {}

    // True while bytes can flow both ways.
    virtual bool mpIsConnected() = 0;
    virtual void mpConnect() = 0;
    // sgDisconnected follows when the transport reports the close.
    virtual void mpDisconnect() = 0;
    virtual QString mpGetPeerAddress() = 0;

signals:
    void sgConnected();
    void sgDisconnected();
    void sgError(QString aError);
};
