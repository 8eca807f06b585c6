#pragma once

// Holds a certificate and its private key (PEM, elliptic curve) and signs: ECDSA over the SHA-1
// digest, answered as Base64 text of the DER signature. Used from one thread; no virtual operations.

#include "OpenSslHandles.h"

#include <string>

class Signer
{
public:
    Signer();
    ~Signer();
    Signer(const Signer &) = delete;
    Signer &operator=(const Signer &) = delete;

    // Replaces the certificate with the PEM file's. False when the file cannot be opened (prints
    // "Could not open the certificate file.") or holds no certificate; nothing is held then.
    bool loadCert(const std::string &path);
    // Replaces the private key with the PEM file's (no pass phrase). False when the file cannot be
    // opened (prints "Could not open the key file.") or holds no key; nothing is held then.
    bool loadKey(const std::string &path);
    // Replaces the certificate with exactly these PEM bytes; false when they hold no certificate.
    bool loadCertFromBuffer(const void *bytes, unsigned count);

    // Base64 of the certificate's PEM bytes as loaded; empty without a certificate.
    std::string getCertBase64() const;
    // The signature of the data, checked against the certificate's key before it is answered; empty
    // without key or certificate, when they do not match (prints "failed to validate the
    // signature") or on any other failure.
    std::string sign(const void *data, int length) const;

private:
    void clearCertificate();

    cryptutils::PKeyPtr mPrivateKey;
    cryptutils::PKeyPtr mCertificatePublicKey;
    cryptutils::X509Ptr mCertificate;
    std::string mCertificateBytes;
};
