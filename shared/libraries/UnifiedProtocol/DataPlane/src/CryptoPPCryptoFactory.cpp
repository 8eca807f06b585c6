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

template <class Primitive, size_t KeyBytes, size_t NonceBytes>
CounterNoncedKey<Primitive, KeyBytes, NonceBytes>::~CounterNoncedKey()
{
    CryptoPP::SecureWipeBuffer(mKey.data(), mKey.size());
}

template <class Primitive, size_t KeyBytes, size_t NonceBytes>
bool CounterNoncedKey<Primitive, KeyBytes, NonceBytes>::setKey(const std::string &base64Key)
{
    std::array<unsigned char, KeyBytes> key{};
    if (!decodeKey(base64Key, KeyBytes, key.data()))
        return false;
    mKey = key;
    CryptoPP::SecureWipeBuffer(key.data(), key.size());
    writeCounterBE(mCounter, mNonce.data());
    mPrimitive.SetKeyWithIV(mKey.data(), mKey.size(), mNonce.data(), mNonce.size());
    mHasKey = true;
    return true;
}

template <class Primitive, size_t KeyBytes, size_t NonceBytes>
bool CounterNoncedKey<Primitive, KeyBytes, NonceBytes>::getKey(std::string &base64Key) const
{
    return mHasKey && base64Encode(mKey.data(), mKey.size(), base64Key);
}

// A new nonce only: what the primitive derived from the key stays.
template <class Primitive, size_t KeyBytes, size_t NonceBytes>
void CounterNoncedKey<Primitive, KeyBytes, NonceBytes>::setNonce(uint64_t counter)
{
    mCounter = counter;
    writeCounterBE(mCounter, mNonce.data());
    if (mHasKey)
        mPrimitive.Resynchronize(mNonce.data(), int(mNonce.size()));
}

template class CounterNoncedKey<CryptoPP::Salsa20::Encryption, CryptoPPSalsaEncryption::KeySize, 8>;
template class CounterNoncedKey<CryptoPP::VMAC<CryptoPP::AES, 128>, CryptoPPVMACAuthentication::KeySize, 16>;

bool CryptoPPSalsaEncryption::process(const unsigned char *input, uint32_t length, unsigned char *output)
{
    if (!mKeyed.hasKey() || length > MaxInput)
        return false;
    if (length != 0)
        mKeyed.primitive().ProcessData(output, input, length);
    mKeyed.advance();
    return true;
}

bool CryptoPPVMACAuthentication::computeTag(const unsigned char *input, uint32_t length, unsigned char *tag)
{
    if (!mKeyed.hasKey() || length > MaxInput)
        return false;
    mKeyed.primitive().CalculateDigest(tag, input, length);
    mKeyed.advance();
    return true;
}

} // namespace unifiedprotocoldataplane
