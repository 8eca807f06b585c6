/*
 * Accepts media connections, reads the descriptor in clear, then hands the socket to a
 * DataPlanePeer that decodes the messages. onNewConnection() holds a socket as pending until
 * start() has the full descriptor and builds the channel and peer; from then on onReadyRead()
 * turns new frames into Video records. Acknowledgements leave either on arrival, from the pacing
 * timer or by an explicit call, and share the count of outstanding videos.
 */
#include "MediaEnd.h"

#include <QRandomGenerator>

namespace {

// The caller must make sure four bytes are there. Going through uint8_t keeps bytes of 0x80 and
// above from being sign-extended.
uint32_t be32(const std::string &s, size_t at)
{
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
           uint32_t(uint8_t(s[at + 2])) << 8 | uint32_t(uint8_t(s[at + 3]));
}

uint16_t be16(const std::string &s, size_t at)
{
    return uint16_t(uint8_t(s[at]) << 8 | uint8_t(s[at + 1]));
}

// Sixteen zero bytes, then the frame number in big-endian order at offset 16, where the video
// header carries it too: frame 258 ends in 00 00 01 02.
std::string ackPayload(uint32_t frameNumber)
{
    std::string out(20, '\0');
    for (int i = 0; i < 4; ++i)
        out[size_t(16 + i)] = char(frameNumber >> (24 - 8 * i));
    return out;
}

} // namespace

MediaEnd::MediaEnd(const std::string &encryptionKey, const std::string &authenticationKey)
    : mEncryptionKey(encryptionKey), mAuthenticationKey(authenticationKey)
{
    connect(&mServer, &QTcpServer::newConnection, this, &MediaEnd::onNewConnection);
    mAlive.setInterval(1000);
    connect(&mAlive, &QTimer::timeout, this, [this] {
        if (mPeer)
            mPeer->send(5, std::string());
    });
    mAckPacer.setSingleShot(true);
    mAckPacer.setTimerType(Qt::PreciseTimer);
    connect(&mAckPacer, &QTimer::timeout, this, &MediaEnd::onPacedAck);
}

void MediaEnd::setAckRate(double perSecond)
{
    // Restarts the schedule from slot zero; a rate of zero or less turns pacing off.
    mAckRate = perSecond > 0 ? perSecond : 0;
    mAckPacer.stop();
    mAcksPaced = 0;
    mAckClock.start();
    if (mAckRate > 0)
        mAckPacer.start(0);
}

// One acknowledgement per slot of the rate; slots follow a fixed schedule, so the rate holds
// however late a timer fires. A slot with nothing outstanding is lost, as on a display that
// shows nothing new.
void MediaEnd::onPacedAck()
{
    if (mAckRate <= 0)
        return;
    if (mAcknowledge)
        acknowledgeOne();
    // At 50 per second the period is 20 ms. If the timer due at 20 ms fires at 95, the count jumps
    // from 1 to 4 and the next slot, due at 80, runs at once; the one after waits until 100. Slots
    // missed in between are skipped, not made up in a burst.
    const double period = 1000.0 / mAckRate;
    const qint64 now = mAckClock.elapsed();
    mAcksPaced = qMax(mAcksPaced + 1, qint64(double(now) / period));
    mAckPacer.start(int(qMax<double>(0, double(mAcksPaced) * period - double(now))));
}

MediaEnd::~MediaEnd()
{
    // The peer works on a raw pointer to the channel, so it must go first.
    mPeer.reset();
    mChannel.reset();
}

bool MediaEnd::listen()
{
    // Port 0 lets the system pick a free port, which port() then reports.
    return mServer.listen(QHostAddress::LocalHost, 0);
}

void MediaEnd::setKeys(const std::string &encryptionKey, const std::string &authenticationKey)
{
    // A running peer keeps its keys; these apply from the next connection that start() sets up.
    mEncryptionKey = encryptionKey;
    mAuthenticationKey = authenticationKey;
}

bool MediaEnd::dumpTo(const QString &path)
{
    mDump.setFileName(path);
    return mDump.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void MediaEnd::onNewConnection()
{
    while (QTcpSocket *socket = mServer.nextPendingConnection()) {
        mPeer.reset();
        mChannel.reset();
        mAlive.stop();
        // A socket still waiting for its descriptor has no channel to own it, so it is deleted
        // here.
        delete mPending;
        mPending = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket == mPending)
                start(socket);
        });
        // Bytes may have arrived before the signal was connected, so try at once.
        start(socket);
    }
}

