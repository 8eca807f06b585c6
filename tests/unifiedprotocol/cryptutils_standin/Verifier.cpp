/*
 * Checks a signature against a loaded certificate, optionally after checking that certificate
 * against a given CA. loadCertificate() must succeed first, as verify() uses the certificate and
 * public key it stored. Each failing step in verify() ends the call with its own code, and 0
 * reports success.
 */
#include "Verifier.h"

#include "Base64.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstring>
#include <memory>

namespace {

// Turns an OpenSSL free function into a unique_ptr deleter, so the early returns below release
// what was allocated.
template <typename T, void (*Free)(T *)> struct Deleter
{
    void operator()(T *p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;

// The caller owns the result, which is null when the text holds no readable certificate. The BIO
// reads the text in place without copying it.
X509 *readCertificate(const char *pem, size_t length)
{
    BioPtr bio(BIO_new_mem_buf(pem, int(length)));
    return bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr;
}

// Always returns false, so a caller can store the code and leave in one statement; the code
// pointer may be null.
bool fail(int *errorCode, int code)
{
    if (errorCode)
        *errorCode = code;
    return false;
}

} // namespace

Verifier::~Verifier()
{
    release();
}

void Verifier::release()
{
    EVP_PKEY_free(mPublicKey);
    X509_free(mCertificate);
    // Cleared because release() runs again on the next load or in the destructor; OpenSSL's free
    // functions accept null.
    mPublicKey = nullptr;
    mCertificate = nullptr;
}

bool Verifier::loadCertificate(const std::string &pem)
{
    // The old pair goes first, so after a failed load the earlier certificate is no longer in use.
    release();
    mCertificate = readCertificate(pem.data(), pem.size());
    if (mCertificate)
        mPublicKey = X509_get_pubkey(mCertificate);
    return mCertificate && mPublicKey;
}

bool Verifier::verify(const unsigned char *data, size_t length, const std::string &signatureBase64,
                      const char *caCertificatePem, int *errorCode)
{
    // A null CA skips the chain check, whereas an empty text is an error with code 1.
    if (caCertificatePem) {
        if (!*caCertificatePem)
            return fail(errorCode, 1);
        X509Ptr ca(readCertificate(caCertificatePem, std::strlen(caCertificatePem)));
        if (!ca)
            return fail(errorCode, 4);
        if (!mCertificate)
            return fail(errorCode, 5);
        StorePtr store(X509_STORE_new());
        // Declared after the store it refers to, and so freed before it.
        StoreCtxPtr context(X509_STORE_CTX_new());
        if (!store || !context || X509_STORE_add_cert(store.get(), ca.get()) != 1 ||
            X509_STORE_CTX_init(context.get(), store.get(), mCertificate, nullptr) != 1)
            return fail(errorCode, 6);
        if (X509_verify_cert(context.get()) != 1)
            return fail(errorCode, 2);
    } else if (!mCertificate) {
        return fail(errorCode, 5);
    }
    const std::string signature = Base64Decode(signatureBase64);
    MdCtxPtr md(EVP_MD_CTX_new());
    // OpenSSL returns 1 only for a match, with 0 or a negative value otherwise, hence the
    // comparison with 1. Undecodable Base64 arrives as an empty signature and also ends in code 3.
    if (!md || !mPublicKey || EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha1(), nullptr, mPublicKey) != 1 ||
        EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char *>(signature.data()),
                         signature.size(), data, length) != 1)
        return fail(errorCode, 3);
    if (errorCode)
        *errorCode = 0;
    return true;
}
