#pragma once

// The emulated Button's side of the secure control channel, written with Crypto++ from the wire
// format alone (it shares no code with the client's cipher library):
//
//   header: F0 | type | S (16-bit big-endian)
//   1 request / 2 response: header | curve NID16 | K16 | K key bytes (any, 04, X, Y) |
//                           Base64 of a PEM certificate (to S) | L | Base64 DER ECDSA-SHA1 over 0..S-1
//   3 shutdown: F0 03 00 04 | L | signature       4 payload: header | AES-256-GCM ciphertext | tag16
//   5 error: header | text
//   session key = SHA-256(ECDH x-coordinate); both counters start at key bytes 16..19 (big-endian);
//   IV (16 bytes) = counter (big-endian) | key bytes 20..31.
//
// Certificates are read with a small DER reader of our own; the Button's identity is a PEM
// certificate and a PEM PKCS#8 private key on P-256. Not thread-safe.

#include <cstdint>
#include <memory>
#include <string>

namespace buttonemu {

class ButtonSecureFace
{
public:
    enum class Check
    {
        Accepted,
        Malformed,
        UnsupportedCurve,
        UntrustedCertificate,
        BadSignature,
    };
    // The curves the face can answer on.
    static const int kSect283k1 = 729;
    static const int kSect283r1 = 730;

    ButtonSecureFace();
    ~ButtonSecureFace();

    // False when a text does not hold what it should.
    bool loadIdentity(const std::string &certificatePem, const std::string &privateKeyPem,
                      const std::string &rootPem);

    // Checks the client's request (certificate issued by the root, signature) and, when accepted,
    // builds the signed response with a fresh key on answerNid (0: the request's curve) and starts
    // the session from it.
    Check answerRequest(const std::string &request, std::string &response, int answerNid = 0);
    // The response's unsigned part of the last accepted request, for tests that alter and re-sign it.
    const std::string &lastResponseSignedPart() const { return mLastSignedPart; }

    // The signed part followed by L and the Button's signature over it.
    std::string signFrame(const std::string &signedPart) const;
    std::string shutdownFrame() const { return signFrame(std::string("\xF0\x03\x00\x04", 4)); }
    static std::string errorFrame(const std::string &text);

    bool established() const { return mEstablished; }
    // One payload frame; the send counter advances.
    std::string encrypt(const std::string &plain);
    // The plain bytes of one payload frame; the receive counter advances only on success.
    bool decrypt(const std::string &frame, std::string &plain);
    uint32_t sendCounter() const { return mSendCounter; }
    uint32_t receiveCounter() const { return mReceiveCounter; }
    // For tests that look for the key where it must not be.
    const uint8_t *sessionKey() const { return mSessionKey; }
    void endSession();

private:
    struct Keys;
    std::unique_ptr<Keys> mKeys;
    std::string mCertificatePem;
    std::string mLastSignedPart;
    bool mEstablished = false;
    uint8_t mSessionKey[32] = {};
    uint32_t mSendCounter = 0;
    uint32_t mReceiveCounter = 0;
};

} // namespace buttonemu
