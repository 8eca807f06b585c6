/*
 * Passes bytes and events between the inner channel and its user, copying the bytes into two
 * records on the way. It takes the inner channel's listener place, so events reach the user's
 * listener through here.
 */
#include "RecordingChannel.h"

RecordingChannel::RecordingChannel(unifiedprotocol::Channel *inner) : mInner(inner)
{
    mInner->setListener(this);
}

RecordingChannel::~RecordingChannel()
{
    mInner->setListener(nullptr);
}

int RecordingChannel::writeData(const char *data, int length)
{
    // Recorded before the mute check, so swallowed bytes still appear in the sent record.
    if (mRecordingSent && length > 0)
        mSent.append(data, size_t(length));
    if (mMuted)
        return length;
    return mInner->writeData(data, length);
}

int RecordingChannel::readData(char *buffer, int length)
{
    const int read = mInner->readData(buffer, length);
    if (read > 0)
        mLastRead = std::chrono::steady_clock::now();
    // Only the bytes actually read are kept, not the length asked for.
    if (mRecordingReceived && read > 0)
        mReceived.append(buffer, size_t(read));
    return read;
}

void RecordingChannel::readyReadEvent()
{
    if (mListener)
        mListener->readyReadEvent();
}

void RecordingChannel::connectedEvent()
{
    if (mListener)
        mListener->connectedEvent();
}

void RecordingChannel::disconnectedEvent(const std::string &reason)
{
    if (mListener)
        mListener->disconnectedEvent(reason);
}
