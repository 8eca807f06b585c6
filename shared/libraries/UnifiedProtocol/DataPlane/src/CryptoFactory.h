#pragma once

#include <cstdint>
#include <string>

namespace unifiedprotocoldataplane {

// One direction's cipher. Each call processes one message from the start of the key stream for the
// key and the nonce of the current counter, then advances the counter. Keys are Base64 texts.
class SalsaEncryption
{
public:
    virtual ~SalsaEncryption() = default;
    // False, and nothing changed, unless the text decodes to exactly 32 bytes.
    virtual bool setKey(const std::string &base64Key) = 0;
    // The key as Base64 text; false without a key.
    virtual bool getKey(std::string &base64Key) = 0;
    virtual void setNonce(uint64_t counter) = 0;
    virtual uint64_t getNonce() = 0;
    // Encrypts or decrypts length bytes into output (which may be input). False, with output and
    // counter untouched, without a key or above 1 MiB.
    virtual bool process(const unsigned char *input, uint32_t length, unsigned char *output) = 0;
};

// One direction's authenticator: a 16-byte tag per message under the current counter's nonce.
class VMACAuthentication
{
public:
    virtual ~VMACAuthentication() = default;
    // False, and nothing changed, unless the text decodes to exactly 16 bytes.
    virtual bool setKey(const std::string &base64Key) = 0;
    virtual bool getKey(std::string &base64Key) = 0;
    virtual void setNonce(uint64_t counter) = 0;
    virtual uint64_t getNonce() = 0;
    // False, with tag and counter untouched, without a key or above 1 MiB.
    virtual bool computeTag(const unsigned char *input, uint32_t length, unsigned char *tag) = 0;
};

// Makes keyless ciphers and authenticators with counter 0; the caller owns them.
class CryptoFactory
{
public:
    virtual ~CryptoFactory() = default;
    virtual VMACAuthentication *createAuthentication() = 0;
    virtual SalsaEncryption *createEncryption() = 0;
};

} // namespace unifiedprotocoldataplane
