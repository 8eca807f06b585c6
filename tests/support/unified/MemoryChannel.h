#pragma once

#include "Channel.h"

#include <climits>
#include <memory>
#include <string>
#include <utility>

// One end of an in-memory byte channel pair. What one end writes waits in flight until the test
// delivers it to the other end, in chunks of the test's choosing; each delivery is one
// readyReadEvent. Events reach the listener synchronously, on the caller's stack. Either end may be
// deleted first (a packet channel owns its end); the other then reads what was delivered and writes
// into the void.
class MemoryChannel : public unifiedprotocol::Channel
{
public:
    // Two connected ends; the caller owns both. The first one is the client.
    static std::pair<MemoryChannel *, MemoryChannel *> createPair();
    ~MemoryChannel() override;

    // Reports connectedEvent, or disconnectedEvent("closed") when the pair is already closed.
    void open() override;
    // Closes the pair: this end hears "disconnected", the other end "closed by peer".
    void disconnect() override;
    bool isClient() override { return mIsClient; }
    int writeData(const char *data, int length) override;
    int bytesAvailable() override { return int(mReadable.size()); }
    int readData(char *buffer, int length) override;

    // Moves up to maxBytes of what the peer wrote into this end's readable bytes and, when any
    // moved, reports readyReadEvent. Returns the number moved.
    int deliver(int maxBytes = INT_MAX);
    // Puts bytes in flight towards this end, as if the peer had written them.
    void inject(const std::string &bytes);
    // Bytes in flight towards this end.
    int pending() const;
    // Everything this end ever wrote.
    const std::string &written() const { return mWritten; }
    // Forgets what was written so far (long runs would otherwise keep every byte).
    void clearWritten() { mWritten.clear(); }
    // The peer goes away: this end hears disconnectedEvent(reason) unless already closed.
    void closeFromPeer(const std::string &reason = "closed by peer");

    bool isOpen() const;
    int openCalls() const { return mOpenCalls; }
    int disconnectCalls() const { return mDisconnectCalls; }

private:
    // Bytes taken from the front in pieces. The taken part is dropped only once it is the larger
    // one, so that a long input delivered or read a few bytes at a time costs linear time.
    class ByteQueue
    {
    public:
        size_t size() const { return mBytes.size() - mFront; }
        void append(const char *data, size_t length) { mBytes.append(data, length); }
        // Moves up to `length` bytes from the front to `out`; returns how many.
        size_t take(char *out, size_t length);
        size_t takeInto(ByteQueue &out, size_t length);

    private:
        void dropTaken();
        std::string mBytes;
        size_t mFront = 0;
    };

    struct Link;
    MemoryChannel(std::shared_ptr<Link> link, int side);
    void reportDisconnected(const std::string &reason);

    std::shared_ptr<Link> mLink;
    int mSide;
    bool mIsClient;
    ByteQueue mReadable;
    std::string mWritten;
    int mOpenCalls = 0;
    int mDisconnectCalls = 0;
};

// Delivers in both directions until nothing is in flight (each side's listener may answer).
void deliverAll(MemoryChannel *a, MemoryChannel *b);
