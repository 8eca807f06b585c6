/*
 * Frames, encrypts, sends, receives and dispatches typed messages over a byte channel, and ends
 * the connection when frames are malformed or the peer falls silent. Outgoing messages funnel
 * through writeMessage, while incoming bytes are pulled by readFrame in a loop and handed to
 * processIncomingPacket, which calls the listener. Both paths depend on one encryption flag, and
 * the peers' cipher and tag counters have to stay in step, because no frame carries its counter.
 * Listener callbacks may close or replace the channel in the middle of a pass, so an epoch number
 * tells running code to stop and a call depth postpones channel deletion. Keys and nonces have to
 * be in place before encryption is enabled.
 */
#include "DataPacketStream.h"

#include "ByteOrder.h"
#include "CryptoPPCryptoFactory.h"

#include <cryptopp/misc.h>

#include <cstring>

using unifiedprotocol::Platform;
using unifiedprotocol::readUInt32BE;
using unifiedprotocol::writeUInt16BE;
using unifiedprotocol::writeUInt32BE;

namespace unifiedprotocoldataplane {

namespace {
// Holds the largest encrypted frame exactly: a payload of 1048554 bytes plus 4 for length, 2 for
// type and 16 for tag makes 1048576.
constexpr size_t BufferSize = 0x100000;
constexpr uint32_t LengthFieldSize = 4;
constexpr uint32_t TypeSize = 2;
constexpr uint32_t TagSize = 16;
// Type and tag around an encrypted payload.
constexpr uint32_t EncryptedOverhead = TypeSize + TagSize;
// Checks run at this interval, but the silence they test for is AliveTimeoutMs. With nothing
// received, exact ticks see 2000, 4000 and 6000 ms of silence, and the third is the first above
// the 4000 ms limit.
constexpr int AliveCheckBeforeNonceMs = 2000;
constexpr int AliveCheckMs = 4000;
// Four times shorter than AliveTimeoutMs, so a few late alive messages do not end an otherwise
// idle connection.
constexpr int AliveSendMs = 1000;
constexpr int StatisticsMs = 10000;
} // namespace

// Guards nest. If readyReadEvent holds depth 1 and the listener calls closeChannel, the channel is
// only queued; it is deleted when that guard brings the depth back to 0. Put one around any code
// that calls the channel or runs on its behalf, and keep the stream alive until the guard is gone.
class DataPacketStream::ChannelCall
{
public:
    explicit ChannelCall(DataPacketStream *stream) : mStream(stream) { ++mStream->mChannelCallDepth; }
    ~ChannelCall()
    {
        if (--mStream->mChannelCallDepth == 0)
            mStream->releaseDroppedChannels();
    }
    ChannelCall(const ChannelCall &) = delete;
    ChannelCall &operator=(const ChannelCall &) = delete;

private:
    DataPacketStream *mStream;
};

// The read buffer has 4 bytes more than MaxFrameLength because the length field is kept in front
// of the body, where the tag computation needs it.
DataPacketStream::DataPacketStream(Platform *platform, const std::string &name, CryptoFactory *factory)
    : mPlatform(platform), mName(name), mReadBuffer(new unsigned char[LengthFieldSize + MaxFrameLength]),
      mSendBuffer(new unsigned char[BufferSize]), mWriteBuffer(new unsigned char[BufferSize]),
      mDecryptBuffer(new unsigned char[BufferSize])
{
    std::unique_ptr<CryptoFactory> ownFactory;
    if (!factory) {
        ownFactory.reset(new CryptoPPCryptoFactory);
        factory = ownFactory.get();
    }
    // Each direction has its own cipher and authenticator, since each object carries its own
    // message counter.
    mSendCipher.reset(factory->createEncryption());
    mReceiveCipher.reset(factory->createEncryption());
    mSendAuthenticator.reset(factory->createAuthentication());
    mReceiveAuthenticator.reset(factory->createAuthentication());
}

// Virtual calls made here stop at this class, so an overriding closeChannel in a derived class is
// not reached.
DataPacketStream::~DataPacketStream()
{
    closeChannel();
    if (mStatisticsTimer != -1)
        mPlatform->unregisterTimer(mStatisticsTimer);
    // closeChannel merely queues an owned channel while a channel call is running, so the queue is
    // emptied here before the stream goes away.
    mChannelCallDepth = 0;
    releaseDroppedChannels();
}

uint64_t DataPacketStream::now() const
{
    return uint64_t(mPlatform->getElapsedTimeMs());
}

// The listener is not owned and may be null; each place that raises an event tests for that.
void DataPacketStream::setEventListener(EventListener *listener)
{
    mEventListener = listener;
}

// Both directions get the same keys, so what keeps their keystreams apart is the choice of
// counters in setNonces.
void DataPacketStream::setKeys(std::string encryptionKey, std::string authenticationKey)
{
    mSendCipher->setKey(encryptionKey);
    mReceiveCipher->setKey(encryptionKey);
    mSendAuthenticator->setKey(authenticationKey);
    mReceiveAuthenticator->setKey(authenticationKey);
    // The parameters are copies, so this overwrites the stream's own copies of the key texts; the
    // caller's strings are untouched.
    std::fill(encryptionKey.begin(), encryptionKey.end(), '\0');
    std::fill(authenticationKey.begin(), authenticationKey.end(), '\0');
}

void DataPacketStream::setChannel(unifiedprotocol::Channel *channel)
{
    setChannel(channel, true);
}

// Passing null just closes the current channel.
void DataPacketStream::setChannel(unifiedprotocol::Channel *channel, bool ownsChannel)
{
    closeChannel();
    mChannel = channel;
    // Set after closeChannel, which still needs the old value to decide whether the previous
    // channel is to be deleted.
    mOwnsChannel = ownsChannel;
    if (!mChannel)
        return;
    mChannel->setListener(this);
    // The receive state is reset before open, because open may deliver events at once and a
    // half-read frame of the old channel must not leak into the new one.
    mEncryptionEnabled = false;
    mLengthRead = false;
    mPendingLength = 0;
    mLastReceivedMs = now();
    // closeChannel returns early when there was no channel, so a timer can still be registered
    // here; overwriting its id would leave it running with no way to stop it.
    if (mAliveCheckTimer != -1)
        stopAliveChecking();
    // Repeated until the nonce message switches to the regular checks, so that a peer that never
    // sends it is cut off as well.
    mAliveCheckTimer = mPlatform->registerTimer(this, AliveCheckBeforeNonceMs, nullptr, false);
    {
        // If open leads the listener to close or replace the channel, the guard keeps the object
        // alive until open has returned.
        ChannelCall call(this);
        mChannel->open();
    }
    // Picks up bytes that were already waiting and may not be announced by a further event.
    readyReadEvent();
}

void DataPacketStream::closeChannel()
{
    if (!mChannel)
        return;
    // Detached first, so that a channel waiting for deletion cannot deliver further events to the
    // stream.
    mChannel->setListener(nullptr);
    if (mOwnsChannel)
        mDroppedChannels.push_back(mChannel);
    mChannel = nullptr;
    // Tells a readFrame or shutDownConnection further up the stack that its channel is gone.
    ++mEpoch;
    if (mChannelCallDepth == 0)
        releaseDroppedChannels();
    stopAliveChecking();
}

void DataPacketStream::releaseDroppedChannels()
{
    std::vector<unifiedprotocol::Channel *> dropped;
    // Swapped out first, so that a channel queued while another is being deleted does not disturb
    // the loop.
    dropped.swap(mDroppedChannels);
    for (unifiedprotocol::Channel *channel : dropped)
        delete channel;
}

bool DataPacketStream::sendVideoMessage(const VideoMessageHeader &header, const unsigned char *payload,
                                        uint32_t length)
{
    unsigned char record[VideoMessageHeader::WireSize];
    header.write(record, sizeof record);
    return sendWithRecord(record, sizeof record, payload, length, VideoMessage, "sendVideoMessage");
}

bool DataPacketStream::sendVideoAck(const VideoAckMessage &ack)
{
    unsigned char record[VideoAckMessage::WireSize];
    ack.write(record, sizeof record);
    return sendWithRecord(record, sizeof record, nullptr, 0, VideoAckMessageType, "sendVideoAck");
}

bool DataPacketStream::sendDataMessage(const DataMessageHeader &header, const unsigned char *payload,
                                       uint32_t length)
{
    unsigned char record[DataMessageHeader::WireSize];
    header.write(record, sizeof record);
    return sendWithRecord(record, sizeof record, payload, length, DataMessage, "sendDataMessage");
}

// The bytes go out unchanged as a DataMessage. A receiver using handleDataMessage reads a
// DataMessageHeader from their start, so the payload must already begin with one.
bool DataPacketStream::sendData(const unsigned char *payload, uint32_t length)
{
    return sendWithRecord(nullptr, 0, payload, length, DataMessage, "sendData");
}

// The payload must fit the send and write buffers; a larger one is refused before any copy.
bool DataPacketStream::sendWithRecord(const unsigned char *record, size_t recordSize,
                                      const unsigned char *payload, uint32_t length, uint16_t type,
                                      const char *operation)
{
    // Added in 64 bits so that the sum cannot wrap: a length of 4294967295 with a 20-byte record
    // would come out as 19 in 32 bits and pass the limit.
    const uint64_t total = uint64_t(recordSize) + length;
    if (total > MaxPayloadLength) {
        mPlatform->log(Platform::Error,
                       "[DataPacketStream::%s] Message of %llu bytes exceeds the limit of %u bytes.",
                       operation, static_cast<unsigned long long>(total), MaxPayloadLength);
        return false;
    }
    // Without a record there is nothing to join, so the payload is passed on without a copy.
    if (recordSize == 0)
        return writeMessage(payload, length, type);
    std::memcpy(mSendBuffer.get(), record, recordSize);
    // An acknowledgement has a null payload, which memcpy must not be given even for zero bytes.
    if (length != 0)
        std::memcpy(mSendBuffer.get() + recordSize, payload, length);
    return writeMessage(mSendBuffer.get(), uint32_t(total), type);
}

// The length field does not count itself. A payload of 100 bytes gives a field of 118 and 122
// bytes on the channel when encrypted, or 102 and 106 when plain.
bool DataPacketStream::writeMessage(const unsigned char *payload, uint32_t length, uint16_t type)
{
    if (!mChannel) {
        mPlatform->log(Platform::Error, "[DataPacketStream::writeMessage] No connection available.");
        return false;
    }
    if (mEncryptionEnabled) {
        unsigned char *frame = mWriteBuffer.get();
        writeUInt32BE(frame, length + EncryptedOverhead);
        writeUInt16BE(frame + LengthFieldSize, type);
        unsigned char *ciphertext = frame + LengthFieldSize + TypeSize;
        // Encryption comes first because the tag covers the length field, the type and the
        // ciphertext. readFrame computes its tag over the same range, so the two must change
        // together. On failure nothing has reached the channel.
        if (!mSendCipher->process(payload, length, ciphertext) ||
            !mSendAuthenticator->computeTag(frame, LengthFieldSize + TypeSize + length,
                                            ciphertext + length)) {
            mPlatform->log(Platform::Error,
                           "[DataPacketStream::writeMessage] Could not encrypt message type %u.",
                           unsigned(type));
            return false;
        }
        ++mStatistics.encryptedMessagesSent;
        mStatistics.bytesSent += length + LengthFieldSize + EncryptedOverhead;
        // Called before the write, so the hook learns of the advanced counters even if the channel
        // then refuses the frame.
        onMessageCounted();
        return writeToChannel(frame, length + LengthFieldSize + EncryptedOverhead);
    }
    unsigned char header[LengthFieldSize + TypeSize];
    writeUInt32BE(header, length + TypeSize);
    writeUInt16BE(header + LengthFieldSize, type);
    mStatistics.bytesSent += length + LengthFieldSize + TypeSize;
    bool written = writeToChannel(header, sizeof header);
    // The body follows only if the whole header was taken; otherwise the peer would read body
    // bytes as a frame header.
    if (written && length != 0)
        written = writeToChannel(payload, length);
    return written;
}

// A partial write counts as failure and the remainder is not retried. The channel is tested again
// because the listener may have dropped it between the two writes of a plain message.
bool DataPacketStream::writeToChannel(const unsigned char *data, uint32_t length)
{
    ChannelCall call(this);
    return mChannel && mChannel->writeData(reinterpret_cast<const char *>(data), int(length)) == int(length);
}

// Discards its arguments; a derived class can override it to get the output.
void DataPacketStream::trace(const char *format, ...)
{
    (void)format;
}

// One event may stand for several frames, so reading goes on until readFrame finds no complete one
// or the connection changes. The guard spans the loop because listeners run inside it.
void DataPacketStream::readyReadEvent()
{
    ChannelCall call(this);
    while (readFrame()) {
    }
}

bool DataPacketStream::readFrame()
{
    if (!mChannel) {
        mPlatform->log(Platform::Error, "[DataPacketStream::onReadyRead] No connection available.");
        return false;
    }
    int64_t avail = mChannel->bytesAvailable();
    if (avail <= 0)
        return false;
    // Waiting bytes count as a sign of life even if the frame is still incomplete, so a large
    // message arriving slowly does not trip the watchdog.
    mLastReceivedMs = now();
    unsigned char *frame = mReadBuffer.get();

    if (!mLengthRead) {
        // Waits for one byte beyond the length field. An acceptable frame has at least a two-byte
        // type there, so none is held back by this.
        if (avail < int64_t(LengthFieldSize + 1))
            return false;
        if (!readExactly(frame, LengthFieldSize))
            return false;
        avail -= LengthFieldSize;
        mPendingLength = readUInt32BE(frame);
        // Tested before any of the body is read, since this limit is what keeps the body inside
        // mReadBuffer.
        if (mPendingLength > MaxFrameLength) {
            mPlatform->log(Platform::Error,
                           "[DataPacketStream::onReadyRead] Message too big %llu for buffer.",
                           static_cast<unsigned long long>(mPendingLength));
            shutDownConnection();
            return false;
        }
        mLengthRead = true;
    }
    // The length stays in mPendingLength and at the front of mReadBuffer. With a field of 118 and
    // 60 body bytes present, this pass ends, and a later one skips the length and resumes here.
    if (avail < int64_t(mPendingLength))
        return false;
    if (!readExactly(frame + LengthFieldSize, mPendingLength))
        return false;
    // Cleared before dispatch, so that a pass started from within a listener begins at the next
    // length field. Length and epoch are copied because such a pass can change the members.
    mLengthRead = false;
    const uint32_t length = mPendingLength;
    const uint64_t epoch = mEpoch;

    if (mEncryptionEnabled) {
        ++mStatistics.encryptedMessagesReceived;
        // Keeps the subtraction below from wrapping: a length of 10 minus 18 would become
        // 4294967288. A length of exactly 18 is valid and means an empty payload.
        if (length < EncryptedOverhead) {
            mPlatform->log(Platform::Error,
                           "[DataPacketStream::onReadyRead] Too few bytes for encrypted message. "
                           "Shutting down connection.");
            shutDownConnection();
            return false;
        }
        const uint16_t type = readUInt16BE(frame + LengthFieldSize);
        const uint32_t payloadLength = length - EncryptedOverhead;
        const unsigned char *ciphertext = frame + LengthFieldSize + TypeSize;
        unsigned char tag[TagSize];
        // The tag is checked before anything is decrypted or dispatched. For a length of 118 it is
        // computed over 4 + 2 + 100 bytes and compared with the 16 bytes at offset 106.
        // VerifyBufsEqual takes the same time wherever the first difference lies.
        if (!mReceiveAuthenticator->computeTag(frame, LengthFieldSize + TypeSize + payloadLength, tag) ||
            !CryptoPP::VerifyBufsEqual(tag, ciphertext + payloadLength, TagSize)) {
            mPlatform->log(Platform::Error,
                           "[DataPacketStream::onReadyRead] VMAC failure. MT=%u. Shutting down connection.",
                           unsigned(type));
            shutDownConnection();
            return false;
        }
        if (!mReceiveCipher->process(ciphertext, payloadLength, mDecryptBuffer.get())) {
            mPlatform->log(Platform::Error,
                           "[DataPacketStream::onReadyRead] Could not decrypt message type %u. Shutting down "
                           "connection.",
                           unsigned(type));
            shutDownConnection();
            return false;
        }
        onMessageCounted();
        processIncomingPacket(mDecryptBuffer.get(), payloadLength, type);
    } else {
        if (length < TypeSize) {
            mPlatform->log(Platform::Error,
                           "[DataPacketStream::onReadyRead] Message of %u bytes has no type. "
                           "Shutting down connection.",
                           length);
            shutDownConnection();
            return false;
        }
        // A plain frame has no tag, so its type and payload are dispatched as received.
        processIncomingPacket(frame + LengthFieldSize + TypeSize, length - TypeSize,
                              readUInt16BE(frame + LengthFieldSize));
    }
    // The listener may have dropped or replaced the channel, or the stream shut down.
    return epoch == mEpoch;
}

// A channel that hands out fewer bytes than it reported would leave the frame half read.
bool DataPacketStream::readExactly(unsigned char *buffer, uint32_t length)
{
    // A zero length succeeds without asking the channel. After a short read the frame boundary is
    // lost, so the connection is ended instead of being resynchronised.
    if (length == 0 || mChannel->readData(reinterpret_cast<char *>(buffer), int(length)) == int(length))
        return true;
    mPlatform->log(Platform::Error,
                   "[DataPacketStream::onReadyRead] Channel read failed. Shutting down connection.");
    shutDownConnection();
    return false;
}

// Derived classes can override this to handle further types. No case here switches encryption on;
// that is done through the protected enableEncryption.
void DataPacketStream::processIncomingPacket(const unsigned char *payload, uint32_t length, uint16_t type)
{
    switch (type) {
    case AliveMessage:
        // Nothing to do, as readFrame has already noted the time of arrival.
        break;
    case VideoMessage:
        // Counted before parsing, so messages dropped for being too short are included.
        ++mStatistics.videoMessagesReceived;
        handleVideoMessage(payload, length);
        break;
    case VideoAckMessageType:
        handleVideoAck(payload, length);
        break;
    case DataMessage:
        ++mStatistics.dataMessagesReceived;
        handleDataMessage(payload, length);
        break;
    // An unknown type is skipped and the connection stays up, because the frame's length was valid
    // and the next frame can still be found.
    default:
        mPlatform->log(Platform::Warn, "[DataPacketStream::processIncomingPacket] Unhandled message type %d.",
                       int(type));
        break;
    }
    mStatistics.bytesReceived += length + LengthFieldSize + EncryptedOverhead;
}

// A failed read means the message is shorter than its header, so past that check the remaining
// length cannot wrap; it is 0 when only a header came. The header member is reused, so the next
// message overwrites what the listener was shown.
void DataPacketStream::handleVideoMessage(const unsigned char *payload, uint32_t length)
{
    if (!mVideoHeader.read(payload, length)) {
        mPlatform->log(Platform::Warn,
                       "[DataPacketStream::handleVideoMessage] Message of %u bytes is shorter "
                       "than its header. Dropped.",
                       length);
        return;
    }
    if (mEventListener)
        mEventListener->videoMessageEvent(&mVideoHeader, payload + VideoMessageHeader::WireSize,
                                          length - uint32_t(VideoMessageHeader::WireSize));
}

// A short record is dropped without ending the connection, since the framing is still intact.
void DataPacketStream::handleVideoAck(const unsigned char *payload, uint32_t length)
{
    if (!mVideoAck.read(payload, length)) {
        mPlatform->log(Platform::Warn,
                       "[DataPacketStream::handleVideoAck] Message of %u bytes is shorter than "
                       "its record. Dropped.",
                       length);
        return;
    }
    if (mEventListener)
        mEventListener->videoAckEvent(&mVideoAck);
}

// Like handleVideoMessage, passes on the header and whatever follows it, and drops only the
// message if it is too short.
void DataPacketStream::handleDataMessage(const unsigned char *payload, uint32_t length)
{
    if (!mDataHeader.read(payload, length)) {
        mPlatform->log(Platform::Warn,
                       "[DataPacketStream::handleDataMessage] Message of %u bytes is shorter than "
                       "its header. Dropped.",
                       length);
        return;
    }
    if (mEventListener)
        mEventListener->dataMessageEvent(&mDataHeader, payload + DataMessageHeader::WireSize,
                                         length - uint32_t(DataMessageHeader::WireSize));
}

// Both directions share a key, so the two cipher counters must come from ranges that do not
// overlap: Salsa20 produces the same keystream again when a nonce is reused under one key. The
// peer needs the same values with send and receive exchanged.
void DataPacketStream::setNonces(uint64_t sendCipherNonce, uint64_t receiveCipherNonce,
                                 uint64_t sendAuthNonce, uint64_t receiveAuthNonce)
{
    mSendCipher->setNonce(sendCipherNonce);
    mReceiveCipher->setNonce(receiveCipherNonce);
    mSendAuthenticator->setNonce(sendAuthNonce);
    mReceiveAuthenticator->setNonce(receiveAuthNonce);
}

// The order matches the parameters of setNonces, and the braces rely on it.
NonceRangeRecord::Counters DataPacketStream::currentCounters() const
{
    return {mSendCipher->getNonce(), mReceiveCipher->getNonce(), mSendAuthenticator->getNonce(),
            mReceiveAuthenticator->getNonce()};
}

// getKey serves as the test and the first object without a key ends the chain. The key text it
// fetched is overwritten before returning.
bool DataPacketStream::hasAllKeys()
{
    std::string key;
    const bool all = mSendCipher->getKey(key) && mReceiveCipher->getKey(key) &&
                     mSendAuthenticator->getKey(key) && mReceiveAuthenticator->getKey(key);
    std::fill(key.begin(), key.end(), '\0');
    return all;
}

// Switches both directions at once. When called while a plain frame is being dispatched, that
// frame is finished as plain and the next one is read as encrypted. The flag is set before the
// listener hears of it, so messages sent from its connectedEvent are already encrypted.
void DataPacketStream::enableEncryption()
{
    trace("%s\n", "DataPacketStream::enableEncryption");
    mEncryptionEnabled = true;
    onEncryptionActive();
}

void DataPacketStream::onEncryptionActive()
{
    mPlatform->log(Platform::Debug, "[DataPacketStream::onEncryptionActive]");
    startAliveChecking();
    startStatistics();
    // Notified last: if the listener closes the channel from here, the timers already exist and
    // closeChannel can stop the alive checks.
    if (mEventListener)
        mEventListener->connectedEvent();
}

// Replaces the shorter check timer from setChannel and begins sending alive messages. Resetting
// the receive time gives the peer the full timeout from this moment.
void DataPacketStream::startAliveChecking()
{
    mPlatform->log(Platform::Debug, "[DataPacketStream::startAliveChecking]");
    if (mAliveCheckTimer != -1 || mAliveSendTimer != -1)
        stopAliveChecking();
    mLastReceivedMs = now();
    mAliveCheckTimer = mPlatform->registerTimer(this, AliveCheckMs, nullptr, false);
    mAliveSendTimer = mPlatform->registerTimer(this, AliveSendMs, nullptr, false);
}

// Safe to repeat, because the ids return to -1. The statistics timer is left alone.
void DataPacketStream::stopAliveChecking()
{
    mPlatform->log(Platform::Debug, "[DataPacketStream::stopAliveChecking]");
    if (mAliveCheckTimer != -1) {
        mPlatform->unregisterTimer(mAliveCheckTimer);
        mAliveCheckTimer = -1;
    }
    if (mAliveSendTimer != -1) {
        mPlatform->unregisterTimer(mAliveSendTimer);
        mAliveSendTimer = -1;
    }
}

// Silence is noticed at a tick, not when the limit passes. With ticks every 4000 ms and the last
// bytes 100 ms after one, the next tick sees 3900 ms and the following one 7900 ms, which ends the
// connection.
void DataPacketStream::checkIfConnectionIsAlive()
{
    if (!mChannel) {
        mPlatform->log(Platform::Warn, "[DataPacketStream::checkIfConnectionIsAlive] No channel available.");
        return;
    }
    const uint64_t silent = now() - mLastReceivedMs;
    if (silent > uint64_t(AliveTimeoutMs)) {
        mPlatform->log(Platform::Warn,
                       "[DataPacketStream::checkIfConnectionIsAlive] Connection broken due to lack of alive "
                       "messages. Last message was received %llu msecs ago.",
                       static_cast<unsigned long long>(silent));
        shutDownConnection();
    }
}

void DataPacketStream::startStatistics()
{
    // closeChannel leaves this timer running, so it may still be registered when a later
    // connection enables encryption.
    if (mStatisticsTimer != -1)
        mPlatform->unregisterTimer(mStatisticsTimer);
    mLastStatisticsMs = now();
    mStatisticsTimer = mPlatform->registerTimer(this, StatisticsMs, nullptr, false);
}

// Reports the figures since the last report with the measured time, as ticks may be late. The
// listener gets a pointer to the live counters, which are cleared right afterwards, so it must
// copy what it wants to keep.
void DataPacketStream::reportStatistics()
{
    const uint64_t current = now();
    if (mEventListener)
        mEventListener->statisticsEvent(int64_t(current - mLastStatisticsMs), &mStatistics);
    mStatistics = DataPacketStatistics();
    mLastStatisticsMs = current;
}

void DataPacketStream::timerEvent(int timerId, void *context)
{
    (void)context;
    if (timerId == mAliveCheckTimer) {
        checkIfConnectionIsAlive();
    } else if (timerId == mAliveSendTimer) {
        writeMessage(nullptr, 0, AliveMessage);
    } else if (timerId == mStatisticsTimer) {
        reportStatistics();
    } else {
        mPlatform->log(Platform::Warn, "[DataPacketStream::timerEvent] Unknown timer event.");
    }
}

// Disconnects but keeps mChannel set; the owner lets go of it through closeChannel or setChannel.
void DataPacketStream::shutDownConnection()
{
    mPlatform->log(Platform::Debug, "[DataPacketStream::shutDownConnection]");
    // Raised before disconnect, so that a readFrame further up the stack ends its pass. If the
    // epoch becomes 8 here and the owner calls setChannel during disconnect, it becomes 9 and the
    // method returns early, leaving the new channel's timers running and reporting no false end.
    ++mEpoch;
    const uint64_t epoch = mEpoch;
    if (mChannel) {
        ChannelCall call(this);
        mChannel->disconnect();
    }
    // The owner may have moved on to another channel while hearing of this one's end.
    if (epoch != mEpoch)
        return;
    stopAliveChecking();
    disconnectedEvent("shutdown");
}

// Not passed on to the listener, whose connectedEvent comes from onEncryptionActive.
void DataPacketStream::connectedEvent()
{
    mPlatform->log(Platform::Info, "[DataPacketStream::connectedEvent]");
    readyReadEvent();
}

void DataPacketStream::disconnectedEvent(const std::string &reason)
{
    // The owner may close the channel from the callback while the channel's own code is still on
    // the stack, so deletion has to wait for this guard.
    ChannelCall call(this);
    mPlatform->log(Platform::Debug, "[DataPacketStream::disconnectedEvent] %s", reason.c_str());
    if (mEventListener)
        mEventListener->disconnectedEvent(reason);
}

} // namespace unifiedprotocoldataplane
