#pragma once

#include "AbstractAuthenticationBox.h"
#include "AuthenticationModule.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace unifiedprotocol {
class Protocol;
}

// Plays the client application's authentication handler in tests: offers box types, makes the box
// the negotiation reply names ("null", or "dca" over the crypto provider), feeds it the replies and
// puts its messages on the wire. On a false check it tells the peer 5003 and closes the channel.
class ClientAuthenticator : public unifiedprotocol::AuthenticationModule::AuthenticationModuleEventListener,
                            public unifiedprotocol::AuthenticationBoxEventListener
{
public:
    enum class Outcome
    {
        Pending,
        Verified,
        Failed
    };

    ClientAuthenticator(unifiedprotocol::Protocol *protocol, unifiedprotocol::CryptoProvider *provider);
    ~ClientAuthenticator() override;

    // Attaches to the engine's authentication module and sends the negotiation.
    void start(const unifiedprotocol::AuthenticationTypeList &offered);
    // Another handler takes over the module (a resumed session authenticates again): this one lets
    // go of it without touching it.
    void retire() { mModule = nullptr; }
    void setOnVerified(std::function<void()> onVerified) { mOnVerified = std::move(onVerified); }

    Outcome outcome() const { return mOutcome; }
    // The failures the module reported (codes), in order.
    const std::vector<int> &failureCodes() const { return mFailureCodes; }
    // The failures this end told its peer, in order.
    const std::vector<int> &failuresSent() const { return mFailuresSent; }
    // Every box report, as "<slot>:<0|1>".
    const std::vector<std::string> &reports() const { return mReports; }
    int requestsSent() const { return mRequestsSent; }
    unifiedprotocol::AbstractAuthenticationBox *box() const { return mBox.get(); }
    void deleteBox() { mBox.reset(); }

    // AuthenticationModuleEventListener
    void authenticationNegotiateReplyEvent(const unifiedprotocol::AuthNegotiateReplyParam &reply,
                                           int context) override;
    void authenticationPerformReplyEvent(const unifiedprotocol::AuthPerformReplyParam &reply,
                                         int context) override;
    void authenticationVerifyReplyEvent(const unifiedprotocol::AuthVerifyReplyParam &reply,
                                        int context) override;
    void authenticationNegotiateRequestEvent(
        std::shared_ptr<unifiedprotocol::IncomingAuthNegotiateRequest>) override
    {
    }
    void
    authenticationPerformRequestEvent(std::shared_ptr<unifiedprotocol::IncomingAuthPerformRequest>) override
    {
    }
    void
    authenticationVerifyRequestEvent(std::shared_ptr<unifiedprotocol::IncomingAuthVerifyRequest>) override
    {
    }
    void authenticationFailedEvent(const unifiedprotocol::ReplyStatus &status) override;
    void moduleDestroyedEvent() override { mModule = nullptr; }

    // AuthenticationBoxEventListener (client half)
    void sendAuthenticationVerRequest(std::string clientAuthVerify) override;
    void sendAuthenticationPerRequest(unifiedprotocol::AuthenticationMessage message) override;
    void sendAuthenticationNegResponse(unifiedprotocol::AuthenticationMessage) override {}
    void sendAuthenticationPerResponse(unifiedprotocol::AuthenticationMessage) override {}
    void sendAuthenticationVerResponse(std::string) override {}
    void verifyServerChallengeSlot(bool ok) override;
    void verifyServerResponseSlot(bool ok) override;
    void verifyServerDoneSlot(bool ok) override;
    void verifyClientResponseSlot(bool) override {}
    void verifyClientDoneSlot(bool) override {}

private:
    void fail();
    void report(const char *slot, bool ok);

    unifiedprotocol::Protocol *mProtocol;
    unifiedprotocol::CryptoProvider *mProvider;
    unifiedprotocol::AuthenticationModule *mModule = nullptr;
    std::unique_ptr<unifiedprotocol::AbstractAuthenticationBox> mBox;
    unifiedprotocol::AuthenticationType mBoxType = unifiedprotocol::AUTHENTICATION_INVALID;
    Outcome mOutcome = Outcome::Pending;
    std::vector<int> mFailureCodes;
    std::vector<int> mFailuresSent;
    std::vector<std::string> mReports;
    int mRequestsSent = 0;
    std::function<void()> mOnVerified;
};
