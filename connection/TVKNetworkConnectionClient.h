#pragma once

#include "TVKConnectionClient.h"

// Makes TCP and UDP connections over the network (network and hybrid mode).
class TVKNetworkConnectionClient : public TVKConnectionClient
{
    Q_OBJECT
public:
    explicit TVKNetworkConnectionClient(QObject *parent = nullptr) : TVKConnectionClient(parent) {}

    // The address is split at every colon: host, then an optional decimal port (9876 when absent, 0
    // when not a number). IPv6 texts are split too, so pass IPv4 addresses or names.
    TVKAbstractConnection *mpAddConnection(const QString &descriptor, const QString &address) override;
    // The option is not read.
    TVKAbstractUDPConnection *mpAddUDPConnection(const QString &host, quint16 remotePort, quint16 localPort,
                                                 int option) override;
};
