#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QString>

#include "TVKVisibleMutexLocker.h"

#include <memory>

class QTimer;
class TVKAbstractConnection;
class TVKConnectionDelegate;

// Posted by other threads: the connection sends the text as a message of type 0 on its own thread.
class TVKConnectionMessageEvent : public QEvent
{
public:
    static constexpr QEvent::Type cType = static_cast<QEvent::Type>(1000);
    // Built by the poster: the end of construction is marked for TVKConnection::event (ThreadSanitizer
    // cannot see Qt's posted-event queue).
    explicit TVKConnectionMessageEvent(const QString &text) : QEvent(cType), mvText(text)
    {
        gfVisibleHandOverRelease(this);
    }
    QString mpGetText() const { return mvText; }

private:
    QString mvText;
};

// Posted by other threads: the connection sends the bytes as one block on its own thread. The bytes
// are copied when the event is built, so the poster may reuse its array at once.
class TVKConnectionDataBlockEvent : public QEvent
{
public:
    static constexpr QEvent::Type cType = static_cast<QEvent::Type>(1001);
    TVKConnectionDataBlockEvent(const QByteArray &bytes, quint8 type)
        : QEvent(cType), mvBytes(bytes.constData(), bytes.size()), mvBlockType(type)
    {
        gfVisibleHandOverRelease(this);
    }
    QByteArray *mpGetBytes() { return &mvBytes; }
    quint8 mpGetBlockType() const { return mvBlockType; }

private:
    QByteArray mvBytes;
    quint8 mvBlockType;
};

// Carries whole blocks over a stream connection: a 4-byte big-endian length, a type byte on typed
// connections, then the payload. Empty blocks keep the link alive and are never delivered. Everything
// (slots, timers, sends) runs on the thread that owns the connection and its device; other threads post
// TVKConnectionMessageEvent or TVKConnectionDataBlockEvent. Neither the device nor the delegate is owned.
class TVKConnection : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 cMaxBlockBytes = 5 * 1024 * 1024;

    TVKConnection(TVKAbstractConnection *device, TVKConnectionDelegate *delegate, const QString &name,
                  bool typed);
    ~TVKConnection() override;

    // False, sending nothing, when block is null or the device is not connected.
    virtual bool mpSendDataBlock(const QByteArray *block, quint8 type);
    // The text as a block of its UTF-8 bytes.
    virtual bool mpSendMessage(const QString &text, quint8 type);
    // Bytes without a header; true only when the device accepted all of them.
    virtual bool mpSendRawData(const QByteArray &data);

    bool event(QEvent *event) override;

    void mpSetBandwidthMeasurementEnabled(bool enabled);
    void mpSetBandwidthMeasurementInterval(int ms);
    void mpSetReceiveBufferSize(int bytes);
    // Empty once the device has reported sgConnected.
    QString mpGetPeerAddress() const { return mvPeerAddress; }

signals:
    void sgBandwidthMeasurementDone(float aBandwidthUpstreamMbps, float aBandwidthDownstreamMbps);

private slots:
    void mpOnConnected();
    void mpOnDisconnected();
    void mpOnError(const QString &error);
    void mpOnReadyRead();
    void mpOnSendAliveMessageTimeout();
    void mpOnCheckAliveMessageTimeout();
    void mpOnBandwidthMeasurementTimeout();

private:
    bool mfWriteBlock(const QByteArray &payload, quint8 type);
    bool mfReadHeader(quint32 &available);
    // Sizes mvBlock to length bytes; false when the memory cannot be had.
    bool mfPrepareBlock(quint32 length);
    void mfRestartBandwidthTimer();

    TVKAbstractConnection *mvDevice;
    TVKConnectionDelegate *mvDelegate;
    QString mvName;
    QString mvPeerAddress;
    bool mvTyped;

    // The block being read, handed to the delegate once whole.
    QByteArray mvBlock;
    bool mvReading = false;
    quint8 mvBlockType = 0;
    quint32 mvBlockLength = 0;
    quint32 mvBlockReceived = 0;

    QByteArray mvReceiveScratch;

    quint32 mvBytesSent = 0;
    quint32 mvBytesReceived = 0;
    bool mvBandwidthEnabled = false;
    int mvBandwidthInterval = 1000;
    QTimer *mvBandwidthTimer;

    QElapsedTimer mvAliveClock;
    QElapsedTimer mvBlockClock;
    QTimer *mvSendAliveTimer;
    QTimer *mvCheckAliveTimer;
    qint64 mvPreviousReadPass = 0;
    QElapsedTimer mvProcessClock;
};
