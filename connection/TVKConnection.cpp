/*
 * Splits a byte stream into length-prefixed blocks and watches whether the peer is still heard.
 * Sending puts a header before each payload; receiving keeps its position in members, so a block
 * may arrive over many sgReadyRead signals. Finished blocks, errors and connection changes go to
 * the delegate, which may delete the connection during a call. One timer sends empty blocks, a
 * second checks for silence and a third reports the bandwidth.
 */
#include "TVKConnection.h"

#include "ICLoggerModel.h"
#include "TVKAbstractConnection.h"
#include "TVKConnectionDelegate.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace {
constexpr int cScratchBytes = 650;
// The three times belong together: if the peer also sends once a second, a silence of more than
// 2000 ms means that about two empty blocks are missing.
constexpr int cSendAliveMs = 1000;
constexpr int cCheckAliveMs = 3000;
constexpr qint64 cMaxSilenceMs = 2000;
constexpr qint64 cSlowBlockMs = 1000;
constexpr quint8 cAudioBlockType = 2;
constexpr qint64 cAudioGapMs = 150;
} // namespace

TVKConnection::TVKConnection(TVKAbstractConnection *device, TVKConnectionDelegate *delegate,
                             const QString &name, bool typed)
    : mvDevice(device), mvDelegate(delegate), mvName(name), mvTyped(typed),
      mvReceiveScratch(cScratchBytes, '\0'), mvBandwidthTimer(new QTimer(this)),
      mvSendAliveTimer(new QTimer(this)), mvCheckAliveTimer(new QTimer(this))
{
    mvBandwidthTimer->setInterval(mvBandwidthInterval);
    connect(mvBandwidthTimer, &QTimer::timeout, this, &TVKConnection::mpOnBandwidthMeasurementTimeout);

    connect(mvDevice, &TVKAbstractConnection::sgConnected, this, &TVKConnection::mpOnConnected);
    connect(mvDevice, &TVKAbstractConnection::sgDisconnected, this, &TVKConnection::mpOnDisconnected);
    connect(mvDevice, &TVKAbstractConnection::sgError, this, &TVKConnection::mpOnError);
    connect(mvDevice, &TVKIODevice::sgReadyRead, this, &TVKConnection::mpOnReadyRead);

    mvAliveClock.start();
    connect(mvSendAliveTimer, &QTimer::timeout, this, &TVKConnection::mpOnSendAliveMessageTimeout);
    connect(mvCheckAliveTimer, &QTimer::timeout, this, &TVKConnection::mpOnCheckAliveMessageTimeout);
    mvSendAliveTimer->start(cSendAliveMs);
    mvCheckAliveTimer->start(cCheckAliveMs);

    mvPeerAddress = mvDevice->mpGetPeerAddress();
    mvProcessClock.start();
    mvPreviousReadPass = mvProcessClock.elapsed();
}

TVKConnection::~TVKConnection()
{
    mvBandwidthTimer->stop();
    delete mvBandwidthTimer;
    mvBandwidthTimer = nullptr;
}

bool TVKConnection::mfWriteBlock(const QByteArray &payload, quint8 type)
{
    if (!mvDevice->mpIsConnected())
        return false;
    // The length is big-endian and counts the payload without the header. A typed block of 300
    // bytes with type 2 starts with 0, 0, 1, 44, 2.
    const auto length = static_cast<quint32>(payload.size());
    const char header[5] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                            static_cast<char>(length >> 8), static_cast<char>(length),
                            static_cast<char>(type)};
    // The stream does not tell whether the type byte is present, so both ends must be built with
    // the same mvTyped. Otherwise each header is read one byte off.
    const int headerSize = mvTyped ? 5 : 4;
    mvDevice->mpWriteBlock(header, headerSize, payload);
    mvBytesSent += headerSize + length;
    return true;
}

bool TVKConnection::mpSendDataBlock(const QByteArray *block, quint8 type)
{
    if (!block)
        return false;
    return mfWriteBlock(*block, type);
}

bool TVKConnection::mpSendMessage(const QString &text, quint8 type)
{
    return mfWriteBlock(text.toUtf8(), type);
}

// Sends the bytes without a header. If the other end reads blocks, the data must already contain
// its own headers.
bool TVKConnection::mpSendRawData(const QByteArray &data)
{
    if (!mvDevice->mpIsConnected())
        return false;
    mvBytesSent += static_cast<quint32>(data.size());
    return mvDevice->mpWriteData(data.constData(), data.size()) == data.size();
}

// Posting one of these two events makes the send run in the thread this object lives in, instead
// of the thread that asked for it.
bool TVKConnection::event(QEvent *event)
{
    gfVisibleHandOverAcquire(event); // events posted from other threads mark their construction
    if (event->type() == TVKConnectionMessageEvent::cType)
        mpSendMessage(static_cast<TVKConnectionMessageEvent *>(event)->mpGetText(), 0);
    else if (event->type() == TVKConnectionDataBlockEvent::cType) {
        auto *blockEvent = static_cast<TVKConnectionDataBlockEvent *>(event);
        mpSendDataBlock(blockEvent->mpGetBytes(), blockEvent->mpGetBlockType());
    }
    return QObject::event(event);
}

