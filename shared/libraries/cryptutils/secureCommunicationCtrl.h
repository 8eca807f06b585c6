#pragma once

// The secure Button control channel: a signed certificate exchange, an ECDH session key and AES-256-GCM
// payload frames. It knows no connection: the owner hands it received frames and writes out the frames
// it builds.
//
// Frame header: F0 | type | S (16-bit big-endian). Types 1-3 (authentication request, response,
// shutdown): S counts the signed part, then one length byte L and L characters of Base64 signature.
// Types 4 (payload) and 5 (error): S is the whole frame.
//   authentication: header | curve NID (16) | K (16) | K key bytes: 04, uncompressed point |
//                   Base64 of the sender's PEM certificate (to S) | L | signature over bytes 0..S-1
//   shutdown:       F0 03 00 04 | L | signature over those four bytes
//   payload:        header | N bytes of AES-256-GCM ciphertext | 16-byte tag; S = N + 20
//   error:          header | text (no terminator); S = text length + 4
//
// Both directions share the session key and start their frame counters at the same value; the IV of a
// frame is its direction's counter (big-endian) followed by the session key's bytes 20-31. The Button
// speaks exactly this, so it stays.
//
// Not thread-safe: one owner thread. Secrets (session key, IV, shared secret) are never reported.

#include "OpenSslHandles.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class Signer;
class Verifier;
struct secureCommunicationCtrlTestAccess;

// Levels: 3 error, 4 warning, 6 information, 7 debug.
typedef void (*SecureChannelLogCallback)(int level, const char *format, ...);

enum SecureMessageType
{
    MT_INVALID = 0,
    MT_AUTH_REQ = 1,
    MT_AUTH_RES = 2,
    MT_SHUTDOWN = 3,
    MT_PAYLOAD = 4,
    MT_ERROR = 5,
    MT_INSUFFICIENT_BYTES = 255,
};

class secureCommunicationCtrl
{
public:
    enum StateFlag
    {
        AuthRequestSent = 1,
        PeerRequestReceived = 2,
        AuthResponseAccepted = 4,
        OwnResponseSent = 8,
        AuthFailed = 16,
    };
    static const int kFrameOverhead = 20;
    static const char *const kDefaultRootCertificatePath;
    static const char *const kDefaultPrivateCertificateFolder;

    // Null or empty texts give the defaults. The folder must hold "certificate" and "privateKey".
    secureCommunicationCtrl(const char *rootCertificatePath, const char *privateCertificateFolder);
    ~secureCommunicationCtrl();
    secureCommunicationCtrl(const secureCommunicationCtrl &) = delete;
    secureCommunicationCtrl &operator=(const secureCommunicationCtrl &) = delete;

    void SetRootCertificatePath(const char *path);
    void SetPrivateCertificatePath(const char *folder);
    void SetLogCallback(SecureChannelLogCallback callback) { mLog = callback; }

    // Builds a signed authentication request with a fresh key pair on the curve (an RFC 4492 id);
    // on success the state is exactly "request sent". Fails at once when the certificate files are
    // not there yet: the owner's authentication timer decides when to give up.
    bool StartAuthentication(unsigned char *buffer, int capacity, int *length, int curveId);
    // Checks the Button's signed response (certificate against the root, signature, curve) and
    // derives the session key. Marks the session established, or failed.
    bool ProcessAuthenticationResponse(const unsigned char *frame, int length);
    // A signed shutdown; leaves the session (state 0).
    bool CreateShutdownMessage(unsigned char *buffer, int capacity, int *length);
    // Ends the session when the shutdown is signed by a certificate the root vouches for.
    bool ProcessShutdown(const unsigned char *frame, int length);
    // One payload frame of N + 20 bytes; the send counter advances only on success.
    bool EncryptMessage(unsigned char *buffer, int capacity, int *length, const unsigned char *data,
                        int dataLength);
    // The plain bytes of one payload frame; the receive counter advances only on success.
    bool DecryptMessage(const unsigned char *frame, int length, unsigned char *output, int capacity,
                        int *outputLength);
    bool CreateErrorMessage(unsigned char *buffer, int capacity, int *length, const char *text);
    // The peer's error text, cut to capacity - 1 characters and always terminated.
    bool ReadErrorMessage(const unsigned char *frame, int length, char *text, int capacity);
    // The type of the frame at the front of the data with *frameLength its size; MT_INSUFFICIENT_BYTES
    // while more bytes are needed; MT_INVALID when the data cannot be a frame (also for a length
    // field below the type's minimum, which would never advance a reader).
    static int ClassifyMessage(const unsigned char *data, int length, int *frameLength);
    void Reset();
    bool DeriveCommunicationKey();

    int GetStateFlags() const { return mStateFlags; }
    int GetFrameOverhead() const { return kFrameOverhead; }
    bool IsEstablished() const;
    uint32_t GetSendCounter() const { return mSendCounter; }
    uint32_t GetReceiveCounter() const { return mReceiveCounter; }

    // RFC 4492 named-curve ids and OpenSSL NIDs of the curves the Button knows; 0 for any other.
    static int ConvertCurveIdToNid(int curveId);
    static int ConvertNidToCurveId(int nid);

private:
    // The known-answer tests install fixed keys, counters and state through it; only the tests define it.
    friend struct secureCommunicationCtrlTestAccess;

    bool BuildAuthenticationMessage(unsigned char *buffer, int capacity, int *length, int type, int curveId);
    bool ReadAuthenticationMessage(const unsigned char *frame, int length, int type, int *curveId);
    bool DecodePeerPublicKey(int nid, const unsigned char *keyField, int keyLength);
    bool GenerateOwnKey(int nid);
    bool LoadSigner(bool reload);
    bool LoadVerifier(bool reload);
    bool LoadPeerCertificate(const std::string &pem);
    bool ReadRootCertificate(std::string &pem);
    bool CheckSignature(const unsigned char *signedPart, int signedLength, const std::string &signature);
    bool AppendSignature(unsigned char *buffer, int capacity, int *length);
    void ComputeIV(uint32_t counter);
    void ClearSessionSecrets();
    bool IsFileReadable(const std::string &path);
    void ReportError(const char *format, ...);
    void Log(int level, const char *format, ...);
    void PrintErrors();
    void PrintPublicKey(EVP_PKEY *key);

    int mStateFlags = 0;
    std::unique_ptr<Signer> mSigner;
    std::unique_ptr<Verifier> mVerifier;
    int mRequestedCurve = 0;
    cryptutils::PKeyPtr mOwnKey;
    cryptutils::PKeyCtxPtr mOwnKeyContext;
    cryptutils::PKeyPtr mPeerKey;
    unsigned char mSessionKey[32] = {};
    unsigned char mIV[16] = {};
    uint32_t mSendCounter = 0;
    uint32_t mReceiveCounter = 0;
    SecureChannelLogCallback mLog = nullptr;
    std::string mRootCertificatePath;
    std::string mPrivateCertificateFolder;
    // While open, the cipher library's error queue and generated keys are not printed.
    FILE *mQuietFile = nullptr;
};
