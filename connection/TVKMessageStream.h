#pragma once

#include <QObject>
#include <QString>
#include <QTime>

#include <memory>

class TVKIODevice;

// Text messages over a byte device: each message is its UTF-8 bytes behind a 2-byte big-endian
// length. The stream is a child of its device and lives on the device's thread; every operation must
// be called there. A zero length is a broken stream (sgErrorEncountered); owners treat errors as fatal
// for the connection.
class TVKMessageStream : public QObject
{
    Q_OBJECT
public:
    static constexpr int cMaxMessageBytes = 65535;
    // A flood is taken this many messages, or about this many bytes, at a time between the thread's
    // other events.
    static constexpr int cMaxMessagesPerPass = 256;
    static constexpr qint64 cMaxBytesPerPass = 256 * 1024;

    explicit TVKMessageStream(TVKIODevice *device);
    ~TVKMessageStream() override;

    // Writes length and text with two writes, without flushing. A text longer than 65,535 UTF-8 bytes
    // cannot be framed: it is logged, nothing is sent and the answer is false.
    bool mpSendMessage(const QString &text);
    // Reads what is already waiting at once. With stopAfterOneMessage the stream stops listening
    // after the next message, leaving anything behind it in the device.
    void mpStartListening(bool stopAfterOneMessage);
    // A message half read continues when listening starts again.
    void mpStopListening();
    void mpLogStatus();

signals:
    void sgMessageReceived(QString aMessage);
    void sgErrorEncountered(QString aError);

public slots:
    // One pass: the messages waiting are emitted, up to the bounds of one pass; a pass queued by the
    // stream itself takes the rest.
    void mpOnDataAvailable();

private:
    bool mfReadLength(qint64 &available);
    bool mfTakeMessage(QString &text);
    void mfScheduleNextPass();
    void mfOnReadyRead();

    TVKIODevice *mvDevice;
    bool mvListening = false;
    bool mvStopAfterOneMessage = false;
    bool mvReading = false;
    bool mvPassScheduled = false;
    quint16 mvLength = 0;
    quint16 mvReceived = 0;
    std::unique_ptr<char[]> mvBuffer;
    QTime mvLastBytesReceived;
};
