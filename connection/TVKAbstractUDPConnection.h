#pragma once

#include <QObject>
#include <QString>

// A datagram endpoint bound to one remote host and port.
class TVKAbstractUDPConnection : public QObject
{
    Q_OBJECT
public:
    explicit TVKAbstractUDPConnection(QObject *parent = nullptr) : QObject(parent) {}

    // sgSocketOpen on success, sgError on failure.
    virtual bool mpOpen() = 0;
    // sgSocketClosed only when something was open.
    virtual bool mpClose() = 0;
    // True when all bytes went out as one datagram.
    virtual bool mpSendDatagram(const char *data, qint64 length) = 0;
    // Takes the next datagram. Nothing pending: false, length 0. Larger than maxLength: false, the
    // datagram stays pending and length tells its size, so the caller can retry with a larger buffer.
    virtual bool mpReadDatagram(char *buffer, qint64 maxLength, qint64 *length) = 0;

signals:
    void sgSocketOpen();
    void sgSocketClosed();
    void sgError(QString aError);
    void sgDatagramAvailable(TVKAbstractUDPConnection *apConnection);
};
