#pragma once

#include <QString>

#include <functional>
#include <memory>

// Where the A/V sync element sends its messages for the external test program ("color:black",
// "color:white", "playsound", "location:x:y:w:h"). The caller that builds the chain supplies it, for
// instance one that talks over the local socket "avsynctest".
class TVKAVSyncSink
{
public:
    virtual ~TVKAVSyncSink() = default;
    // Called once, on the thread that builds the element: true when the test program listens.
    virtual bool mpConnect() = 0;
    // Called on the element's processing thread, whether or not mpConnect succeeded.
    virtual void mpSendMessage(const QString &message) = 0;
};

// Makes the sink of each new A/V sync element; may return null (then the messages go nowhere).
using TVKAVSyncSinkFactory = std::function<std::unique_ptr<TVKAVSyncSink>()>;
