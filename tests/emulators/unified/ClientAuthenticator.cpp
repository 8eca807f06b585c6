/*
 * Runs the client side of a negotiate, perform and verify exchange by passing events between the
 * engine's authentication module and an authentication box. start() sends the first request; each
 * reply then goes into the box, which answers through a slot with its verdict or hands over the
 * next message to send. The contexts 1, 2 and 3 tag the three requests. A false verdict, an empty
 * message or an Exception from the perform or verify request ends in fail().
 */
#include "ClientAuthenticator.h"

#include "DeviceCertificateAuthenticationBox.h"
#include "Exception.h"
#include "NullAuthenticationBox.h"
#include "Protocol.h"

using namespace unifiedprotocol;

ClientAuthenticator::ClientAuthenticator(Protocol *protocol, CryptoProvider *provider)
    : mProtocol(protocol), mProvider(provider)
{
}

ClientAuthenticator::~ClientAuthenticator()
{
    // The module pointer is cleared by retire() and moduleDestroyedEvent(), so a non-null one
    // still needs its listener removed here.
    mBox.reset();
    if (mModule)
        mModule->setEventListener(nullptr);
}

void ClientAuthenticator::start(const AuthenticationTypeList &offered)
{
    // An Exception from the negotiation is not caught here: it reaches the caller, and the request
    // is not counted.
    mModule = mProtocol->getAuthenticationModule();
    mModule->setEventListener(this);
    mModule->authenticationNegotiate(offered, 1);
    ++mRequestsSent;
}

void ClientAuthenticator::report(const char *slot, bool ok)
{
    mReports.push_back(std::string(slot) + ":" + (ok ? "1" : "0"));
}

void ClientAuthenticator::fail()
{
    // Outcome and code are recorded before the send, so failuresSent() lists the code even when
    // the module throws or is gone.
    mOutcome = Outcome::Failed;
    mFailuresSent.push_back(UNDEFINED_AUTHENTICATION_ERROR);
    try {
        if (mModule)
            mModule->authenticationFailed(UNDEFINED_AUTHENTICATION_ERROR);
    } catch (const Exception &) {
        // The channel closes below either way.
    }
    mProtocol->closeChannel();
}

void ClientAuthenticator::authenticationNegotiateReplyEvent(const AuthNegotiateReplyParam &reply, int)
{
    // Kept because verifyServerChallengeSlot() picks the next request by it.
    mBoxType = reply.boxType;
    if (reply.boxType == AUTHENTICATION_NULL)
        mBox.reset(new NullAuthenticationBox);
    else if (reply.boxType == AUTHENTICATION_DCA && mProvider)
        mBox.reset(new DeviceCertificateAuthenticationBox(mProvider));
    else
        return fail();
    mBox->setEventListener(this);
    mBox->receiveNegotiationResponse(reply.serverChallenge, reply.messageAuth);
}

void ClientAuthenticator::verifyServerChallengeSlot(bool ok)
{
    report("verifyServerChallengeSlot", ok);
    if (!ok)
        return fail();
    // The null type skips the perform round, so a full run sends two requests (contexts 1 and 3)
    // instead of three.
    if (mBoxType == AUTHENTICATION_NULL)
        mBox->sendVerifyRequest();
    else
        mBox->sendPerformRequest();
}

void ClientAuthenticator::sendAuthenticationPerRequest(AuthenticationMessage message)
{
    if (message.empty())
        return fail();
    AuthPerformRequestParam params;
    params.clientCertificate = message["clientCertificate"];
    params.clientChallenge = message["clientChallenge"];
    params.clientSignature = message["clientSignature"];
    params.messageAuth = message["messageAuth"];
    try {
        mModule->authenticationPerform(params, 2);
        ++mRequestsSent;
    } catch (const Exception &) {
        fail();
    }
}

void ClientAuthenticator::authenticationPerformReplyEvent(const AuthPerformReplyParam &reply, int)
{
    // After deleteBox() a late reply is dropped.
    if (mBox)
        mBox->receivePerformResponse(reply.messageAuth, reply.serverCertificate, reply.serverSignature);
}

void ClientAuthenticator::verifyServerResponseSlot(bool ok)
{
    report("verifyServerResponseSlot", ok);
    if (!ok)
        return fail();
    mBox->sendVerifyRequest();
}

void ClientAuthenticator::sendAuthenticationVerRequest(std::string clientAuthVerify)
{
    if (clientAuthVerify.empty())
        return fail();
    try {
        mModule->authenticationVerify(AuthVerifyRequestParam{clientAuthVerify}, 3);
        ++mRequestsSent;
    } catch (const Exception &) {
        fail();
    }
}

void ClientAuthenticator::authenticationVerifyReplyEvent(const AuthVerifyReplyParam &reply, int)
{
    if (mBox)
        mBox->receiveVerifyResponse(reply.serverAuthVerify);
}

void ClientAuthenticator::verifyServerDoneSlot(bool ok)
{
    report("verifyServerDoneSlot", ok);
    if (!ok)
        return fail();
    mOutcome = Outcome::Verified;
    if (mOnVerified)
        mOnVerified();
}

void ClientAuthenticator::authenticationFailedEvent(const ReplyStatus &status)
{
    // A failure reported by the module is only recorded: nothing is sent back and the channel is
    // not closed here.
    mOutcome = Outcome::Failed;
    mFailureCodes.push_back(int(status.errorCode));
}
