#pragma once

#include "TVKConnectionClient.h"

#include <QString>

// What a tunnelled connection needs of the client that made it: the link's state, the Button's
// product id, and a way to hand its channel back. The connections know their owner only through
// this interface, so they do not depend on the client.
class TVKUSBTunnelOwner : public TVKConnectionClient
{
    Q_OBJECT
public:
    explicit TVKUSBTunnelOwner(QObject *parent = nullptr) : TVKConnectionClient(parent) {}

    virtual bool mpIsUSBLayerOpen() = 0;
    // True once a report thread gave up on the Button; read from any thread.
    virtual bool mpIsLinkBroken() const = 0;
    virtual QString mpGetProductId() = 0;
    // A connection being destroyed hands its channel back.
    virtual void mpRemoveConnection(QObject *connection) = 0;
    // A connection closing asks the Button to close its network end.
    virtual void mpCloseConnection(QObject *connection) = 0;

signals:
    // The Button link is lost: every tunnelled connection reports itself broken.
    void sgDongleConnectionBroken(bool aWasInitialized);
};
