#pragma once

#include "TVKIODevice.h"
#include "TVKQIODeviceForwarder.h"

#include <QLocalSocket>

// A byte device over a local socket (not owned); every operation is the socket's own.
class TVKLocalSocketConnectionIODevice : public TVKQIODeviceForwarder<TVKIODevice, QLocalSocket>
{
    Q_OBJECT
public:
    explicit TVKLocalSocketConnectionIODevice(QLocalSocket *socket);

protected:
    QLocalSocket *mfSocket() const override { return mvSocket; }

private:
    QLocalSocket *mvSocket;
};
