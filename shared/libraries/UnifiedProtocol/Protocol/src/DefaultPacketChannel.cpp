/*
 * Turns packets into one contiguous write on the byte channel and rebuilds received ones with a
 * two-state reader: waiting for a header, or filling a body. The channel's read event, the connect
 * event and the read timer all enter the same read routine, which keeps its progress in members so
 * a packet may arrive over many calls. A finished packet goes to the packet listener; an
 * unreadable body ends reading for good and disconnects the channel.
 */
#include "DefaultPacketChannel.h"

#include "ByteOrder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace unifiedprotocol {

namespace {
constexpr int TextLengthOffset = 2;
constexpr int BinaryLengthOffset = 6;
} // namespace

DefaultPacketChannel::DefaultPacketChannel(Platform *platform, Channel *channel)
    : PacketChannel(platform), mChannel(channel)
{
    mChannel->setListener(this);
}

DefaultPacketChannel::~DefaultPacketChannel()
{
    // A pending read timer would otherwise call back into a deleted object.
    if (mReadTimer > 0)
        mPlatform->unregisterTimer(mReadTimer);
    // Detached first, so that nothing the channel raises while being deleted comes back to this
    // object.
    mChannel->setListener(nullptr);
    delete mChannel;
}

void DefaultPacketChannel::open()
{
    mChannel->open();
}

void DefaultPacketChannel::disconnect()
{
    mChannel->disconnect();
}

bool DefaultPacketChannel::isClient()
{
    return mChannel->isClient();
}

int64_t DefaultPacketChannel::sendPacket(const Packet &packet)
{
    // Summed in 64 bits because two 32-bit lengths could wrap; the INT_MAX limit exists because
    // writeData takes an int.
    const uint64_t total = uint64_t(HeaderSize) + packet.textLength + packet.binaryLength;
    if (total > uint64_t(INT_MAX)) {
        mPlatform->log(Platform::Error,
                       "[DefaultPacketChannel::sendPacket] Packet of %llu bytes is too large",
                       static_cast<unsigned long long>(total));
        return -1;
    }
    // Zero filling also sets the reserved header bytes 10 to 15. With 5 text and 3 binary bytes
    // the total is 24: text starts at 16, binary at 21.
    std::vector<unsigned char> buffer(total, 0);
    writeUInt16BE(buffer.data(), HeaderVersion);
    writeUInt32BE(buffer.data() + TextLengthOffset, packet.textLength);
    writeUInt32BE(buffer.data() + BinaryLengthOffset, packet.binaryLength);
    if (packet.textLength != 0)
        std::memcpy(buffer.data() + HeaderSize, packet.text, packet.textLength);
    if (packet.binaryLength != 0)
        std::memcpy(buffer.data() + HeaderSize + packet.textLength, packet.binary, packet.binaryLength);
    return mChannel->writeData(reinterpret_cast<const char *>(buffer.data()), static_cast<int>(total));
}

void DefaultPacketChannel::readyReadEvent()
{
    if (mBroken)
        return;
    int64_t avail = mChannel->bytesAvailable();
    if (avail <= 0)
        return;

    if (!mReadingBody) {
        // A partial header stays in the channel until all 16 bytes are there, since readHeader
        // treats a short read as a broken stream.
        if (avail < HeaderSize)
            return;
        if (!readHeader(avail))
            return;
        if (mBodyLength == 0) {
            deliverKeepAlive();
        } else {
            // Checked before allocating, because the length comes from the peer; a body of exactly
            // MaxBodySize still passes.
            if (mBodyLength > MaxBodySize) {
                abandonStream("Packet body exceeds the size limit");
                return;
            }
            mBody.reset(new (std::nothrow) char[mBodyLength]);
            if (!mBody) {
                abandonStream("Could not allocate memory for incoming packet");
                return;
            }
            mReadingBody = true;
        }
    }

    if (mReadingBody) {
        // Never reads past this body into the next header. For an 8-byte body with 6 bytes
        // available it takes 6 and returns below; if 20 are available next time it takes 2,
        // delivers, and leaves avail at 18.
        const int64_t wanted = std::min<int64_t>(avail, int64_t(mBodyLength - mBodyRead));
        if (wanted > 0) {
            const int got = mChannel->readData(mBody.get() + mBodyRead, static_cast<int>(wanted));
            if (got <= 0)
                return;
            mBodyRead += uint64_t(got);
            avail -= got;
        }
        if (mBodyRead != mBodyLength)
            return;
        deliverBody();
    }

    // Packets that arrived together are taken one per event-loop pass.
    if (avail > 0 && mReadTimer <= 0 && !mBroken) {
        // The null context is what timerEvent tests before it resumes reading.
        mReadTimer = mPlatform->registerTimer(this, 1, nullptr, true);
        if (mReadTimer <= 0)
            mPlatform->log(Platform::Warn,
                           "[DefaultPacketChannel::readyReadEvent] Could not register read timer");
    }
}

