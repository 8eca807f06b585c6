#pragma once

#include <string>

namespace buttonemu {

// The emulated Button's device identity for the unified protocol's device-certificate
// authentication: what it answers to requests 47 (certificate), 46 (signature), 51 (keyed code
// under the pairing key) and 53 (session verification key). Called on the Button's thread.
class ButtonDeviceCrypto
{
public:
    virtual ~ButtonDeviceCrypto() = default;
    // PEM text of the device certificate.
    virtual std::string certificatePem() = 0;
    // Base64 of the DER ECDSA signature over the SHA-1 digest of the data; empty on failure.
    virtual std::string signature(const std::string &data) = 0;
    // Base64 of HMAC-SHA256 under the pairing key.
    virtual std::string pairingCode(const std::string &data) = 0;
    // Base64 session verification key for the 64 bytes of server and client challenge.
    virtual std::string sessionVerificationKey(const std::string &challenges) = 0;
};

} // namespace buttonemu
