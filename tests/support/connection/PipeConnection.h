#pragma once

#include "TVKAbstractConnection.h"

#include <QByteArray>
#include <QThread>

// An in-memory stream connection for driving readers and writers byte by byte. Bytes the test feeds
// become readable and raise sgReadyRead; bytes the code under test writes are kept in written().
class PipeConnection : public TVKAbstractConnection
{
    Q_OBJECT
public:
    explicit PipeConnection(bool connected = true) : mvConnected(connected) {}

    // Makes bytes readable and announces them, in pieces of at most chunk bytes (0: all at once).
    void feed(const QByteArray &bytes, int chunk = 0);
    // Raises or drops the connection, emitting sgConnected or sgDisconnected.
    void setConnected(bool connected);
    void fail(const QString &error) { emit sgError(error); }

    QByteArray written() const { return mvWritten; }
    void clearWritten() { mvWritten.clear(); }
    QByteArray unread() const { return mvInbound; }
    qint64 readCount() const { return mvReadCount; }
    // Thread of the most recent write.
    QThread *writerThread() const { return mvWriterThread; }
    int connectCalls() const { return mvConnectCalls; }
    int disconnectCalls() const { return mvDisconnectCalls; }
    // Largest count a single write accepts (-1: everything).
    void setWriteLimit(qint64 limit) { mvWriteLimit = limit; }

    qint64 mpWriteData(const char *data, qint64 length) override;
    qint64 mpWriteData(const QByteArray &data) override { return mpWriteData(data.constData(), data.size()); }
    qint64 mpBytesAvailable() override { return mvInbound.size(); }
    qint64 mpBytesToWrite() override { return 0; }
    QByteArray mpRead(qint64 maxLength) override;
    qint64 mpRead(char *data, qint64 maxLength) override;
    qint64 mpPeek(char *data, qint64 maxLength) override;
    QByteArray mpReadAll() override { return mpRead(mvInbound.size()); }
    bool mpFlush() override { return true; }

    bool mpIsConnected() override { return mvConnected; }
    void mpConnect() override { ++mvConnectCalls; }
    void mpDisconnect() override;
    QString mpGetPeerAddress() override { return QStringLiteral("pipe"); }

private:
    bool mvConnected;
    QByteArray mvInbound;
    QByteArray mvWritten;
    qint64 mvReadCount = 0;
    QThread *mvWriterThread = nullptr;
    int mvConnectCalls = 0;
    int mvDisconnectCalls = 0;
    qint64 mvWriteLimit = -1;
};
