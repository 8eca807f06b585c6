#pragma once

#include "TVKConnectionClient.h"

// Wraps another client (not owned) and puts "<prefix>/" in front of every descriptor it passes on, so
// the Base Unit can attribute new connections to this client.
class TVKPrefixedConnectionClient : public TVKConnectionClient
{
    Q_OBJECT
public:
    explicit TVKPrefixedConnectionClient(TVKConnectionClient *wrapped);

    // Affects connections created afterwards only.
    void mpSetPrefix(const QString &prefix) { mvPrefix = prefix; }

    void mpSetName(const QString &name) override;
    TVKAbstractConnection *mpAddConnection(const QString &descriptor, const QString &address) override;
    TVKAbstractUDPConnection *mpAddUDPConnection(const QString &host, quint16 remotePort, quint16 localPort,
                                                 int option) override;

private:
    TVKConnectionClient *mvWrapped;
    QString mvPrefix;
};
