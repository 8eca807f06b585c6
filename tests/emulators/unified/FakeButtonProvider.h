#pragma once

#include "ButtonIdentity.h"
#include "CryptoProvider.h"

#include <QObject>

#include <functional>
#include <string>

class RecordingChannel;

// The crypto provider of a test end, answering as the Button would, one event-loop pass after each
// request (later when asked to): keyed codes are HMAC-SHA256 under the pairing key, signatures
// ECDSA over SHA-1 as Base64 DER, the session verification key Base64(SHA-256(secret, server
// challenge, client challenge)). computeMessageAuth keys HMAC-SHA256 with the first 32 bytes of
// the decoded key. The records come from the recording channel, which must outlive the provider.
class FakeButtonProvider : public QObject, public unifiedprotocol::CryptoProvider
{
    Q_OBJECT
public:
    FakeButtonProvider(const ButtonIdentity &identity, RecordingChannel *channel);

    // Answers wait this long (milliseconds; 0 is the next loop pass).
    void setAnswerDelay(int ms) { mDelayMs = ms; }
    // Changes one byte of the received (or sent) record as handed to the box.
    void tamperRecord(bool received, size_t index);
    // Signs the two halves of a 64-byte sequence in swapped order, as a peer that signs the
    // challenges in the wrong order would.
    void setSignSwapped(bool swapped) { mSignSwapped = swapped; }
    // Changes one character of the keyed code answered for this context.
    void alterMacAnswer(int context) { mAlteredMacContext = context; }
    // Requests answered so far.
    int answers() const { return mAnswers; }

    bool isAvailable() override { return true; }
    std::string getCertificate() override;
    std::string getCACertificate() override { return mIdentity.caPem; }
    void stopRecordingReceivedData() override;
    std::string getReceivedData() override;
    void stopRecordingSentData() override;
    std::string getSentData() override;
    void signHMACSequence(const unsigned char *data, int length, int context) override;
    void computeMessageAuth(const std::string &key, const unsigned char *data, int length,
                            int context) override;
    void signSequence(const unsigned char *data, int length, int context) override;
    std::string getSessionSecret() override;
    void requestSessionVerificationKey(const unsigned char *serverChallenge,
                                       const unsigned char *clientChallenge, int context) override;
    bool reservedCheck(int) override { return false; }
    void setListener(unifiedprotocol::CryptoProviderListener *listener) override { mListener = listener; }

    // The computations, for independent checks in tests.
    static std::string hmacSha256(const std::string &key, const std::string &data);
    static std::string signSha1(const std::string &privateKeyPem, const std::string &data);
    // SHA-256 of the secret followed by the server and the client challenge (raw bytes).
    static std::string sessionKey(const std::string &secret, const std::string &challenges);

private:
    void answer(std::function<void(unifiedprotocol::CryptoProviderListener *)> call);
    std::string tampered(std::string record, bool received) const;

    ButtonIdentity mIdentity;
    RecordingChannel *mChannel;
    unifiedprotocol::CryptoProviderListener *mListener = nullptr;
    int mDelayMs = 0;
    int mAnswers = 0;
    bool mTamperReceived = false;
    bool mTamperSent = false;
    size_t mTamperIndex = 0;
    bool mSignSwapped = false;
    int mAlteredMacContext = -1;
};
