/*
 * Computes the Button's certificates, keyed codes, signatures and session keys in software with
 * OpenSSL, from the secrets in its ButtonIdentity. Requests that carry a context compute their
 * result at once and deliver it later through answer(), while the getters return directly. The
 * traffic records come from the RecordingChannel and pass through tampered(), so a test can spoil
 * one byte on the way to the box.
 */
#include "FakeButtonProvider.h"

#include "RecordingChannel.h"

#include <QByteArray>
#include <QTimer>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>

#include <memory>

namespace {

const unsigned char *bytes(const std::string &text)
{
    return reinterpret_cast<const unsigned char *>(text.data());
}

// The Button's side uses Qt's Base64, not the client's helpers.
std::string base64(const std::string &data)
{
    return QByteArray::fromStdString(data).toBase64().toStdString();
}

std::string unbase64(const std::string &text)
{
    return QByteArray::fromBase64(QByteArray::fromStdString(text)).toStdString();
}

} // namespace

FakeButtonProvider::FakeButtonProvider(const ButtonIdentity &identity, RecordingChannel *channel)
    : mIdentity(identity), mChannel(channel)
{
}

void FakeButtonProvider::tamperRecord(bool received, size_t index)
{
    (received ? mTamperReceived : mTamperSent) = true;
    // Both directions share this index: tampering with the second one also moves the byte changed
    // in the first.
    mTamperIndex = index;
}

std::string FakeButtonProvider::tampered(std::string record, bool received) const
{
    // Works on a copy, so the channel's own record stays intact. Flipping the lowest bit
    // guarantees a different byte, for example 0x41 becomes 0x40; an index past the end changes
    // nothing.
    if ((received ? mTamperReceived : mTamperSent) && mTamperIndex < record.size())
        record[mTamperIndex] = char(record[mTamperIndex] ^ 0x01);
    return record;
}

std::string FakeButtonProvider::getCertificate()
{
    // Encodes the whole PEM text, armour lines included, whereas getCACertificate() returns its
    // PEM as it is.
    return base64(mIdentity.certificatePem);
}

void FakeButtonProvider::stopRecordingReceivedData()
{
    mChannel->stopRecordingReceivedData();
}

std::string FakeButtonProvider::getReceivedData()
{
    return tampered(mChannel->receivedData(), true);
}

void FakeButtonProvider::stopRecordingSentData()
{
    mChannel->stopRecordingSentData();
}

std::string FakeButtonProvider::getSentData()
{
    return tampered(mChannel->sentData(), false);
}

std::string FakeButtonProvider::getSessionSecret()
{
    return base64(mIdentity.sessionSecret);
}

void FakeButtonProvider::answer(std::function<void(unifiedprotocol::CryptoProviderListener *)> call)
{
    // With this object as the timer's context, Qt drops pending answers when the provider is
    // destroyed. The count goes up even if no listener is left to hear the answer.
    QTimer::singleShot(mDelayMs, this, [this, call] {
        ++mAnswers;
        // The listener at answer time: a box that detached hears nothing.
        if (mListener)
            call(mListener);
    });
}

void FakeButtonProvider::signHMACSequence(const unsigned char *data, int length, int context)
{
    std::string mac = base64(
        hmacSha256(mIdentity.pairingKey, std::string(reinterpret_cast<const char *>(data), size_t(length))));
    // Swaps the first character for another valid Base64 one, so the text still decodes, but to a
    // different code. Codes from computeMessageAuth() are not altered.
    if (context == mAlteredMacContext)
        mac[0] = mac[0] == 'A' ? 'B' : 'A';
    answer([context, mac](unifiedprotocol::CryptoProviderListener *l) {
        l->signHMACSequenceEvent(context, mac);
    });
}

void FakeButtonProvider::computeMessageAuth(const std::string &key, const unsigned char *data, int length,
                                            int context)
{
    // A decoded key shorter than 32 bytes is used whole. The answer arrives through the same event
    // as signHMACSequence(), so only the context tells the two apart.
    const std::string decoded = unbase64(key).substr(0, 32);
    const std::string mac =
        base64(hmacSha256(decoded, std::string(reinterpret_cast<const char *>(data), size_t(length))));
    answer([context, mac](unifiedprotocol::CryptoProviderListener *l) {
        l->signHMACSequenceEvent(context, mac);
    });
}

void FakeButtonProvider::signSequence(const unsigned char *data, int length, int context)
{
    std::string input(reinterpret_cast<const char *>(data), size_t(length));
    // Bytes 32 to 63 go in front of bytes 0 to 31; a sequence of any other length is signed
    // unchanged.
    if (mSignSwapped && input.size() == 64)
        input = input.substr(32) + input.substr(0, 32);
    // signSha1() returns an empty string on failure, so the listener then gets an empty signature
    // rather than no answer.
    const std::string signature = base64(signSha1(mIdentity.privateKeyPem, input));
    answer([context, signature](unifiedprotocol::CryptoProviderListener *l) {
        l->signSequenceEvent(context, signature);
    });
}

void FakeButtonProvider::requestSessionVerificationKey(const unsigned char *serverChallenge,
                                                       const unsigned char *clientChallenge, int context)
{
    // Both pointers must have 32 readable bytes, as no length is passed. The server challenge goes
    // first; the other order gives a different key.
    const std::string key = base64(sessionKey(
        mIdentity.sessionSecret, std::string(reinterpret_cast<const char *>(serverChallenge), 32) +
                                     std::string(reinterpret_cast<const char *>(clientChallenge), 32)));
    answer([context, key](unifiedprotocol::CryptoProviderListener *l) {
        l->sessionVerificationKeyEvent(context, key);
    });
}

std::string FakeButtonProvider::sessionKey(const std::string &secret, const std::string &challenges)
{
    const std::string input = secret + challenges;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_Digest(input.data(), input.size(), digest, &digestLength, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char *>(digest), digestLength);
}

std::string FakeButtonProvider::hmacSha256(const std::string &key, const std::string &data)
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), bytes(data), data.size(), mac, &length);
    return std::string(reinterpret_cast<const char *>(mac), length);
}

std::string FakeButtonProvider::signSha1(const std::string &privateKeyPem, const std::string &data)
{
    // The BIO reads straight from the string without copying it, so the PEM text must stay alive
    // until the key is parsed.
    std::unique_ptr<BIO, decltype(&BIO_free_all)> bio(
        BIO_new_mem_buf(privateKeyPem.data(), int(privateKeyPem.size())), BIO_free_all);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t length = 0;
    // The call with a null output only asks for the largest possible signature size.
    if (!key || !md || EVP_DigestSignInit(md.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(md.get(), nullptr, &length, bytes(data), data.size()) != 1)
        return std::string();
    std::string signature(length, '\0');
    if (EVP_DigestSign(md.get(), reinterpret_cast<unsigned char *>(&signature[0]), &length, bytes(data),
                       data.size()) != 1)
        return std::string();
    // A DER-encoded ECDSA signature varies in length: with a P-256 key the buffer would be 72
    // bytes and the signature often 70 or 71. The spare bytes must go before the result is
    // encoded.
    signature.resize(length);
    return signature;
}
