#include "TVKLocalAVSyncSink.h"

bool TVKLocalAVSyncSink::mpConnect()
{
    return mvLink.mpStartCommunication(1);
}

void TVKLocalAVSyncSink::mpSendMessage(const QString &message)
{
    TVKLocalCommunication *link = &mvLink;
    QMetaObject::invokeMethod(
        link, [link, message] { link->mpSendMessage(message); }, Qt::QueuedConnection);
}
