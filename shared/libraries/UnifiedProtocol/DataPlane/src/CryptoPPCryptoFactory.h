#pragma once

#include "CryptoFactory.h"

#include <cryptopp/aes.h>
#include <cryptopp/salsa.h>
#include <cryptopp/vmac.h>

#include <array>

namespace unifiedprotocoldataplane {

// Salsa20/20 with a 256-bit key; the nonce of a message is its counter, big-endian.
class CryptoPPSalsaEncryption : public SalsaEncryption
{
public:
    static constexpr size_t KeySize = 32;

    CryptoPPSalsaEncryption();
    ~CryptoPPSalsaEncryption() override;
    bool setKey(const std::string &base64Key) override;
    bool getKey(std::string &base64Key) override;
    void setNonce(uint64_t counter) override;
    uint64_t getNonce() override { return mCounter; }
    bool process(const unsigned char *input, uint32_t length, unsigned char *output) override;

private:
    void resynchronize();

    CryptoPP::Salsa20::Encryption mCipher;
    bool mHasKey = false;
    std::array<unsigned char, KeySize> mKey{};
    std::array<unsigned char, 8> mNonce{};
    uint64_t mCounter = 0;
};

// VMAC over AES-128 with 128-bit tags; the nonce of a message is its counter, big-endian, followed
// by eight zero bytes.
class CryptoPPVMACAuthentication : public VMACAuthentication
{
public:
    static constexpr size_t KeySize = 16;
    static constexpr size_t TagSize = 16;

    CryptoPPVMACAuthentication();
    ~CryptoPPVMACAuthentication() override;
    bool setKey(const std::string &base64Key) override;
    bool getKey(std::string &base64Key) override;
    void setNonce(uint64_t counter) override;
    uint64_t getNonce() override { return mCounter; }
    bool computeTag(const unsigned char *input, uint32_t length, unsigned char *tag) override;

private:
    void resynchronize();

    CryptoPP::VMAC<CryptoPP::AES, 128> mMac;
    bool mHasKey = false;
    std::array<unsigned char, KeySize> mKey{};
    std::array<unsigned char, 16> mNonce{};
    uint64_t mCounter = 0;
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