void TVKConnection::mfRestartBandwidthTimer()
{
    if (!mvBandwidthEnabled || mvBandwidthInterval == 0)
        return;
    mvBandwidthTimer->setInterval(mvBandwidthInterval);
    // Both counters start at zero, so the first report covers nothing from before the restart.
    mvBytesSent = 0;
    mvBytesReceived = 0;
    mvBandwidthTimer->start();
}

void TVKConnection::mpSetBandwidthMeasurementEnabled(bool enabled)
{
    if (enabled == mvBandwidthEnabled)
        return;
    mvBandwidthEnabled = enabled;
    mvBandwidthTimer->stop();
    mfRestartBandwidthTimer();
}

void TVKConnection::mpSetBandwidthMeasurementInterval(int ms)
{
    if (ms == mvBandwidthInterval)
        return;
    mvBandwidthInterval = ms;
    // Stopped first, because the restart returns early when the interval is 0 or measuring is off,
    // and the old timer would otherwise keep firing.
    mvBandwidthTimer->stop();
    mfRestartBandwidthTimer();
}

void TVKConnection::mpSetReceiveBufferSize(int bytes)
{
    mvReceiveScratch = QByteArray(std::max(bytes, 0), '\0');
}

void TVKConnection::mpOnConnected()
{
    mvPeerAddress.clear();
    if (mvDelegate)
        mvDelegate->mpHandleConnected(this);
}

void TVKConnection::mpOnDisconnected()
{
    if (mvDelegate)
        mvDelegate->mpHandleDisconnected(this);
}

void TVKConnection::mpOnError(const QString &error)
{
    if (mvDelegate)
        mvDelegate->mpHandleError(this, error);
}

