#pragma once

#include <string>

namespace unifiedprotocol {

// Receives the crypto provider's asynchronous answers. context is the value given with the request;
// result is the answer as Base64 text (empty after a failure on the device).
class CryptoProviderListener
{
public:
    virtual void signSequenceEvent(int context, std::string result) = 0;
    virtual void signHMACSequenceEvent(int context, std::string result) = 0;
    virtual void sessionVerificationKeyEvent(int context, std::string result) = 0;

protected:
    ~CryptoProviderListener() = default;
};

// Signatures, keyed codes and the records of the protocol channel, for the authentication boxes.
// Private keys, the pairing key and the session-key derivation stay in the device behind it. All
// answers go to the one listener set with setListener; a null listener stops them.
class CryptoProvider
{
public:
    virtual bool isAvailable() = 0;
    // Own device certificate: Base64 of its PEM text; empty until obtained.
    virtual std::string getCertificate() = 0;
    // PEM text of the authority that issues the peers' certificates.
    virtual std::string getCACertificate() = 0;
    virtual void stopRecordingReceivedData() = 0;
    // Every application byte received on the protocol channel since recording started.
    virtual std::string getReceivedData() = 0;
    virtual void stopRecordingSentData() = 0;
    virtual std::string getSentData() = 0;
    // HMAC under the pairing key, by the device; answered through signHMACSequenceEvent.
    virtual void signHMACSequence(const unsigned char *data, int length, int context) = 0;
    // HMAC-SHA256 under the session verification key (Base64 text), computed locally; answered
    // through signHMACSequenceEvent.
    virtual void computeMessageAuth(const std::string &key, const unsigned char *data, int length,
                                    int context) = 0;
    // Signature with the device certificate's key; answered through signSequenceEvent.
    virtual void signSequence(const unsigned char *data, int length, int context) = 0;
    // Server: Base64 of the secret the session verification keys derive from.
    virtual std::string getSessionSecret() = 0;
    // Client: the device derives the session verification key; answered through
    // sessionVerificationKeyEvent.
    virtual void requestSessionVerificationKey(const unsigned char *serverChallenge,
                                               const unsigned char *clientChallenge, int context) = 0;
    virtual bool reservedCheck(int value) = 0;
    virtual void setListener(CryptoProviderListener *listener) = 0;

protected:
    ~CryptoProvider() = default;
};

} // namespace unifiedprotocol