bool DefaultPacketChannel::readHeader(int64_t &avail)
{
    unsigned char header[HeaderSize];
    if (mChannel->readData(reinterpret_cast<char *>(header), HeaderSize) != HeaderSize) {
        abandonStream("Incomplete packet header");
        return false;
    }
    avail -= HeaderSize;
    mTextLength = readUInt32BE(header + TextLengthOffset);
    mBinaryLength = readUInt32BE(header + BinaryLengthOffset);
    // Without the widening, lengths 0xFFFFFFFF and 1 would add up to 0 and pass for a keep-alive.
    mBodyLength = uint64_t(mTextLength) + mBinaryLength;
    mBodyRead = 0;
    mBody.reset();
    return true;
}

void DefaultPacketChannel::deliverKeepAlive()
{
    mPlatform->log(Platform::Debug, "KEEPALIVE MESSAGE RECEIVED");
    Packet packet;
    if (mListener)
        mListener->packetReceived(&packet);
}

void DefaultPacketChannel::deliverBody()
{
    // Reading state is reset before the listener runs, so a nested read event would start at the
    // next header.
    mReadingBody = false;
    std::unique_ptr<char[]> text;
    std::unique_ptr<char[]> binary;
    Packet packet;
    if (mTextLength != 0) {
        text.reset(new char[mTextLength]);
        std::memcpy(text.get(), mBody.get(), mTextLength);
        packet.text = text.get();
        packet.textLength = mTextLength;
    }
    if (mBinaryLength != 0) {
        binary.reset(new char[mBinaryLength]);
        std::memcpy(binary.get(), mBody.get() + mTextLength, mBinaryLength);
        packet.binary = binary.get();
        packet.binaryLength = mBinaryLength;
    }
    mBody.reset();
    mTextLength = 0;
    mBinaryLength = 0;
    // The packet points into this function's local buffers, which are freed on return; a listener
    // that needs the bytes longer must copy them.
    if (mListener)
        mListener->packetReceived(&packet);
}

// The header is consumed but its body cannot be read, so every later byte would be misread as a
// header: nothing more is taken from this channel and the connection is closed.
void DefaultPacketChannel::abandonStream(const char *why)
{
    mPlatform->log(
        Platform::Error,
        "[DefaultPacketChannel::readyReadEvent] %s (text %u bytes, binary %u bytes); closing the channel",
        why, mTextLength, mBinaryLength);
    // Set before disconnecting, so a read event raised from within that call is ignored.
    mBroken = true;
    mReadingBody = false;
    mBody.reset();
    mChannel->disconnect();
}

void DefaultPacketChannel::connectedEvent()
{
    if (mListener)
        mListener->connectedEvent();
    // Picks up bytes that were already waiting when the connection came up, after the listener has
    // heard of the connection.
    readyReadEvent();
}

void DefaultPacketChannel::disconnectedEvent(const std::string &reason)
{
    if (mListener)
        mListener->disconnectedEvent(reason);
}

void DefaultPacketChannel::timerEvent(int timerId, void *context)
{
    // Clearing the id lets readyReadEvent register the next timer if more bytes remain.
    if (timerId == mReadTimer)
        mReadTimer = 0;
    if (context == nullptr)
        readyReadEvent();
}

} // namespace unifiedprotocol
