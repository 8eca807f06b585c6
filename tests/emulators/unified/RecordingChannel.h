#pragma once

#include "Channel.h"

#include <chrono>
#include <memory>
#include <string>

// Wraps a byte channel and records, while switched on, every byte read from it and every byte
// handed to it: the records the device-certificate authentication covers. It owns the wrapped
// channel. A muted channel swallows what is written, as a peer that stopped sending would.
class RecordingChannel : public unifiedprotocol::Channel, private unifiedprotocol::ChannelEventListener
{
public:
    explicit RecordingChannel(unifiedprotocol::Channel *inner);
    ~RecordingChannel() override;

    void open() override { mInner->open(); }
    void disconnect() override { mInner->disconnect(); }
    bool isClient() override { return mInner->isClient(); }
    int writeData(const char *data, int length) override;
    int bytesAvailable() override { return mInner->bytesAvailable(); }
    int readData(char *buffer, int length) override;

    unifiedprotocol::Channel *inner() const { return mInner.get(); }
    void stopRecordingReceivedData() { mRecordingReceived = false; }
    void stopRecordingSentData() { mRecordingSent = false; }
    const std::string &receivedData() const { return mReceived; }
    const std::string &sentData() const { return mSent; }
    void setMuted(bool muted) { mMuted = muted; }
    // When bytes were last read from the channel (steady clock).
    std::chrono::steady_clock::time_point lastReadAt() const { return mLastRead; }

private:
    void readyReadEvent() override;
    void connectedEvent() override;
    void disconnectedEvent(const std::string &reason) override;

    std::unique_ptr<unifiedprotocol::Channel> mInner;
    bool mRecordingReceived = true;
    bool mRecordingSent = true;
    bool mMuted = false;
    std::string mReceived;
    std::string mSent;
    std::chrono::steady_clock::time_point mLastRead;
};
