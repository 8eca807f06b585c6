#include "NullAuthenticationBox.h"

#include <iostream>

namespace unifiedprotocol {

namespace {

const uint8_t ReceiveNegotiationRequest[] = {1, 1, 8, 8, 8, 8, 8, 8, 0};
const uint8_t SendVerifyRequest[] = {8, 8, 3, 8, 8, 8, 8, 8, 0};
const uint8_t SendVerifyResponse[] = {8, 8, 8, 8, 5, 8, 8, 8, 0};
const uint8_t ReceiveVerifyRequest[] = {8, 4, 8, 8, 8, 8, 8, 8, 0};
const uint8_t ReceiveVerifyResponse[] = {8, 8, 8, 6, 8, 8, 8, 8, 0};
const uint8_t ReceiveNegotiationResponse[] = {2, 8, 8, 8, 8, 8, 8, 8, 0};

} // namespace

const AbstractAuthenticationBox::StateAction *NullAuthenticationBox::getStateMap() const
{
    static const StateAction map[StateCount] = {
        static_cast<StateAction>(&NullAuthenticationBox::stateNotAuth),
        static_cast<StateAction>(&NullAuthenticationBox::stateNeqResSend),
        static_cast<StateAction>(&NullAuthenticationBox::stateNeqResRec),
        static_cast<StateAction>(&NullAuthenticationBox::stateVerReqSend),
        static_cast<StateAction>(&NullAuthenticationBox::stateVerReqRec),
        static_cast<StateAction>(&NullAuthenticationBox::stateVerResSend),
        static_cast<StateAction>(&NullAuthenticationBox::stateVerResRec),
        static_cast<StateAction>(&NullAuthenticationBox::stateAuth),
        static_cast<StateAction>(&NullAuthenticationBox::stateFail),
    };
    return map;
}

void NullAuthenticationBox::writeOnly(const char *name)
{
    std::cout << name << std::endl;
}

void NullAuthenticationBox::accept(EventData *data, const char *name)
{
    writeOnly(name);
    data->result = 1;
}

void NullAuthenticationBox::stateNotAuth(EventData *)
{
    writeOnly("NullAuthenticationBox::STATE_notAuth");
}

void NullAuthenticationBox::stateNeqResSend(EventData *data)
{
    accept(data, "NullAuthenticationBox::STATE_authNeqResSend");
}

void NullAuthenticationBox::stateNeqResRec(EventData *data)
{
    accept(data, "NullAuthenticationBox::STATE_authNeqResRec");
}

void NullAuthenticationBox::stateVerReqSend(EventData *data)
{
    accept(data, "NullAuthenticationBox::STATE_authVerReqSend");
}

void NullAuthenticationBox::stateVerReqRec(EventData *data)
{
    accept(data, "NullAuthenticationBox::STATE_authVerReqRec");
}

void NullAuthenticationBox::stateVerResSend(EventData *data)
{
    accept(data, "NullAuthenticationBox::STATE_authVerResSend");
}

void NullAuthenticationBox::stateVerResRec(EventData *data)
{
    accept(data, "NullAuthenticationBox::STATE_authVerResRec");
}

void NullAuthenticationBox::stateAuth(EventData *)
{
    writeOnly("NullAuthenticationBox::STATE_auth!!");
}

void NullAuthenticationBox::stateFail(EventData *data)
{
    writeOnly("NullAuthenticationBox::STATE_fail");
    data->result = 0;
}

void NullAuthenticationBox::receiveNegotiationRequest()
{
    runEvent(
        ReceiveNegotiationRequest,
        [this] { mListener->sendAuthenticationNegResponse(AuthenticationMessage()); },
        [this] {
            if (mListener)
                mListener->sendAuthenticationNegResponse({{"serverChallenge", "OK"}, {"messageAuth", "OK"}});
        });
}

void NullAuthenticationBox::sendVerifyRequest()
{
    runEvent(
        SendVerifyRequest, [this] { mListener->sendAuthenticationVerRequest(std::string()); },
        [this] {
            if (mListener)
                mListener->sendAuthenticationVerRequest("OK");
        });
}

void NullAuthenticationBox::sendVerifyResponse()
{
    runEvent(
        SendVerifyResponse, [this] { mListener->sendAuthenticationVerResponse(std::string()); },
        [this] {
            if (mListener)
                mListener->sendAuthenticationVerResponse("OK");
            internalEvent(STATE_auth);
        });
}

void NullAuthenticationBox::receiveVerifyRequest(std::string clientAuthVerify)
{
    runEvent(
        ReceiveVerifyRequest, [this] { mListener->verifyClientDoneSlot(false); },
        [this, &clientAuthVerify] {
            const bool ok = clientAuthVerify.empty();
            if (!ok)
                internalEvent(STATE_fail);
            if (mListener)
                mListener->verifyClientDoneSlot(ok);
        });
}

void NullAuthenticationBox::receiveVerifyResponse(std::string serverAuthVerify)
{
    runEvent(
        ReceiveVerifyResponse, [this] { mListener->verifyServerDoneSlot(false); },
        [this, &serverAuthVerify] {
            const bool ok = serverAuthVerify.empty();
            internalEvent(ok ? STATE_auth : STATE_fail);
            if (mListener)
                mListener->verifyServerDoneSlot(ok);
        });
}

void NullAuthenticationBox::receiveNegotiationResponse(std::string serverChallenge, std::string messageAuth)
{
    runEvent(
        ReceiveNegotiationResponse, [this] { mListener->verifyServerChallengeSlot(false); },
        [this, &serverChallenge, &messageAuth] {
            if (mListener)
                mListener->verifyServerChallengeSlot(serverChallenge.empty() && messageAuth.empty());
        });
}

} // namespace unifiedprotocol
