#include "CryptoPPCryptoFactory.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/misc.h>

#include <algorithm>

namespace unifiedprotocoldataplane {

namespace {

constexpr uint32_t MaxInput = 1048576;

void writeCounterBE(uint64_t counter, unsigned char *out)
{
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<unsigned char>(counter);
        counter >>= 8;
    }
}

// Decodes a key text of exactly the expected size; the secret never stays in a temporary.
bool decodeKey(const std::string &text, size_t size, unsigned char *key)
{
    std::string raw;
    const bool ok = base64Decode(text, raw) && raw.size() == size;
    if (ok)
        std::copy(raw.begin(), raw.end(), key);
    std::fill(raw.begin(), raw.end(), '\0');
    return ok;
}

} // namespace

bool base64Decode(const std::string &text, std::string &output)
{
    std::string decoded;
    CryptoPP::StringSource source(text, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(decoded)));
    if (decoded.empty())
        return false;
    output.swap(decoded);
    return true;
}

bool base64Encode(const unsigned char *data, size_t length, std::string &output)
{
    std::string encoded;
    CryptoPP::StringSource source(data, length, true,
                                  new CryptoPP::Base64Encoder(new CryptoPP::StringSink(encoded), true, 72));
    if (encoded.empty())
        return false;
    output.swap(encoded);
    return true;
}

CryptoPPSalsaEncryption::CryptoPPSalsaEncryption() = default;

CryptoPPSalsaEncryption::~CryptoPPSalsaEncryption()
{
    CryptoPP::SecureWipeBuffer(mKey.data(), mKey.size());
}

bool CryptoPPSalsaEncryption::setKey(const std::string &base64Key)
{
    std::array<unsigned char, KeySize> key{};
    if (!decodeKey(base64Key, KeySize, key.data()))
        return false;
    mKey = key;
    CryptoPP::SecureWipeBuffer(key.data(), key.size());
    writeCounterBE(mCounter, mNonce.data());
    mCipher.SetKeyWithIV(mKey.data(), mKey.size(), mNonce.data(), mNonce.size());
    mHasKey = true;
    return true;
}

bool CryptoPPSalsaEncryption::getKey(std::string &base64Key)
{
    return mHasKey && base64Encode(mKey.data(), mKey.size(), base64Key);
}

void CryptoPPSalsaEncryption::setNonce(uint64_t counter)
{
    mCounter = counter;
    resynchronize();
}

void CryptoPPSalsaEncryption::resynchronize()
{
    writeCounterBE(mCounter, mNonce.data());
    if (mHasKey)
        mCipher.Resynchronize(mNonce.data(), int(mNonce.size()));
}

bool CryptoPPSalsaEncryption::process(const unsigned char *input, uint32_t length, unsigned char *output)
{
    if (!mHasKey || length > MaxInput)
        return false;
    if (length != 0)
        mCipher.ProcessData(output, input, length);
    ++mCounter;
    resynchronize();
    return true;
}

CryptoPPVMACAuthentication::CryptoPPVMACAuthentication() = default;

CryptoPPVMACAuthentication::~CryptoPPVMACAuthentication()
{
    CryptoPP::SecureWipeBuffer(mKey.data(), mKey.size());
}

bool CryptoPPVMACAuthentication::setKey(const std::string &base64Key)
{
    std::array<unsigned char, KeySize> key{};
    if (!decodeKey(base64Key, KeySize, key.data()))
        return false;
    mKey = key;
    CryptoPP::SecureWipeBuffer(key.data(), key.size());
    writeCounterBE(mCounter, mNonce.data());
    mMac.SetKeyWithIV(mKey.data(), mKey.size(), mNonce.data(), mNonce.size());
    mHasKey = true;
    return true;
}

bool CryptoPPVMACAuthentication::getKey(std::string &base64Key)
{
    return mHasKey && base64Encode(mKey.data(), mKey.size(), base64Key);
}

void CryptoPPVMACAuthentication::setNonce(uint64_t counter)
{
    mCounter = counter;
    resynchronize();
}

// A new nonce only: the subkeys derived from the key stay.
void CryptoPPVMACAuthentication::resynchronize()
{
    writeCounterBE(mCounter, mNonce.data());
    if (mHasKey)
        mMac.Resynchronize(mNonce.data(), int(mNonce.size()));
}

bool CryptoPPVMACAuthentication::computeTag(const unsigned char *input, uint32_t length, unsigned char *tag)
{
    if (!mHasKey || length > MaxInput)
        return false;
    mMac.CalculateDigest(tag, input, length);
    ++mCounter;
    resynchronize();
    return true;
}

} // namespace unifiedprotocoldataplane
