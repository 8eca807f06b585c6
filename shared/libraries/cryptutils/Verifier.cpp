/*
 * Loads one PEM certificate with its public key and answers whether an ECDSA signature over SHA-1
 * matches that key, after an optional check that the certificate chains to a given anchor. Both
 * loaders end in takeCertificate, which sets certificate and key together or leaves both empty;
 * verify reads the pair and runs verifyChain only when it gets an anchor. The outcome is the
 * return value, with a Reason code through an optional pointer. OpenSSL's error queue is cleared
 * along the way, so that a failure here does not turn up in a later report.
 */
#include "Verifier.h"

#include "CipherLibrary.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstring>

using namespace cryptutils;

namespace {

// Accepting null here lets the checks report without testing the pointer each time.
void setReason(int *reason, int value)
{
    if (reason)
        *reason = value;
}

} // namespace

Verifier::Verifier() = default;
Verifier::~Verifier() = default;

bool Verifier::takeCertificate(const void *bytes, size_t count)
{
    // The old pair goes first, so a failed load leaves nothing held rather than the previous
    // certificate.
    mPublicKey.reset();
    mCertificate.reset();
    X509Ptr certificate = parsePemCertificate(bytes, count);
    PKeyPtr publicKey(certificate ? X509_get_pubkey(certificate.get()) : nullptr);
    ERR_clear_error();
    if (!certificate || !publicKey)
        return false;
    mCertificate = std::move(certificate);
    mPublicKey = std::move(publicKey);
    return true;
}

bool Verifier::loadCert(const std::string &path)
{
    std::string bytes;
    if (!readWholeFile(path, bytes) || bytes.empty()) {
        mPublicKey.reset();
        mCertificate.reset();
        return false;
    }
    return takeCertificate(bytes.data(), bytes.size());
}

bool Verifier::loadCertFromBuffer(const char *pemText)
{
    return takeCertificate(pemText, pemText ? std::strlen(pemText) : 0);
}

bool Verifier::verifyChain(X509 *certificate, X509 *trustAnchor, int *reason)
{
    setReason(reason, NoFailure);
    if (!certificate || !trustAnchor) {
        setReason(reason, certificate ? AnchorNotAdded : CertificateNotAdded);
        return false;
    }
    StorePtr store(X509_STORE_new());
    if (!store) {
        setReason(reason, StoreFailed);
        return false;
    }
    // Only the anchor is trusted; the checked certificate goes in as the target, so a certificate
    // cannot vouch for itself.
    if (X509_STORE_add_cert(store.get(), trustAnchor) != 1) {
        ERR_clear_error();
        setReason(reason, AnchorNotAdded);
        return false;
    }
    // Declared after the store, so it is destroyed before the store it refers to.
    StoreCtxPtr context(X509_STORE_CTX_new());
    if (!context) {
        setReason(reason, StoreContextFailed);
        return false;
    }
    if (X509_STORE_CTX_init(context.get(), store.get(), certificate, nullptr) != 1) {
        ERR_clear_error();
        setReason(reason, StoreContextInitFailed);
        return false;
    }
    const int result = X509_verify_cert(context.get());
    ERR_clear_error();
    if (result == 1)
        return true;
    // X509_verify_cert answers 0 for a refused chain and a negative value when the check itself
    // could not be completed.
    setReason(reason, result == 0 ? CertificateNotTrusted : CertificateVerifyError);
    return false;
}

bool Verifier::verify(const void *data, int length, const char *signatureBase64, const char *trustAnchorPem,
                      int *reason) const
{
    setReason(reason, NoFailure);
    if (trustAnchorPem) {
        // Length -1 makes OpenSSL measure the text up to its terminating null.
        BioPtr bio(BIO_new_mem_buf(trustAnchorPem, -1));
        if (!bio) {
            setReason(reason, AnchorBufferFailed);
            return false;
        }
        X509Ptr anchor(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        ERR_clear_error();
        if (!anchor) {
            setReason(reason, AnchorNotPem);
            return false;
        }
        if (!mCertificate) {
            setReason(reason, NoCertificate);
            return false;
        }
        int chainReason = NoFailure;
        if (!verifyChain(mCertificate.get(), anchor.get(), &chainReason)) {
            setReason(reason, chainReason != NoFailure ? chainReason : CertificateCheckFailed);
            return false;
        }
    }
    if (!mPublicKey) {
        setReason(reason, NoCertificate);
        return false;
    }
    // The decoder answers the true length; the text's own estimate is not trusted for sizing.
    const std::string signature = Base64Decode(signatureBase64);
    MdCtxPtr context(EVP_MD_CTX_new());
    // The tests stop at the first failure, so null data or a negative length does not reach
    // OpenSSL; -1 would become a huge size_t.
    const bool valid =
        !signature.empty() && data && length >= 0 && context &&
        EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha1(), nullptr, mPublicKey.get()) == 1 &&
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.data()),
                         signature.size(), static_cast<const unsigned char *>(data), size_t(length)) == 1;
    ERR_clear_error();
    if (!valid)
        setReason(reason, SignatureInvalid);
    return valid;
}
