#pragma once

#include "TVKTimestampProvider.h"

// A clock that only moves when the test says so.
class FakeClock : public TVKTimestampProvider
{
public:
    quint32 mpGetTimestamp() override { return mvNow; }
    quint32 mvNow = 1000;
};
