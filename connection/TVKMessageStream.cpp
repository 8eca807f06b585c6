#include "TVKMessageStream.h"

#include "ICLoggerModel.h"
#include "TVKIODevice.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <new>

TVKMessageStream::TVKMessageStream(TVKIODevice *device) : QObject(device), mvDevice(device)
{
    if (!mvDevice)
        gfLog(gLogError, QStringLiteral("[TVKMessageStream::TVKMessageStream] IODevice is NULL!"));
}

TVKMessageStream::~TVKMessageStream()
{
    gfLog(gLogDebug, QStringLiteral("[TVKMessageStream::~TVKMessageStream]"));
    mpStopListening();
}

bool TVKMessageStream::mpSendMessage(const QString &text)
{
    if (!mvDevice)
        return false;
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > cMaxMessageBytes) {
        // The length field would wrap and the peer would read the rest as further messages.
        gfLog(gLogError,
              QStringLiteral("[TVKMessageStream::mpSendMessage] Message of %1 bytes is longer than %2 "
                             "bytes. Not sent.")
                  .arg(bytes.size())
                  .arg(cMaxMessageBytes));
        return false;
    }
    const char header[2] = {static_cast<char>((bytes.size() >> 8) & 0xff),
                            static_cast<char>(bytes.size() & 0xff)};
    mvDevice->mpWriteData(header, 2);
    mvDevice->mpWriteData(bytes.constData(), bytes.size());
    return true;
}

void TVKMessageStream::mpStartListening(bool stopAfterOneMessage)
{
    if (!mvDevice)
        return;
    gfLog(gLogDebug, QStringLiteral("[TVKMessageStream::mpStartListening]"));
    disconnect(mvDevice, &TVKIODevice::sgReadyRead, this, &TVKMessageStream::mfOnReadyRead);
    mvListening = true;
    mvStopAfterOneMessage = stopAfterOneMessage;
    connect(mvDevice, &TVKIODevice::sgReadyRead, this, &TVKMessageStream::mfOnReadyRead);
    mpOnDataAvailable();
}

void TVKMessageStream::mpStopListening()
{
    mvListening = false;
    if (mvDevice)
        disconnect(mvDevice, &TVKIODevice::sgReadyRead, this, &TVKMessageStream::mfOnReadyRead);
}

void TVKMessageStream::mpLogStatus()
{
    gfLog(gLogDebug, QStringLiteral("STATUS OF TVKMESSAGESTREAM"));
    gfLog(gLogDebug, QStringLiteral(" --> Last bytes were received at %1")
                         .arg(mvLastBytesReceived.toString(QStringLiteral("hh:mm:ss.zzz"))));
    gfLog(gLogDebug, QStringLiteral(" --> Reading data block: %1").arg(mvReading ? 1 : 0));
    if (mvReading) {
        gfLog(gLogDebug, QStringLiteral(" --> Size of data block: %1").arg(mvLength));
        gfLog(gLogDebug, QStringLiteral(" --> Bytes received: %1").arg(mvReceived));
    }
}

// Reads the length field of the next message; false ends the pass.
bool TVKMessageStream::mfReadLength(qint64 &available)
{
    if (available < 2)
        return false;
    unsigned char header[2];
    if (mvDevice->mpRead(reinterpret_cast<char *>(header), 2) != 2)
        return false;
    mvLength = static_cast<quint16>((header[0] << 8) | header[1]);
    available -= 2;
    mvBuffer.reset();

    if (mvLength == 0) {
        const QByteArray rest = mvDevice->mpRead(std::min<qint64>(available, 256));
        gfLog(gLogError,
              QStringLiteral("[TVKMessageStream::mpOnDataAvailable] Bytes in data block is zero. Bytes "
                             "available: %1. Remaining bytes in Base64: <<%2>>")
                  .arg(available)
                  .arg(QString::fromLatin1(rest.toBase64())));
        emit sgErrorEncountered(QStringLiteral("Zero block encountered."));
        return false;
    }
    mvBuffer.reset(new (std::nothrow) char[mvLength]);
    if (!mvBuffer) {
        gfLog(gLogError,
              QStringLiteral("[TVKMessageStream::mpOnDataAvailable] Could not allocate memory for incoming "
                             "message."));
        emit sgErrorEncountered(QStringLiteral("Could not allocate memory for incoming message."));
        return false;
    }
    mvReading = true;
    mvReceived = 0;
    return true;
}

void TVKMessageStream::mpOnDataAvailable()
{
    // A receiver may stop listening or delete the device, and with it this stream, in any emit.
    QPointer<TVKMessageStream> self(this);
    int messages = 0;
    qint64 bytes = 0;
    while (self && mvListening && mvDevice) {
        if (messages == cMaxMessagesPerPass || bytes >= cMaxBytesPerPass) {
            // The rest waits for a later pass, so the thread's other connections are served between.
            if (mvDevice->mpBytesAvailable() > 0)
                mfScheduleNextPass();
            return;
        }
        QString text;
        if (!mfTakeMessage(text))
            return;
        ++messages;
        bytes += 2 + mvLength;
        if (mvStopAfterOneMessage)
            mpStopListening();
        emit sgMessageReceived(text);
    }
}

// Reads what is waiting of the next message; true with its text once it is whole.
bool TVKMessageStream::mfTakeMessage(QString &text)
{
    const qint64 deviceBytes = mvDevice->mpBytesAvailable();
    qint64 available = std::min<qint64>(deviceBytes, cMaxMessageBytes);
    if (available <= 0)
        return false;
    mvLastBytesReceived = QTime::currentTime();

    if (!mvReading && !mfReadLength(available))
        return false;

    const qint64 take = std::min<qint64>(mvLength - mvReceived, available);
    if (take > 0) {
        const qint64 got = mvDevice->mpRead(mvBuffer.get() + mvReceived, take);
        if (got > 0)
            mvReceived = static_cast<quint16>(mvReceived + got);
    }
    if (mvReceived != mvLength) {
        // sgReadyRead is not repeated for bytes already waiting, so whatever the cap left behind
        // must be taken by a later pass of our own.
        if (deviceBytes > cMaxMessageBytes && mvDevice->mpBytesAvailable() > 0)
            mfScheduleNextPass();
        return false;
    }
    mvReading = false;
    text = QString::fromUtf8(mvBuffer.get(), mvLength);
    mvBuffer.reset();
    return true;
}

// A pass of our own already queued takes what the device has, new bytes too. Some devices say
// "ready" on every tick of their input thread, whether bytes came or not: each such notice running a
// pass of its own would let the passes grow without bound while a backlog lasts, and starve the
// thread's timers and other connections.
void TVKMessageStream::mfOnReadyRead()
{
    if (!mvPassScheduled)
        mpOnDataAvailable();
}

void TVKMessageStream::mfScheduleNextPass()
{
    if (mvPassScheduled)
        return;
    mvPassScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            mvPassScheduled = false;
            mpOnDataAvailable();
        },
        Qt::QueuedConnection);
}
