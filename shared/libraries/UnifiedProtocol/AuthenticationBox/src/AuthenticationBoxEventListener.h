#pragma once

#include <map>
#include <string>

namespace unifiedprotocol {

using AuthenticationMessage = std::map<std::string, std::string>;

// The application's side of a box: the box asks it to send messages and reports its checks. An
// empty map or text handed to a sending operation means the box failed to make the message.
class AuthenticationBoxEventListener
{
public:
    virtual ~AuthenticationBoxEventListener() = default;
    // Client: send the verify request.
    virtual void sendAuthenticationVerRequest(std::string clientAuthVerify) = 0;
    // Client: send the perform request ("clientCertificate", "clientChallenge", "clientSignature",
    // "messageAuth").
    virtual void sendAuthenticationPerRequest(AuthenticationMessage message) = 0;
    virtual void reservedTextSlot(std::string) {}
    // Server: answer the negotiation ("serverChallenge", "messageAuth").
    virtual void sendAuthenticationNegResponse(AuthenticationMessage message) = 0;
    // Server: answer the perform request ("serverCertificate", "serverSignature", "messageAuth").
    virtual void sendAuthenticationPerResponse(AuthenticationMessage message) = 0;
    // Server: answer the verify request.
    virtual void sendAuthenticationVerResponse(std::string serverAuthVerify) = 0;
    // Client checks of the negotiation, perform and verify replies.
    virtual void verifyServerChallengeSlot(bool ok) = 0;
    virtual void verifyServerResponseSlot(bool ok) = 0;
    virtual void verifyServerDoneSlot(bool ok) = 0;
    // Server checks of the perform and verify requests.
    virtual void verifyClientResponseSlot(bool ok) = 0;
    virtual void verifyClientDoneSlot(bool ok) = 0;
    virtual std::string reservedTextQuery1() { return std::string(); }
    virtual std::string reservedTextQuery2() { return std::string(); }
};

} // namespace unifiedprotocol
