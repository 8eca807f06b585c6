#pragma once

#include <cstddef>
#include <string>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

// Stand-in for the connection layer's certificate and signature verifier until it is available to
// this tree: the same calls and the same answers.
class Verifier
{
public:
    Verifier() = default;
    ~Verifier();
    Verifier(const Verifier &) = delete;
    Verifier &operator=(const Verifier &) = delete;

    // Replaces the held certificate and public key; true when both were obtained.
    bool loadCertificate(const std::string &pem);
    // With a CA text, the loaded certificate must chain to it as the only trusted certificate; then
    // the Base64 DER ECDSA signature must verify over the SHA-1 digest of the data.
    bool verify(const unsigned char *data, size_t length, const std::string &signatureBase64,
                const char *caCertificatePem, int *errorCode = nullptr);

private:
    void release();

    X509 *mCertificate = nullptr;
    EVP_PKEY *mPublicKey = nullptr;
};