// The connection first announces its descriptor: a 16-bit big-endian length and UTF-8 text.
void MediaEnd::start(QTcpSocket *socket)
{
    if (socket->bytesAvailable() < 2)
        return;
    // Peeking leaves the length in the buffer until everything is there, so each readyRead can
    // start over. A length of 5 needs 7 bytes in all.
    const QByteArray head = socket->peek(2);
    const int length = uint8_t(head[0]) << 8 | uint8_t(head[1]);
    if (socket->bytesAvailable() < 2 + length)
        return;
    socket->read(2);
    Connection connection;
    connection.descriptor = QString::fromUtf8(socket->read(length));
    if (!mScripted.isEmpty()) {
        connection.nonce = mScripted.takeFirst();
    } else {
        for (uint64_t &counter : connection.nonce)
            counter = QRandomGenerator::global()->generate64();
    }
    mConnections.append(connection);
    // The channel takes ownership below; a pointer left here would let the next connection delete
    // the socket a second time.
    mPending = nullptr;
    socket->disconnect(this);
    mChannel = std::make_unique<SocketChannel>(socket);
    mPeer = std::make_unique<DataPlanePeer>(mChannel.get(), mEncryptionKey, mAuthenticationKey);
    mFramesSeen = 0;
    mUnacknowledged = 0;
    // Connected after the channel's own handler, and Qt calls slots in connection order, so the
    // channel's listener hears of the bytes before the frames are looked at.
    connect(socket, &QTcpSocket::readyRead, this, &MediaEnd::onReadyRead);
    const Nonce &n = connection.nonce;
    mPeer->sendNonce(n[0], n[1], n[2], n[3]);
    mAlive.start();
    emit connected();
    // Bytes that came along with the descriptor may not raise another readyRead, so they are
    // announced by hand.
    if (socket->bytesAvailable() > 0)
        mPeer->readyReadEvent();
    onReadyRead();
}

void MediaEnd::onReadyRead()
{
    if (!mPeer)
        return;
    if (!mPeer->failure().empty() && !mFaults.contains(QString::fromStdString(mPeer->failure())))
        mFaults << QString::fromStdString(mPeer->failure());
    const auto &frames = mPeer->frames();
    bool any = false;
    for (; mFramesSeen < frames.size(); ++mFramesSeen) {
        const DataPlanePeer::Frame &frame = frames[mFramesSeen];
        if (frame.type != 50)
            continue;
        const std::string &p = frame.payload;
        // The header takes 20 bytes: four 16-bit and three 32-bit fields.
        if (p.size() < 20) {
            mFaults << QStringLiteral("video message of %1 bytes").arg(p.size());
            continue;
        }
        Video video{be16(p, 0), be16(p, 2),  be16(p, 4),  be16(p, 6),
                    be32(p, 8), be32(p, 12), be32(p, 16), p.substr(20)};
        // A mismatch is only noted; the video is still stored, dumped and acknowledged.
        if (video.kind != 1 || video.frameType < 1 || video.frameType > 3 ||
            video.payloadLength != p.size() - 20)
            mFaults << QStringLiteral("frame %1: kind %2, type %3, length %4 of %5")
                           .arg(video.frameNumber)
                           .arg(video.kind)
                           .arg(video.frameType)
                           .arg(video.payloadLength)
                           .arg(p.size() - 20);
        if (mDump.isOpen())
            mDump.write(video.payload.data(), qint64(video.payload.size()));
        mConnections.last().videos.push_back(std::move(video));
        ++mUnacknowledged;
        mMostUnacknowledged = qMax(mMostUnacknowledged, mUnacknowledged);
        if (mAcknowledge && mAckRate <= 0)
            acknowledgeOne();
        any = true;
    }
    if (mDump.isOpen())
        mDump.flush();
    if (any)
        emit videoReceived();
}

bool MediaEnd::acknowledgeOne()
{
    if (!mPeer || mUnacknowledged == 0)
        return false;
    const auto &videos = mConnections.last().videos;
    // The outstanding videos are the last ones in the list: with 5 received and 2 outstanding, the
    // oldest is at index 3.
    const Video &oldest = videos[videos.size() - size_t(mUnacknowledged)];
    --mUnacknowledged;
    return mPeer->send(51, ackPayload(oldest.frameNumber));
}

bool MediaEnd::sendAck(uint32_t frameNumber)
{
    // Leaves the outstanding count alone, so the same frame can still be acknowledged later.
    return mPeer && mPeer->send(51, ackPayload(frameNumber));
}

void MediaEnd::drop()
{
    mAlive.stop();
    mPeer.reset();
    if (mChannel)
        mChannel->socket()->abort();
    mChannel.reset();
}

int MediaEnd::videoCount() const
{
    // Counts over all connections so far, not just the current one.
    int count = 0;
    for (const Connection &connection : mConnections)
        count += int(connection.videos.size());
    return count;
}
