/*
 * Forwards each call to the wrapped client, changing nothing but the descriptor of a TCP
 * connection. UDP connections have no descriptor, so the prefix does not reach them.
 */
#include "TVKPrefixedConnectionClient.h"

TVKPrefixedConnectionClient::TVKPrefixedConnectionClient(TVKConnectionClient *wrapped) : mvWrapped(wrapped)
{
}

void TVKPrefixedConnectionClient::mpSetName(const QString &name)
{
    mvWrapped->mpSetName(name);
}

TVKAbstractConnection *TVKPrefixedConnectionClient::mpAddConnection(const QString &descriptor,
                                                                    const QString &address)
{
    // Prefix "a" and descriptor "b" give "a/b"; without a prefix no slash is added. Both texts are
    // filled in by one arg call, so a "%2" inside the prefix is not taken for a placeholder.
    const QString passed =
        mvPrefix.isEmpty() ? descriptor : QStringLiteral("%1/%2").arg(mvPrefix, descriptor);
    return mvWrapped->mpAddConnection(passed, address);
}

TVKAbstractUDPConnection *TVKPrefixedConnectionClient::mpAddUDPConnection(const QString &host,
                                                                          quint16 remotePort,
                                                                          quint16 localPort, int option)
{
    return mvWrapped->mpAddUDPConnection(host, remotePort, localPort, option);
}
