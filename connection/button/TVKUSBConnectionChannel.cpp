/*
 * Lets the client drive stream and datagram connections through the same set of calls, and finds
 * the Button's device nodes. Each adapter owns its two buffers but not the connection, and hands
 * network news to the connection's slots in the thread the connection lives in. The device search
 * stands alone and shares no state with the adapters.
 */
#include "TVKUSBConnectionChannel.h"

#include "ICLoggerModel.h"
#include "TVKUDPUSBConnection.h"
#include "TVKUSBConnection.h"

#include <QDir>
#include <QFile>
#include <QMetaObject>

namespace {

// The client calls the channel in its own thread; a connection that was moved to another thread
// (a sharing server's channel thread) takes the news in that thread, queued behind its own work.
void gfHandInConnectionThread(QObject *aConnection, const char *aSlot)
{
    // The slot is looked up by name at run time, so renaming it without changing the strings
    // passed in still compiles but loses the call. AutoConnection calls it directly in the
    // connection's own thread and otherwise queues it, which needs an event loop there.
    if (aConnection)
        QMetaObject::invokeMethod(aConnection, aSlot, Qt::AutoConnection);
}

} // namespace

TVKTCPUSBConnectionChannel::TVKTCPUSBConnectionChannel(CBlockCircularBuffer *input,
                                                       CBlockCircularBuffer *output,
                                                       TVKUSBConnection *connection)
    : mpConnection(connection), mpInput(input), mpOutput(output)
{
}

// The connection has to be done with both buffers by now, its movers included.
TVKTCPUSBConnectionChannel::~TVKTCPUSBConnectionChannel()
{
    delete mpInput;
    delete mpOutput;
}

QObject *TVKTCPUSBConnectionChannel::mpGetConnection()
{
    return mpConnection;
}

// Called directly in the caller's thread, which works because the connection's method takes its
// own locks.
void TVKTCPUSBConnectionChannel::mpLogBufferStatus()
{
    if (mpConnection)
        mpConnection->mpLogBufferStatus();
}

void TVKTCPUSBConnectionChannel::mpHandleNetworkOn()
{
    gfHandInConnectionThread(mpConnection, "mpHandleNetworkOn");
}

void TVKTCPUSBConnectionChannel::mpHandleNetworkOff()
{
    gfHandInConnectionThread(mpConnection, "mpHandleNetworkOff");
}

TVKUDPUSBConnectionChannel::TVKUDPUSBConnectionChannel(CBlockBufferList *input, CBlockBufferList *output,
                                                       TVKUDPUSBConnection *connection)
    : mpConnection(connection), mpInput(input), mpOutput(output)
{
}

TVKUDPUSBConnectionChannel::~TVKUDPUSBConnectionChannel()
{
    delete mpInput;
    delete mpOutput;
}

QObject *TVKUDPUSBConnectionChannel::mpGetConnection()
{
    return mpConnection;
}

void TVKUDPUSBConnectionChannel::mpLogBufferStatus()
{
    if (mpConnection)
        mpConnection->mpLogBufferStatus();
}

void TVKUDPUSBConnectionChannel::mpHandleNetworkOn()
{
    gfHandInConnectionThread(mpConnection, "mpHandleNetworkOn");
}

void TVKUDPUSBConnectionChannel::mpHandleNetworkOff()
{
    gfHandInConnectionThread(mpConnection, "mpHandleNetworkOff");
}

void gfFindButtonDevicePaths(QStringList &paths, const QString &sysfsRoot)
{
    paths.clear();
    const QDir root(sysfsRoot);
    QStringList nodes = root.entryList(QStringList() << QStringLiteral("hidraw*"), QDir::Dirs | QDir::System);
    // Sorted by number, as text order would put hidraw10 before hidraw2.
    std::sort(nodes.begin(), nodes.end(),
              [](const QString &a, const QString &b) { return a.mid(6).toInt() < b.mid(6).toInt(); });
    for (const QString &node : nodes) {
        QFile uevent(root.filePath(node + QStringLiteral("/device/uevent")));
        if (!uevent.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : uevent.readAll().split('\n')) {
            if (!line.startsWith("HID_ID="))
                continue;
            // HID_ID=<bus>:<vendor>:<product>, each in upper-case hex.
            const QList<QByteArray> ids = line.mid(7).split(':');
            // HID_ID=0003:00000600:00000070 gives three parts that match. Comparing numbers makes
            // zero padding and letter case irrelevant, and text that is not hex becomes 0 and
            // matches nothing.
            if (ids.size() == 3 && ids[1].toUInt(nullptr, 16) == 0x0600 &&
                (ids[2].toUInt(nullptr, 16) == 0x0070 || ids[2].toUInt(nullptr, 16) == 0x009F))
                paths << QStringLiteral("/dev/") + node;
        }
    }
    gfLog(gLogDebug, QStringLiteral("Finished searching for dongles, found: %1").arg(paths.size()));
}
