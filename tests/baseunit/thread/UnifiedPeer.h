#pragma once

// The test Base Unit of the unified protocol on loopback TLS (test PKI), behind a header that names
// none of the protocol library's own: its headers share names with the Base Unit connection's.

#include "ButtonDeviceCrypto.h"

#include <QtGlobal>
#include <memory>

class UnifiedPeer
{
public:
    UnifiedPeer();
    ~UnifiedPeer();

    quint16 port() const;
    // Connect requests that arrived over TLS, on any of the peer's connections.
    int connectRequests() const;
    // The emulated Button's device answers from the test PKI's "device" identity.
    buttonemu::ButtonDeviceCrypto *deviceCrypto();

private:
    struct Parts;
    std::unique_ptr<Parts> mvParts;
};
