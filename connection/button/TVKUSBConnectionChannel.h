#pragma once

#include "CBlockBuffer.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TVKUSBConnection;
class TVKUDPUSBConnection;

// Binds one multiplexed channel to the connection that serves it and owns the channel's two
// buffers. The client calls the network slots by name; they land in the connection, in the
// connection's own thread.
class TVKUSBConnectionChannel : public QObject
{
    Q_OBJECT
public:
    virtual QObject *mpGetConnection() = 0;
    virtual void mpLogBufferStatus() = 0;

public slots:
    virtual void mpHandleNetworkOn() = 0;
    virtual void mpHandleNetworkOff() = 0;
};

class TVKTCPUSBConnectionChannel : public TVKUSBConnectionChannel
{
    Q_OBJECT
public:
    TVKTCPUSBConnectionChannel(CBlockCircularBuffer *input, CBlockCircularBuffer *output,
                               TVKUSBConnection *connection);
    // Frees both buffers; the connection stays alive.
    ~TVKTCPUSBConnectionChannel() override;

    QObject *mpGetConnection() override;
    void mpLogBufferStatus() override;
    void mpHandleNetworkOn() override;
    void mpHandleNetworkOff() override;

private:
    TVKUSBConnection *mpConnection;
    CBlockCircularBuffer *mpInput;
    CBlockCircularBuffer *mpOutput;
};

class TVKUDPUSBConnectionChannel : public TVKUSBConnectionChannel
{
    Q_OBJECT
public:
    TVKUDPUSBConnectionChannel(CBlockBufferList *input, CBlockBufferList *output,
                               TVKUDPUSBConnection *connection);
    ~TVKUDPUSBConnectionChannel() override;

    QObject *mpGetConnection() override;
    void mpLogBufferStatus() override;
    void mpHandleNetworkOn() override;
    void mpHandleNetworkOff() override;

private:
    TVKUDPUSBConnection *mpConnection;
    CBlockBufferList *mpInput;
    CBlockBufferList *mpOutput;
};

// Fills paths with the device node of every Button present ("/dev/hidrawN"), found through the
// HID ids the kernel lists for each hidraw device under sysfsRoot.
void gfFindButtonDevicePaths(QStringList &paths,
                             const QString &sysfsRoot = QStringLiteral("/sys/class/hidraw"));
