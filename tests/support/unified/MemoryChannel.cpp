/*
 * Joins two channel ends through a shared Link that holds the bytes in flight and the closed flag.
 * writeData() queues bytes towards the peer, deliver() moves them into the receiving end's
 * readable queue and signals the listener, and readData() takes them out. Nothing arrives until a
 * test calls deliver(), whereas closing is reported at once.
 */
#include "MemoryChannel.h"

#include <algorithm>
#include <cstring>

// Owned jointly by both ends, so it lasts until the second is deleted. An entry in ends turns null
// when that end goes, and closed is never reset.
struct MemoryChannel::Link
{
    MemoryChannel *ends[2] = {nullptr, nullptr};
    ByteQueue inFlight[2]; // towards end 0 and end 1
    bool closed = false;
};

size_t MemoryChannel::ByteQueue::take(char *out, size_t length)
{
    const size_t n = std::min(length, size());
    std::memcpy(out, mBytes.data() + mFront, n);
    mFront += n;
    dropTaken();
    return n;
}

size_t MemoryChannel::ByteQueue::takeInto(ByteQueue &out, size_t length)
{
    const size_t n = std::min(length, size());
    out.mBytes.append(mBytes, mFront, n);
    mFront += n;
    dropTaken();
    return n;
}

void MemoryChannel::ByteQueue::dropTaken()
{
    // With 10 bytes stored, 4 taken ones stay in place (8 < 10), while a fifth triggers the erase.
    // Waiting for half means an erase never shifts more bytes than were taken.
    if (mFront * 2 >= mBytes.size()) {
        mBytes.erase(0, mFront);
        mFront = 0;
    }
}

std::pair<MemoryChannel *, MemoryChannel *> MemoryChannel::createPair()
{
    auto link = std::make_shared<Link>();
    auto *client = new MemoryChannel(link, 0);
    auto *server = new MemoryChannel(link, 1);
    return {client, server};
}

MemoryChannel::MemoryChannel(std::shared_ptr<Link> link, int side)
    : mLink(std::move(link)), mSide(side), mIsClient(side == 0)
{
    mLink->ends[mSide] = this;
}

MemoryChannel::~MemoryChannel()
{
    mLink->ends[mSide] = nullptr;
}

void MemoryChannel::open()
{
    ++mOpenCalls;
    if (mLink->closed) {
        reportDisconnected("closed");
        return;
    }
    if (mListener)
        mListener->connectedEvent();
}

void MemoryChannel::disconnect()
{
    ++mDisconnectCalls;
    if (mLink->closed)
        return;
    // Set before any listener runs, so a nested disconnect() returns early and neither end hears
    // of the closing twice.
    mLink->closed = true;
    // This end's listener may delete this end; the link outlives it.
    const std::shared_ptr<Link> link = mLink;
    // Read now, because mSide is gone if the listener deletes this end.
    const int peerSide = 1 - mSide;
    reportDisconnected("disconnected");
    // Looked up after the first report, since that listener may have deleted the peer as well.
    if (MemoryChannel *peer = link->ends[peerSide])
        peer->reportDisconnected("closed by peer");
}

void MemoryChannel::closeFromPeer(const std::string &reason)
{
    if (mLink->closed)
        return;
    mLink->closed = true;
    reportDisconnected(reason);
}

void MemoryChannel::reportDisconnected(const std::string &reason)
{
    if (mListener)
        mListener->disconnectedEvent(reason);
}

int MemoryChannel::writeData(const char *data, int length)
{
    // Only closing makes a write fail; after a mere deletion of the peer, bytes are still accepted
    // and queued.
    if (mLink->closed || length < 0)
        return -1;
    mWritten.append(data, size_t(length));
    mLink->inFlight[1 - mSide].append(data, size_t(length));
    return length;
}

int MemoryChannel::readData(char *buffer, int length)
{
    return int(mReadable.take(buffer, size_t(std::max(length, 0))));
}

int MemoryChannel::deliver(int maxBytes)
{
    const int n = int(mLink->inFlight[mSide].takeInto(mReadable, size_t(std::max(maxBytes, 0))));
    if (n == 0)
        return 0;
    if (mListener)
        mListener->readyReadEvent();
    // A local value, so returning it works even if the listener deleted this end.
    return n;
}

void MemoryChannel::inject(const std::string &bytes)
{
    // Skips both the closed check and the peer's written() record.
    mLink->inFlight[mSide].append(bytes.data(), bytes.size());
}

int MemoryChannel::pending() const
{
    return int(mLink->inFlight[mSide].size());
}

bool MemoryChannel::isOpen() const
{
    return !mLink->closed;
}

void deliverAll(MemoryChannel *a, MemoryChannel *b)
{
    // Checked anew each round because a listener's answer puts more bytes in flight. Both ends
    // must stay alive throughout, and their exchange has to come to an end.
    while (a->pending() > 0 || b->pending() > 0) {
        a->deliver();
        b->deliver();
    }
}
