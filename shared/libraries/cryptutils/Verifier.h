#pragma once

// Holds a peer's certificate (PEM), checks it against a trust anchor and checks ECDSA-over-SHA-1
// signatures (Base64 of DER) made with its key. Used from one thread; no virtual operations.

#include "OpenSslHandles.h"

#include <string>

class Verifier
{
public:
    // Why a check failed, as reported through the reason arguments.
    enum Reason
    {
        NoFailure = 0,
        AnchorBufferFailed = 1,
        CertificateCheckFailed = 2,
        SignatureInvalid = 3,
        AnchorNotPem = 4,
        NoCertificate = 5,
        StoreFailed = 6,
        CertificateNotAdded = 7,
        AnchorNotAdded = 8,
        StoreContextFailed = 9,
        StoreContextInitFailed = 10,
        CertificateNotTrusted = 11,
        CertificateVerifyError = 12,
    };

    Verifier();
    ~Verifier();
    Verifier(const Verifier &) = delete;
    Verifier &operator=(const Verifier &) = delete;

    // Replace what is held with the PEM file's certificate; false (nothing held) when the file is
    // empty, unreadable or holds no certificate.
    bool loadCert(const std::string &path);
    bool loadCertFromBuffer(const char *pemText);

    // Whether the certificate chains to the trust anchor, the anchor being the only trusted
    // certificate: a certificate that is self-signed or issued by another root fails with 11.
    // reason may be null.
    static bool verifyChain(X509 *certificate, X509 *trustAnchor, int *reason);
    // With a trust anchor, first checks the held certificate against it (see verifyChain); then
    // whether the signature is valid for the data under the held certificate's key (else 3).
    bool verify(const void *data, int length, const char *signatureBase64, const char *trustAnchorPem,
                int *reason) const;

private:
    bool takeCertificate(const void *bytes, size_t count);

    cryptutils::PKeyPtr mPublicKey;
    cryptutils::X509Ptr mCertificate;
};