// Gives mvBlock exactly the requested length, with undefined contents that mpOnReadyRead then
// overwrites. After a failed allocation mvBlock is empty and false is returned.
bool TVKConnection::mfPrepareBlock(quint32 length)
{
    // The memory of the last block is reused unless the delegate kept a copy of it.
    if (mvBlock.isDetached() && quint32(mvBlock.capacity()) >= length) {
        mvBlock.resize(static_cast<int>(length));
        return true;
    }
    try {
        mvBlock = QByteArray(static_cast<int>(length), Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
        mvBlock = QByteArray();
        return false;
    }
    return true;
}

// Reads the next block header; false ends the pass.
bool TVKConnection::mfReadHeader(quint32 &available)
{
    const quint32 headerSize = mvTyped ? 5 : 4;
    // A header that has arrived in part stays in the device until a later signal finds all of it.
    if (available < headerSize)
        return false;
    unsigned char header[5] = {};
    if (mvDevice->mpRead(reinterpret_cast<char *>(header), headerSize) != headerSize)
        return false;
    // The bytes are unsigned and widened before shifting, so values of 128 and above do not
    // disturb the sign. The bytes 0, 0, 1, 44 give 256 + 44 = 300.
    mvBlockLength = (quint32(header[0]) << 24) | (quint32(header[1]) << 16) | (quint32(header[2]) << 8) |
                    quint32(header[3]);
    mvBlockType = mvTyped ? header[4] : 0;
    mvBytesReceived += headerSize;
    available -= headerSize;

    if (mvBlockLength > cMaxBlockBytes) {
        gfLog(gLogError,
              QStringLiteral("[TVKConnection::mpOnReadyRead] Header indicates block of %1 bytes. Connection "
                             "name: <<%2>>. Disconnecting...")
                  .arg(mvBlockLength)
                  .arg(mvName));
        // The delegate may delete this connection here, so nothing after the call touches a
        // member.
        if (mvDelegate)
            mvDelegate->mpHandleError(
                this,
                QStringLiteral("Size of data block is bigger than allowed. Size: %1.").arg(mvBlockLength));
        return false;
    }
    // An empty block needs no memory and leaves mvReading false. The caller then finds 0 of 0
    // bytes received and goes on to the next header without telling the delegate.
    if (mvBlockLength > 0) {
        if (!mfPrepareBlock(mvBlockLength)) {
            gfLog(gLogError, QStringLiteral("Could not allocate %1 bytes for connection %2.")
                                 .arg(mvBlockLength)
                                 .arg(mvName));
            if (mvDelegate)
                mvDelegate->mpHandleError(this,
                                          QStringLiteral("Could not allocate memory for incoming message. "
                                                         "Number of bytes of message should be %1.")
                                              .arg(mvBlockLength));
            return false;
        }
        mvReading = true;
        mvBlockClock.start();
    }
    mvBlockReceived = 0;
    return true;
}

// Handles as many blocks as the available bytes allow. If the first signal brings the header and
// 100 bytes of a 300 byte block, mvBlockReceived stays at 100 and the next signal continues there.
void TVKConnection::mpOnReadyRead()
{
    const qint64 deviceBytes = mvDevice->mpBytesAvailable();
    quint32 available =
        static_cast<quint32>(std::clamp<qint64>(deviceBytes, 0, std::numeric_limits<quint32>::max()));
    if (available == 0)
        return;
    // Any arriving bytes prove that the peer is alive, so a long block in transfer counts as well
    // as an empty one.
    mvAliveClock.restart();

    // The delegate may delete this connection from inside any of its calls.
    QPointer<TVKConnection> self(this);
    for (;;) {
        if (!mvReading && !mfReadHeader(available))
            return;

        const quint32 take = std::min(mvBlockLength - mvBlockReceived, available);
        if (take > 0) {
            const qint64 got = mvDevice->mpRead(mvBlock.data() + mvBlockReceived, take);
            const quint32 read = got > 0 ? static_cast<quint32>(got) : 0;
            mvBlockReceived += read;
            mvBytesReceived += read;
            // A read that returns less than asked ends the pass, because the count taken at the
            // start no longer holds.
            available = read == take ? available - take : 0;
        }

        const qint64 now = mvProcessClock.elapsed();
        if (mvTyped && mvBlockType == cAudioBlockType && now - mvPreviousReadPass > cAudioGapMs)
            gfLog(gLogDebug,
                  QStringLiteral("[AV] %1 milliseconds passed since last read attempt for audio ...")
                      .arg(now - mvPreviousReadPass));
        mvPreviousReadPass = now;

        // The block is still incomplete. mvReading stays true, so the next signal skips
        // mfReadHeader and appends to the same block.
        if (mvBlockReceived != mvBlockLength)
            return;
        if (mvReading) {
            // Cleared before the delegate is called, so the state already says that no block is
            // open.
            mvReading = false;
            if (mvBlockLength != 0 && mvDelegate) {
                // Handed over without a copy; the delegate may keep it or even delete us meanwhile.
                QByteArray block = std::exchange(mvBlock, QByteArray());
                mvDelegate->mpHandleDataBlockReceived(this, block, mvBlockType);
                if (!self)
                    return;
                // Detached means that the delegate kept no copy, so the memory goes back for
                // mfPrepareBlock to reuse. Otherwise the delegate's copy keeps it and the next
                // block gets new memory.
                if (block.isDetached())
                    mvBlock = std::move(block);
            }
        }
        if (available == 0)
            return;
    }
}

void TVKConnection::mpOnSendAliveMessageTimeout()
{
    // An empty text becomes a block of length 0, thus a bare header. A peer running this code
    // restarts its silence clock on it and passes nothing to its delegate.
    mpSendMessage(QString(), 0);
}

void TVKConnection::mpOnCheckAliveMessageTimeout()
{
    const qint64 silence = mvAliveClock.elapsed();
    QPointer<TVKConnection> self(this);
    // A silence of 2500 ms is reported, one of 1500 ms is not. The device is not closed here; the
    // delegate is told of a disconnect and decides what follows.
    if (silence > cMaxSilenceMs) {
        gfLog(gLogWarn,
              QStringLiteral("[TVKConnection::mpOnCheckAliveMessageTimeout] No 'Alive' message received on "
                             "connection %1 for %2ms.")
                  .arg(mvName)
                  .arg(silence));
        if (mvDelegate)
            mvDelegate->mpHandleDisconnected(this);
        if (!self)
            return;
    }
    // Silence is counted anew from each check. If nothing arrives until the next one, about 3000
    // ms have passed and the delegate is told again.
    mvAliveClock.restart();
    if (mvReading && mvBlockClock.elapsed() > cSlowBlockMs)
        gfLog(gLogWarn, QStringLiteral(
                            "[TVKConnection::mpOnCheckAliveMessageTimeout] Reading block took more than 1 "
                            "second. Size of block: %1. Number of bytes read: %2. Block type: %3. Connection "
                            "ID: %4.")
                            .arg(mvBlockLength)
                            .arg(mvBlockReceived)
                            .arg(mvBlockType)
                            .arg(mvName));
}

void TVKConnection::mpOnBandwidthMeasurementTimeout()
{
    if (mvBandwidthInterval != 0) {
        // Bits divided by milliseconds times 1000 gives megabits per second: 125000 bytes in 1000
        // ms are 1000000 bits over 1000000, thus 1.0.
        const float scale = static_cast<float>(mvBandwidthInterval) * 1000.0f;
        emit sgBandwidthMeasurementDone(static_cast<float>(mvBytesSent) * 8.0f / scale,
                                        static_cast<float>(mvBytesReceived) * 8.0f / scale);
    }
    mvBytesSent = 0;
    mvBytesReceived = 0;
}
