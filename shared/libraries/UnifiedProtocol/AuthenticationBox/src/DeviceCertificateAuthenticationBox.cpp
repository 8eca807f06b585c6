#include "DeviceCertificateAuthenticationBox.h"

#include "Base64.h"
#include "Verifier.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <initializer_list>
#include <iostream>
#include <utility>

namespace unifiedprotocol {

namespace {

// Next state per event, indexed by the current state; 12 is the fail state, whose entry leads back
// to 0.
struct Tables
{
    uint8_t receiveNegotiationRequest[13];
    uint8_t receiveNegotiationResponse[13];
    uint8_t sendPerformRequest[13];
    uint8_t receivePerformRequest[13];
    uint8_t sendPerformResponse[13];
    uint8_t receivePerformResponse[13];
    uint8_t sendVerifyRequest[13];
    uint8_t receiveVerifyRequest[13];
    uint8_t sendVerifyResponse[13];
    uint8_t receiveVerifyResponse[13];
};

void fillTable(uint8_t (&table)[13], std::initializer_list<std::pair<int, int>> accepted)
{
    for (uint8_t &entry : table)
        entry = 12;
    table[12] = 0;
    for (const auto &step : accepted)
        table[step.first] = uint8_t(step.second);
}

const Tables &tables()
{
    static const Tables t = [] {
        Tables made;
        fillTable(made.receiveNegotiationRequest, {{0, 1}, {1, 1}});
        fillTable(made.receiveNegotiationResponse, {{0, 2}});
        fillTable(made.sendPerformRequest, {{2, 3}});
        fillTable(made.receivePerformRequest, {{1, 4}});
        fillTable(made.sendPerformResponse, {{4, 5}});
        fillTable(made.receivePerformResponse, {{3, 6}});
        fillTable(made.sendVerifyRequest, {{6, 7}});
        fillTable(made.receiveVerifyRequest, {{5, 8}});
        fillTable(made.sendVerifyResponse, {{8, 9}});
        fillTable(made.receiveVerifyResponse, {{7, 10}});
        return made;
    }();
    return t;
}

enum Context
{
    NegotiationMac = 0,
    ClientVerify = 1,
    ServerVerify = 2,
    ClientPerform = 3,
    ServerPerform = 4,
    CheckClientVerify = 5,
    CheckServerVerify = 6,
    CheckNegotiation = 7,
    CheckPerformRequest = 8,
    CheckPerformResponse = 9,
};

bool sameMac(const std::string &a, const std::string &b)
{
    return !a.empty() && a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string
bytesOf(const std::array<unsigned char, DeviceCertificateAuthenticationBox::ChallengeSize> &challenge)
{
    return std::string(reinterpret_cast<const char *>(challenge.data()), challenge.size());
}

// The decoded text when it is exactly one challenge long.
bool readChallenge(const std::string &base64,
                   std::array<unsigned char, DeviceCertificateAuthenticationBox::ChallengeSize> &challenge)
{
    const std::string bytes = Base64Decode(base64);
    if (bytes.size() != challenge.size())
        return false;
    std::copy(bytes.begin(), bytes.end(), challenge.begin());
    return true;
}

std::string sha256(const std::string &bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return std::string();
    return std::string(reinterpret_cast<const char *>(digest), length);
}

const unsigned char *data(const std::string &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.data());
}

} // namespace

DeviceCertificateAuthenticationBox::DeviceCertificateAuthenticationBox(CryptoProvider *provider)
    : AbstractAuthenticationBox(StateCount), mVerifier(new Verifier), mProvider(provider)
{
    mProvider->setListener(this);
}

DeviceCertificateAuthenticationBox::~DeviceCertificateAuthenticationBox()
{
    // An answer the provider still owes must not reach a deleted box.
    mProvider->setListener(nullptr);
    OPENSSL_cleanse(mServerChallenge.data(), mServerChallenge.size());
    OPENSSL_cleanse(mClientChallenge.data(), mClientChallenge.size());
    OPENSSL_cleanse(&mSessionVerificationKey[0], mSessionVerificationKey.size());
}

const AbstractAuthenticationBox::StateAction *DeviceCertificateAuthenticationBox::getStateMap() const
{
    const auto accept = static_cast<StateAction>(&DeviceCertificateAuthenticationBox::stateAccept);
    const auto none = static_cast<StateAction>(&DeviceCertificateAuthenticationBox::stateNone);
    const auto auth = static_cast<StateAction>(&DeviceCertificateAuthenticationBox::stateAuth);
    static const StateAction map[StateCount] = {none,   accept, accept, accept, accept, accept, accept,
                                                accept, accept, accept, accept, auth,   none};
    return map;
}

void DeviceCertificateAuthenticationBox::stateAccept(EventData *data)
{
    data->result = 1;
}

void DeviceCertificateAuthenticationBox::stateNone(EventData *)
{
}

void DeviceCertificateAuthenticationBox::stateAuth(EventData *)
{
    std::cout << "DeviceCertificateAuthenticationBox::STATE_auth!!" << std::endl;
}

void DeviceCertificateAuthenticationBox::await(Answer answer, int context)
{
    mAwaitedAnswer = answer;
    mAwaitedContext = context;
}

bool DeviceCertificateAuthenticationBox::takeAwaited(Answer answer, int context)
{
    if (answer != mAwaitedAnswer || context != mAwaitedContext)
        return false;
    mAwaitedAnswer = Answer::None;
    mAwaitedContext = -1;
    return true;
}

void DeviceCertificateAuthenticationBox::fail(void (AuthenticationBoxEventListener::*report)(bool))
{
    internalEvent(STATE_fail);
    if (mListener)
        (mListener->*report)(false);
}

bool DeviceCertificateAuthenticationBox::fillRandom(Challenge &challenge)
{
    return RAND_bytes(challenge.data(), int(challenge.size())) == 1;
}

void DeviceCertificateAuthenticationBox::requestMac(const std::string &bytes, int context)
{
    await(Answer::Mac, context);
    mProvider->signHMACSequence(data(bytes), int(bytes.size()), context);
}

bool DeviceCertificateAuthenticationBox::checkPeer(const std::string &certificateBase64,
                                                   const std::string &signatureBase64,
                                                   const std::string &signedBytes)
{
    if (!mVerifier->loadCertificate(Base64Decode(certificateBase64)))
        return false;
    // Without an authority to chain to, no peer passes.
    const std::string authority = mProvider->getCACertificate();
    return mVerifier->verify(data(signedBytes), signedBytes.size(), signatureBase64, authority.c_str(),
                             nullptr);
}

// Client half

void DeviceCertificateAuthenticationBox::receiveNegotiationResponse(std::string serverChallenge,
                                                                    std::string messageAuth)
{
    runEvent(
        tables().receiveNegotiationResponse, [this] { mListener->verifyServerChallengeSlot(false); },
        [&] {
            mNegotiationMessageAuth = messageAuth;
            if (!readChallenge(serverChallenge, mServerChallenge)) {
                fail(&AuthenticationBoxEventListener::verifyServerChallengeSlot);
                return;
            }
            requestMac(bytesOf(mServerChallenge), CheckNegotiation);
        });
}

void DeviceCertificateAuthenticationBox::sendPerformRequest()
{
    runEvent(
        tables().sendPerformRequest,
        [this] { mListener->sendAuthenticationPerRequest(AuthenticationMessage()); },
        [this] {
            if (!fillRandom(mClientChallenge)) {
                if (mListener)
                    mListener->sendAuthenticationPerRequest(AuthenticationMessage());
                return;
            }
            mPerformRequest["clientCertificate"] = mProvider->getCertificate();
            mPerformRequest["clientChallenge"] =
                Base64Encode(mClientChallenge.data(), mClientChallenge.size());
            const std::string signedBytes = bytesOf(mServerChallenge) + bytesOf(mClientChallenge);
            await(Answer::Signature, ClientPerform);
            mProvider->signSequence(data(signedBytes), int(signedBytes.size()), ClientPerform);
        });
}

void DeviceCertificateAuthenticationBox::receivePerformResponse(std::string messageAuth,
                                                                std::string serverCertificate,
                                                                std::string serverSignature)
{
    runEvent(
        tables().receivePerformResponse, [this] { mListener->verifyServerResponseSlot(false); },
        [&] {
            mProvider->stopRecordingReceivedData();
            mPerformResponseMessageAuth = messageAuth;
            mServerCertificate = serverCertificate;
            mServerSignature = serverSignature;
            requestMac(Base64Decode(serverSignature) + Base64Decode(serverCertificate), CheckPerformResponse);
        });
}

void DeviceCertificateAuthenticationBox::sendVerifyRequest()
{
    runEvent(
        tables().sendVerifyRequest, [this] { mListener->sendAuthenticationVerRequest(std::string()); },
        [this] {
            mProvider->stopRecordingSentData();
            await(Answer::SessionKey, ClientVerify);
            mProvider->requestSessionVerificationKey(mServerChallenge.data(), mClientChallenge.data(),
                                                     ClientVerify);
        });
}

void DeviceCertificateAuthenticationBox::receiveVerifyResponse(std::string serverAuthVerify)
{
    runEvent(
        tables().receiveVerifyResponse, [this] { mListener->verifyServerDoneSlot(false); },
        [&] {
            const std::string received = mProvider->getReceivedData();
            mProvider->stopRecordingReceivedData();
            mServerAuthVerify = serverAuthVerify;
            internalEvent(STATE_auth);
            await(Answer::Mac, CheckServerVerify);
            mProvider->computeMessageAuth(mSessionVerificationKey, data(received), int(received.size()),
                                          CheckServerVerify);
        });
}

// Server half

void DeviceCertificateAuthenticationBox::receiveNegotiationRequest()
{
    runEvent(
        tables().receiveNegotiationRequest,
        [this] { mListener->sendAuthenticationNegResponse(AuthenticationMessage()); },
        [this] {
            if (!fillRandom(mServerChallenge)) {
                if (mListener)
                    mListener->sendAuthenticationNegResponse(AuthenticationMessage());
                return;
            }
            mNegotiationResponse["serverChallenge"] =
                Base64Encode(mServerChallenge.data(), mServerChallenge.size());
            requestMac(bytesOf(mServerChallenge), NegotiationMac);
        });
}

void DeviceCertificateAuthenticationBox::receivePerformRequest(std::string clientCertificate,
                                                               std::string clientChallenge,
                                                               std::string clientSignature,
                                                               std::string messageAuth)
{
    runEvent(
        tables().receivePerformRequest, [this] { mListener->verifyClientResponseSlot(false); },
        [&] {
            mProvider->stopRecordingReceivedData();
            mClientCertificate = clientCertificate;
            mClientSignature = clientSignature;
            mPerformRequestMessageAuth = messageAuth;
            if (!readChallenge(clientChallenge, mClientChallenge)) {
                fail(&AuthenticationBoxEventListener::verifyClientResponseSlot);
                return;
            }
            requestMac(Base64Decode(clientSignature) + Base64Decode(clientCertificate) +
                           bytesOf(mClientChallenge),
                       CheckPerformRequest);
        });
}

void DeviceCertificateAuthenticationBox::sendPerformResponse()
{
    runEvent(
        tables().sendPerformResponse,
        [this] { mListener->sendAuthenticationPerResponse(AuthenticationMessage()); },
        [this] {
            mPerformResponse["serverCertificate"] = mProvider->getCertificate();
            const std::string signedBytes = bytesOf(mClientChallenge) + bytesOf(mServerChallenge);
            await(Answer::Signature, ServerPerform);
            mProvider->signSequence(data(signedBytes), int(signedBytes.size()), ServerPerform);
        });
}

void DeviceCertificateAuthenticationBox::receiveVerifyRequest(std::string clientAuthVerify)
{
    runEvent(
        tables().receiveVerifyRequest, [this] { mListener->verifyClientDoneSlot(false); },
        [&] {
            const std::string received = mProvider->getReceivedData();
            mProvider->stopRecordingReceivedData();
            const std::string secret = Base64Decode(mProvider->getSessionSecret());
            const std::string key = sha256(secret + bytesOf(mServerChallenge) + bytesOf(mClientChallenge));
            mSessionVerificationKey = Base64Encode(data(key), key.size());
            mClientAuthVerify = clientAuthVerify;
            await(Answer::Mac, CheckClientVerify);
            mProvider->computeMessageAuth(mSessionVerificationKey, data(received), int(received.size()),
                                          CheckClientVerify);
        });
}

void DeviceCertificateAuthenticationBox::sendVerifyResponse()
{
    runEvent(
        tables().sendVerifyResponse, [this] { mListener->sendAuthenticationVerResponse(std::string()); },
        [this] {
            const std::string sent = mProvider->getSentData();
            mProvider->stopRecordingSentData();
            await(Answer::Mac, ServerVerify);
            internalEvent(STATE_auth);
            mProvider->computeMessageAuth(mSessionVerificationKey, data(sent), int(sent.size()),
                                          ServerVerify);
        });
}

// Provider answers

void DeviceCertificateAuthenticationBox::signSequenceEvent(int context, std::string result)
{
    if (!takeAwaited(Answer::Signature, context))
        return;
    if (context == ClientPerform) {
        mPerformRequest["clientSignature"] = result;
        requestMac(Base64Decode(result) + Base64Decode(mProvider->getCertificate()) +
                       bytesOf(mClientChallenge),
                   ClientPerform);
    } else if (context == ServerPerform) {
        mPerformResponse["serverSignature"] = result;
        requestMac(Base64Decode(result) + Base64Decode(mProvider->getCertificate()), ServerPerform);
    }
}

void DeviceCertificateAuthenticationBox::sessionVerificationKeyEvent(int context, std::string result)
{
    if (!takeAwaited(Answer::SessionKey, context) || context != ClientVerify)
        return;
    mSessionVerificationKey = result;
    const std::string sent = mProvider->getSentData();
    await(Answer::Mac, ClientVerify);
    mProvider->computeMessageAuth(mSessionVerificationKey, data(sent), int(sent.size()), ClientVerify);
}

void DeviceCertificateAuthenticationBox::signHMACSequenceEvent(int context, std::string result)
{
    if (!takeAwaited(Answer::Mac, context))
        return;
    switch (context) {
    case NegotiationMac:
        mNegotiationResponse["messageAuth"] = result;
        if (mListener)
            mListener->sendAuthenticationNegResponse(mNegotiationResponse);
        return;
    case ClientVerify:
        if (mListener)
            mListener->sendAuthenticationVerRequest(result);
        return;
    case ServerVerify:
        if (mListener)
            mListener->sendAuthenticationVerResponse(result);
        return;
    case ClientPerform:
        mPerformRequest["messageAuth"] = result;
        if (mListener)
            mListener->sendAuthenticationPerRequest(mPerformRequest);
        return;
    case ServerPerform:
        mPerformResponse["messageAuth"] = result;
        if (mListener)
            mListener->sendAuthenticationPerResponse(mPerformResponse);
        return;
    case CheckClientVerify:
        if (!sameMac(result, mClientAuthVerify))
            fail(&AuthenticationBoxEventListener::verifyClientDoneSlot);
        else if (mListener)
            mListener->verifyClientDoneSlot(true);
        return;
    case CheckServerVerify:
        if (!sameMac(result, mServerAuthVerify))
            fail(&AuthenticationBoxEventListener::verifyServerDoneSlot);
        else if (mListener)
            mListener->verifyServerDoneSlot(true);
        return;
    case CheckNegotiation:
        if (!sameMac(result, mNegotiationMessageAuth))
            fail(&AuthenticationBoxEventListener::verifyServerChallengeSlot);
        else if (mListener)
            mListener->verifyServerChallengeSlot(true);
        return;
    case CheckPerformRequest:
        if (!sameMac(result, mPerformRequestMessageAuth) ||
            !checkPeer(mClientCertificate, mClientSignature,
                       bytesOf(mServerChallenge) + bytesOf(mClientChallenge)))
            fail(&AuthenticationBoxEventListener::verifyClientResponseSlot);
        else if (mListener)
            mListener->verifyClientResponseSlot(true);
        return;
    case CheckPerformResponse:
        if (!sameMac(result, mPerformResponseMessageAuth) ||
            !checkPeer(mServerCertificate, mServerSignature,
                       bytesOf(mClientChallenge) + bytesOf(mServerChallenge)))
            fail(&AuthenticationBoxEventListener::verifyServerResponseSlot);
        else if (mListener)
            mListener->verifyServerResponseSlot(true);
        return;
    default:
        return;
    }
}

} // namespace unifiedprotocol
