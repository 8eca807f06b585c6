#include "Signer.h"

#include "CipherLibrary.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdio>
#include <vector>

using namespace cryptutils;

Signer::Signer() = default;
Signer::~Signer() = default;

void Signer::clearCertificate()
{
    mCertificate.reset();
    mCertificatePublicKey.reset();
    mCertificateBytes.clear();
}

bool Signer::loadCert(const std::string &path)
{
    clearCertificate();
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        std::printf("Could not open the certificate file.\n");
        return false;
    }
    return loadCertFromBuffer(bytes.data(), unsigned(bytes.size()));
}

bool Signer::loadKey(const std::string &path)
{
    mPrivateKey.reset();
    std::string bytes;
    const bool read = readWholeFile(path, bytes);
    if (!read) {
        std::printf("Could not open the key file.\n");
    } else if (!bytes.empty()) {
        BioPtr bio(BIO_new_mem_buf(bytes.data(), int(bytes.size())));
        if (bio)
            mPrivateKey.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    }
    OPENSSL_cleanse(bytes.data(), bytes.size());
    ERR_clear_error();
    return mPrivateKey != nullptr;
}

bool Signer::loadCertFromBuffer(const void *bytes, unsigned count)
{
    clearCertificate();
    X509Ptr certificate = parsePemCertificate(bytes, count);
    ERR_clear_error();
    if (!certificate)
        return false;
    PKeyPtr publicKey(X509_get_pubkey(certificate.get()));
    if (!publicKey)
        return false;
    mCertificate = std::move(certificate);
    mCertificatePublicKey = std::move(publicKey);
    mCertificateBytes.assign(static_cast<const char *>(bytes), count);
    return true;
}

std::string Signer::getCertBase64() const
{
    return Base64Encode(mCertificateBytes.data(), int(mCertificateBytes.size()));
}

std::string Signer::sign(const void *data, int length) const
{
    if (!mPrivateKey || !mCertificatePublicKey || !data || length < 0)
        return {};
    MdCtxPtr signContext(EVP_MD_CTX_new());
    size_t signatureLength = 0;
    if (!signContext ||
        EVP_DigestSignInit(signContext.get(), nullptr, EVP_sha1(), nullptr, mPrivateKey.get()) != 1 ||
        EVP_DigestSign(signContext.get(), nullptr, &signatureLength, static_cast<const unsigned char *>(data),
                       size_t(length)) != 1) {
        ERR_clear_error();
        return {};
    }
    std::vector<unsigned char> signature(signatureLength);
    if (EVP_DigestSign(signContext.get(), signature.data(), &signatureLength,
                       static_cast<const unsigned char *>(data), size_t(length)) != 1) {
        ERR_clear_error();
        return {};
    }
    signature.resize(signatureLength);

    MdCtxPtr verifyContext(EVP_MD_CTX_new());
    if (!verifyContext ||
        EVP_DigestVerifyInit(verifyContext.get(), nullptr, EVP_sha1(), nullptr,
                             mCertificatePublicKey.get()) != 1 ||
        EVP_DigestVerify(verifyContext.get(), signature.data(), signature.size(),
                         static_cast<const unsigned char *>(data), size_t(length)) != 1) {
        ERR_clear_error();
        std::printf("failed to validate the signature\n");
        return {};
    }
    return Base64Encode(signature.data(), int(signature.size()));
}
