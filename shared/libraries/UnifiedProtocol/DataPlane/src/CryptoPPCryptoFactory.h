#pragma once

#include "CryptoFactory.h"

#include <cryptopp/aes.h>
#include <cryptopp/salsa.h>
#include <cryptopp/vmac.h>

#include <array>

namespace unifiedprotocoldataplane {

// A keyed Crypto++ primitive whose nonce is the message counter, big-endian, zero-padded to
// NonceBytes. The key is wiped on destruction.
template <class Primitive, size_t KeyBytes, size_t NonceBytes> class CounterNoncedKey
{
public:
    CounterNoncedKey() = default;
    ~CounterNoncedKey();
    CounterNoncedKey(const CounterNoncedKey &) = delete;
    CounterNoncedKey &operator=(const CounterNoncedKey &) = delete;

    bool setKey(const std::string &base64Key);
    bool getKey(std::string &base64Key) const;
    void setNonce(uint64_t counter);
    uint64_t nonce() const { return mCounter; }
    bool hasKey() const { return mHasKey; }
    // On to the next message's nonce.
    void advance() { setNonce(mCounter + 1); }
    Primitive &primitive() { return mPrimitive; }

private:
    Primitive mPrimitive;
    bool mHasKey = false;
    std::array<unsigned char, KeyBytes> mKey{};
    std::array<unsigned char, NonceBytes> mNonce{};
    uint64_t mCounter = 0;
};

// Salsa20/20 with a 256-bit key; the nonce of a message is its counter, big-endian.
class CryptoPPSalsaEncryption : public SalsaEncryption
{
public:
    static constexpr size_t KeySize = 32;

    bool setKey(const std::string &base64Key) override { return mKeyed.setKey(base64Key); }
    bool getKey(std::string &base64Key) override { return mKeyed.getKey(base64Key); }
    void setNonce(uint64_t counter) override { mKeyed.setNonce(counter); }
    uint64_t getNonce() override { return mKeyed.nonce(); }
    bool process(const unsigned char *input, uint32_t length, unsigned char *output) override;

private:
    CounterNoncedKey<CryptoPP::Salsa20::Encryption, KeySize, 8> mKeyed;
};

// VMAC over AES-128 with 128-bit tags; the nonce of a message is its counter, big-endian, followed
// by eight zero bytes.
class CryptoPPVMACAuthentication : public VMACAuthentication
{
public:
    static constexpr size_t KeySize = 16;
    static constexpr size_t TagSize = 16;

    bool setKey(const std::string &base64Key) override { return mKeyed.setKey(base64Key); }
    bool getKey(std::string &base64Key) override { return mKeyed.getKey(base64Key); }
    void setNonce(uint64_t counter) override { mKeyed.setNonce(counter); }
    uint64_t getNonce() override { return mKeyed.nonce(); }
    bool computeTag(const unsigned char *input, uint32_t length, unsigned char *tag) override;

private:
    CounterNoncedKey<CryptoPP::VMAC<CryptoPP::AES, 128>, KeySize, 16> mKeyed;
};

class CryptoPPCryptoFactory : public CryptoFactory
{
public:
    VMACAuthentication *createAuthentication() override { return new CryptoPPVMACAuthentication; }
    SalsaEncryption *createEncryption() override { return new CryptoPPSalsaEncryption; }
};

// Base64 (standard alphabet, "=" padding). Decoding skips characters outside the alphabet and
// succeeds when at least one byte results; output is left alone on failure. Encoding breaks lines
// after 72 characters and at the end.
bool base64Decode(const std::string &text, std::string &output);
bool base64Encode(const unsigned char *data, size_t length, std::string &output);

} // namespace unifiedprotocoldataplane
