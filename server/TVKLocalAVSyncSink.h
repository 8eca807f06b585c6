#pragma once

#include "TVKAVSyncSink.h"
#include "TVKLocalCommunication.h"

// The A/V sync element's link to the external test helper: a client of the local socket "avsynctest",
// owned by the thread that builds the element. Messages from the processing thread reach it as queued
// calls.
class TVKLocalAVSyncSink : public TVKAVSyncSink
{
public:
    bool mpConnect() override;
    void mpSendMessage(const QString &message) override;

private:
    TVKLocalCommunication mvLink{QStringLiteral("avsynctest")};
};
