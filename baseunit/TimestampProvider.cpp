/*
 * Passes each timestamp request on to the shared TimestampSync instance.
 */
#include "TimestampProvider.h"

#include "TimestampSync.h"

quint32 TimestampProvider::mpGetTimestamp()
{
    return TimestampSync::mpGetInstance()->mpGetTimestamp(true);
}
