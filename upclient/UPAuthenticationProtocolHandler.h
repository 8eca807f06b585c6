#pragma once

#include "AbstractAuthenticationBox.h"
#include "AuthenticationModule.h"
#include "AuthenticationTypes.h"
#include "ErrorCodes.h"
#include "UPTypes.h"

#include <QObject>

#include <memory>

class TVKAbstractConnectionChannel;
class TVKUSBDongleConnection;
class UPCryptoProvider;
class UPServer;

// Runs the client side of the authentication phase: offers "null" and, with a Button that can sign,
// "dca"; creates the box the Base Unit chooses, passes it the replies and sends what it asks for;
// reports the verdict as sgAuthenticationSucceeded or sgAuthenticationFailed. Owns the crypto
// provider and the current box. Lives on the session owner's thread.
class UPAuthenticationProtocolHandler
    : public QObject,
      public unifiedprotocol::AuthenticationModule::AuthenticationModuleEventListener,
      public unifiedprotocol::AuthenticationBoxEventListener
{
    Q_OBJECT
public:
    // The crypto provider reads the authority from caCertificatePath (":/caCertificate" in the program).
    UPAuthenticationProtocolHandler(UPServer *owner, unifiedprotocol::AuthenticationModule *module,
                                    TVKUSBDongleConnection *dongleConnection,
                                    const QString &caCertificatePath = QStringLiteral(":/caCertificate"));
    ~UPAuthenticationProtocolHandler() override;

    // The channel whose records the device-certificate box signs (not owned; null detaches).
    void setChannel(TVKAbstractConnectionChannel *channel);
    void startAuthentication();

    bool isDcaEnabled() const { return mvDcaEnabled; }
    UPCryptoProvider *cryptoProvider() const { return mvCryptoProvider.get(); }
    unifiedprotocol::AbstractAuthenticationBox *box() const { return mvBox.get(); }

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
    void moduleDestroyedEvent() override { mvAuthenticationModule = nullptr; }

    // AuthenticationBoxEventListener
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
    std::string reservedTextQuery1() override { return std::string(); }
    std::string reservedTextQuery2() override { return std::string(); }

signals:
    void sgAuthenticationSucceeded();
    void sgAuthenticationFailed(unifiedprotocol::ErrorCodes errorCode);

private:
    void failAuthentication();
    // Replaces the box with a new one of the type.
    void makeBox(unifiedprotocol::AuthenticationType type);

    bool mvNullBoxEnabled = true;
    bool mvDcaEnabled = false;
    std::unique_ptr<UPCryptoProvider> mvCryptoProvider;
    unifiedprotocol::AuthenticationModule *mvAuthenticationModule;
    std::unique_ptr<unifiedprotocol::AbstractAuthenticationBox> mvBox;
    unifiedprotocol::AuthenticationType mvBoxType = unifiedprotocol::AUTHENTICATION_INVALID;
};
