#pragma once

#include "AbstractAuthenticationBox.h"

#include <array>
#include <memory>
#include <string>

class Verifier;

namespace unifiedprotocol {

// Box type "dca". Each side proves it holds a certificate from the common authority (a signature
// over both challenges) and the pairing key (keyed codes), and each authenticates, under a key
// derived from both challenges, the exact bytes it sent and received on the protocol channel up to
// the perform step. Keys and signatures come from the crypto provider; the box makes the
// challenges, assembles what is signed, compares codes and checks the peer's certificate.
// The provider is borrowed and must outlive the box; the box detaches from it when deleted.
class DeviceCertificateAuthenticationBox : public AbstractAuthenticationBox
{
public:
    enum StateNumber : uint8_t
    {
        STATE_notAuth = 0,
        STATE_authNeqResSend = 1,
        STATE_authNeqResRec = 2,
        STATE_authPerReqSend = 3,
        STATE_authPerReqRec = 4,
        STATE_authPerResSend = 5,
        STATE_authPerResRec = 6,
        STATE_authVerReqSend = 7,
        STATE_authVerReqRec = 8,
        STATE_authVerResSend = 9,
        STATE_authVerResRec = 10,
        STATE_auth = 11,
        STATE_fail = 12,
        StateCount = 13
    };
    static constexpr size_t ChallengeSize = 32;

    explicit DeviceCertificateAuthenticationBox(CryptoProvider *provider);
    ~DeviceCertificateAuthenticationBox() override;

    void signSequenceEvent(int context, std::string result) override;
    void signHMACSequenceEvent(int context, std::string result) override;
    void sessionVerificationKeyEvent(int context, std::string result) override;

    void receiveNegotiationRequest() override;
    void sendVerifyRequest() override;
    void sendVerifyResponse() override;
    void sendPerformRequest() override;
    void sendPerformResponse() override;
    void receiveVerifyRequest(std::string clientAuthVerify) override;
    void receiveVerifyResponse(std::string serverAuthVerify) override;
    void receiveNegotiationResponse(std::string serverChallenge, std::string messageAuth) override;
    void receivePerformRequest(std::string clientCertificate, std::string clientChallenge,
                               std::string clientSignature, std::string messageAuth) override;
    void receivePerformResponse(std::string messageAuth, std::string serverCertificate,
                                std::string serverSignature) override;

protected:
    const StateAction *getStateMap() const override;

private:
    // Which provider answer the box waits for; any other is ignored.
    enum class Answer
    {
        None,
        Signature,
        Mac,
        SessionKey
    };
    using Challenge = std::array<unsigned char, ChallengeSize>;

    void await(Answer answer, int context);
    bool takeAwaited(Answer answer, int context);
    void fail(void (AuthenticationBoxEventListener::*report)(bool));
    bool fillRandom(Challenge &challenge);
    bool checkPeer(const std::string &certificateBase64, const std::string &signatureBase64,
                   const std::string &signedBytes);
    void requestMac(const std::string &bytes, int context);

    void stateAccept(EventData *data);
    void stateNone(EventData *data);
    void stateAuth(EventData *data);

    Challenge mServerChallenge{};
    Challenge mClientChallenge{};
    std::string mSessionVerificationKey;
    std::unique_ptr<Verifier> mVerifier;
    CryptoProvider *mProvider;
    AuthenticationMessage mNegotiationResponse;
    AuthenticationMessage mPerformRequest;
    AuthenticationMessage mPerformResponse;
    std::string mClientAuthVerify;
    std::string mServerAuthVerify;
    std::string mNegotiationMessageAuth;
    std::string mPerformRequestMessageAuth;
    std::string mPerformResponseMessageAuth;
    std::string mClientCertificate;
    std::string mServerCertificate;
    std::string mServerSignature;
    std::string mClientSignature;
    Answer mAwaitedAnswer = Answer::None;
    int mAwaitedContext = -1;
};

} // namespace unifiedprotocol
