#pragma once

// What the benchmarks over the emulated Button share: waiting on the event loop, and a tunnelled
// connection opened and waited for.

#include "TVKAbstractConnection.h"
#include "TVKConnectionClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdint>
#include <functional>
#include <memory>

namespace bench {

// Runs the event loop until the condition holds or the time is up; answers the condition.
inline bool waitFor(const std::function<bool()> &condition, int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// A core connection through the client to the port, once it is up; null when it does not come up
// within 5 s.
inline std::unique_ptr<TVKAbstractConnection> openTunnel(TVKConnectionClient &client, std::uint16_t port)
{
    std::unique_ptr<TVKAbstractConnection> connection(
        client.mpAddConnection(QStringLiteral("coreconnection"), QStringLiteral("0.0.0.0:%1").arg(port)));
    if (!connection)
        return nullptr;
    bool connected = false;
    QObject::connect(connection.get(), &TVKAbstractConnection::sgConnected,
                     [&connected] { connected = true; });
    connection->mpConnect();
    if (!waitFor([&] { return connected; }, 5000))
        return nullptr;
    return connection;
}

} // namespace bench
