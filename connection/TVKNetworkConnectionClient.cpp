/*
 * Builds connections from address data and keeps no pointer to them. They come back unopened: the
 * caller still has to call mpConnect or mpOpen.
 */
#include "TVKNetworkConnectionClient.h"

#include "TVKNetworkConnection.h"
#include "TVKUDPNetworkConnection.h"

#include <QStringList>

namespace {
constexpr quint16 cDefaultPort = 9876;
}

TVKAbstractConnection *TVKNetworkConnectionClient::mpAddConnection(const QString &descriptor,
                                                                   const QString &address)
{
    // Empty pieces are dropped, so "host:" has one piece and gets the default port, while "" or
    // ":" has none and yields null. Pieces after the second are ignored.
    const QStringList pieces = address.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return nullptr;
    quint16 port = cDefaultPort;
    if (pieces.size() > 1) {
        bool ok = false;
        // Values beyond 16 bits fail too: "host:70000" ends up with port 0.
        port = pieces.at(1).toUShort(&ok, 10);
        if (!ok)
            port = 0;
    }
    return new TVKNetworkConnection(pieces.at(0), port, descriptor);
}

TVKAbstractUDPConnection *TVKNetworkConnectionClient::mpAddUDPConnection(const QString &host,
                                                                         quint16 remotePort,
                                                                         quint16 localPort, int)
{
    return new TVKUDPNetworkConnection(host, remotePort, localPort);
}
