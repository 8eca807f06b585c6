#pragma once

#include "TVKIODevice.h"

class QLocalSocket;

// A byte device over a local socket (not owned); every operation is the socket's own.
class TVKLocalSocketConnectionIODevice : public TVKIODevice
{
    Q_OBJECT
public:
    explicit TVKLocalSocketConnectionIODevice(QLocalSocket *socket);

    qint64 mpWriteData(const char *data, qint64 length) override;
    qint64 mpWriteData(const QByteArray &data) override;
    qint64 mpBytesAvailable() override;
    qint64 mpBytesToWrite() override { return 0; }
    QByteArray mpRead(qint64 maxLength) override;
    qint64 mpRead(char *data, qint64 maxLength) override;
    qint64 mpPeek(char *data, qint64 maxLength) override;
    QByteArray mpReadAll() override;
    bool mpFlush() override;

private:
    QLocalSocket *mvSocket;
};
