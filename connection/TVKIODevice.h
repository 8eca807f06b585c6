#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// A byte device with a name. The name only labels the device in log lines; owners set it after
// creation. sgReadyRead is emitted when new bytes arrive; bytes left unread stay readable but do not
// raise the signal again until more arrive.
class TVKIODevice : public QObject
{
    Q_OBJECT
public:
    explicit TVKIODevice(QObject *parent = nullptr) : QObject(parent) {}

    void mpSetName(const QString &name) { mvName = name; }
    QString mpGetName() const { return mvName; }

    // Hands bytes on for sending: the number accepted, 0 when nothing could be accepted.
    virtual qint64 mpWriteData(const char *data, qint64 length) = 0;
    virtual qint64 mpWriteData(const QByteArray &data) = 0;
    virtual qint64 mpBytesAvailable() = 0;
    // Bytes accepted but not yet passed on to the transport (0 for socket-backed devices).
    virtual qint64 mpBytesToWrite() = 0;
    // The reads never block: with nothing readable they answer an empty array or 0.
    virtual QByteArray mpRead(qint64 maxLength) = 0;
    virtual qint64 mpRead(char *data, qint64 maxLength) = 0;
    // Copies without removing.
    virtual qint64 mpPeek(char *data, qint64 maxLength) = 0;
    virtual QByteArray mpReadAll() = 0;
    virtual bool mpFlush() = 0;
    // Hands a block's header and then its payload on and pushes both towards the transport. A
    // device that can send them together (one packet, one call) does so.
    virtual void mpWriteBlock(const char *header, qint64 headerLength, const QByteArray &payload)
    {
        mpWriteData(header, headerLength);
        mpWriteData(payload);
        mpFlush();
    }

signals:
    void sgReadyRead();

private:
    QString mvName;
};
