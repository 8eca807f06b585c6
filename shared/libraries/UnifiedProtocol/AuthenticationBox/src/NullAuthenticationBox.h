#pragma once

#include "AbstractAuthenticationBox.h"

namespace unifiedprotocol {

// Box type "null": authenticates nothing, only walks both peers through negotiation and verify with
// fixed "OK" texts. Writes each state's name to standard output as its action runs.
class NullAuthenticationBox : public AbstractAuthenticationBox
{
public:
    enum StateNumber : uint8_t
    {
        STATE_notAuth = 0,
        STATE_authNeqResSend = 1,
        STATE_authNeqResRec = 2,
        STATE_authVerReqSend = 3,
        STATE_authVerReqRec = 4,
        STATE_authVerResSend = 5,
        STATE_authVerResRec = 6,
        STATE_auth = 7,
        STATE_fail = 8,
        StateCount = 9
    };

    NullAuthenticationBox() : AbstractAuthenticationBox(StateCount) {}

    void signSequenceEvent(int, std::string) override {}
    void signHMACSequenceEvent(int, std::string) override {}
    void sessionVerificationKeyEvent(int, std::string) override {}

    void receiveNegotiationRequest() override;
    void sendVerifyRequest() override;
    void sendVerifyResponse() override;
    void sendPerformRequest() override {}
    void sendPerformResponse() override {}
    void receiveVerifyRequest(std::string clientAuthVerify) override;
    void receiveVerifyResponse(std::string serverAuthVerify) override;
    void receiveNegotiationResponse(std::string serverChallenge, std::string messageAuth) override;
    void receivePerformRequest(std::string, std::string, std::string, std::string) override {}
    void receivePerformResponse(std::string, std::string, std::string) override {}

protected:
    const StateAction *getStateMap() const override;

private:
    void writeOnly(const char *name);
    void accept(EventData *data, const char *name);
    void stateNotAuth(EventData *data);
    void stateNeqResSend(EventData *data);
    void stateNeqResRec(EventData *data);
    void stateVerReqSend(EventData *data);
    void stateVerReqRec(EventData *data);
    void stateVerResSend(EventData *data);
    void stateVerResRec(EventData *data);
    void stateAuth(EventData *data);
    void stateFail(EventData *data);
};

} // namespace unifiedprotocol
