/*
 * Runs the client's side of the authentication exchange between an AuthenticationModule, which
 * carries the messages, and an authentication box, which works out and checks their contents. The
 * module's reply events come in here and go to the box; the box's verdicts come back through the
 * slots, which either have the box produce the next request or end the attempt. With
 * AUTHENTICATION_DCA the steps run negotiate, perform, verify; with AUTHENTICATION_NULL the
 * perform step is skipped. The negotiate reply must come first, since it creates the box the later
 * replies need. Each attempt's outcome leaves as sgAuthenticationSucceeded or
 * sgAuthenticationFailed.
 */
#include "UPAuthenticationProtocolHandler.h"

#include "DeviceCertificateAuthenticationBox.h"
#include "Exception.h"
#include "ICLoggerModel.h"
#include "NullAuthenticationBox.h"
#include "TVKUSBDongleConnection.h"
#include "UPCryptoProvider.h"
#include "UPLogging.h"

using namespace unifiedprotocol;

namespace {

// A missing key and a key with an empty value both give an empty string, so callers can't tell
// them apart. The lookup uses find because operator[] would insert the key and can't be used on a
// const map.
std::string valueOf(const AuthenticationMessage &message, const char *key)
{
    const auto it = message.find(key);
    return it == message.end() ? std::string() : it->second;
}

} // namespace

// Whether DCA is on offer is settled here once, from the dongle's state at construction; a null
// dongle connection turns it off. The module may be null too, and then the handler sends nothing.
UPAuthenticationProtocolHandler::UPAuthenticationProtocolHandler(UPServer *, AuthenticationModule *module,
                                                                 TVKUSBDongleConnection *dongleConnection,
                                                                 const QString &caCertificatePath)
    : mvDcaEnabled(dongleConnection && dongleConnection->mpIsAuthenticationSupported()),
      mvCryptoProvider(new UPCryptoProvider(dongleConnection, caCertificatePath)),
      mvAuthenticationModule(module)
{
    // Qt needs the type registered under this name to carry it through a queued signal connection
    // or record it in a QSignalSpy.
    qRegisterMetaType<unifiedprotocol::ErrorCodes>("unifiedprotocol::ErrorCodes");
    if (mvAuthenticationModule)
        mvAuthenticationModule->setEventListener(this);
}

// The listener is cleared first so that the module can't call into a half-destroyed handler. The
// box goes before the crypto provider because a DCA box holds a plain pointer to the provider and
// detaches from it in its destructor.
UPAuthenticationProtocolHandler::~UPAuthenticationProtocolHandler()
{
    if (mvAuthenticationModule)
        mvAuthenticationModule->setEventListener(nullptr);
    mvBox.reset();
    mvCryptoProvider.reset();
}

void UPAuthenticationProtocolHandler::setChannel(TVKAbstractConnectionChannel *channel)
{
    mvCryptoProvider->setChannel(channel);
}

// Sends the list of types this client accepts. With both types enabled the list is
// AUTHENTICATION_NULL, then AUTHENTICATION_DCA; with both disabled an empty list still goes out.
// The choice comes back in authenticationNegotiateReplyEvent.
void UPAuthenticationProtocolHandler::startAuthentication()
{
    if (!mvAuthenticationModule)
        return;
    AuthenticationTypeList offered;
    if (mvNullBoxEnabled)
        offered.push_back(AUTHENTICATION_NULL);
    if (mvDcaEnabled)
        offered.push_back(AUTHENTICATION_DCA);
    else
        gfLog(gLogWarn,
              QStringLiteral("[UPAuthenticationProtocolHandler::startAuthentication]: DCAAuthentication "
                             "not supported !!!!!!!!!!!!!!!!!!!!!!!!!!"));
    try {
        mvAuthenticationModule->authenticationNegotiate(offered, 0);
    } catch (const Exception &e) {
        gfLog(gLogError,
              QStringLiteral("[UnifiedProtocolAuthenticationHandler::startAuthentication] Exception: %1")
                  .arg(upExceptionText(e)));
    }
}

// The common exit for failures found on this side: it tells local listeners and then the module.
// The signal comes before the null check, so it is emitted even without a module, and directly
// connected slots have run before the module is told.
void UPAuthenticationProtocolHandler::failAuthentication()
{
    emit sgAuthenticationFailed(UNDEFINED_AUTHENTICATION_ERROR);
    if (!mvAuthenticationModule)
        return;
    // Callers include a catch block and module event handlers, so an Exception thrown while
    // reporting the failure is logged here and goes no further.
    try {
        mvAuthenticationModule->authenticationFailed(UNDEFINED_AUTHENTICATION_ERROR);
    } catch (const Exception &e) {
        gfLog(gLogError,
              QStringLiteral("[UnifiedProtocolAuthenticationHandler::failAuthentication] Exception in "
                             "authentication failed: %1")
                  .arg(upExceptionText(e)));
    }
}

// Any type other than AUTHENTICATION_DCA gets a NullAuthenticationBox, so callers must check the
// type first, as the negotiate reply handler does.
void UPAuthenticationProtocolHandler::makeBox(AuthenticationType type)
{
    // The old box goes first: its destructor detaches the provider, which the new one attaches to.
    mvBox.reset();
    if (type == AUTHENTICATION_DCA)
        mvBox.reset(new DeviceCertificateAuthenticationBox(mvCryptoProvider.get()));
    else
        mvBox.reset(new NullAuthenticationBox);
    // The listener has to be in place before the box receives its first response, since the box
    // reports its results through it.
    mvBox->setEventListener(this);
}

void UPAuthenticationProtocolHandler::authenticationNegotiateReplyEvent(const AuthNegotiateReplyParam &reply,
                                                                        int)
{
    gfLog(gLogDebug, QStringLiteral("[UPAuthenticationProtocolHandler::authenticationNegotiateReplyEvent]"));
    if (!mvAuthenticationModule)
        return;
    // Kept beyond this call because verifyServerChallengeSlot picks the next request by it.
    mvBoxType = reply.boxType;
    // The type in the reply counts only if it is also enabled here, so a peer can't select one
    // this client has switched off. For example, a reply of AUTHENTICATION_DCA with mvDcaEnabled
    // false falls through to the last branch and fails.
    if (mvNullBoxEnabled && mvBoxType == AUTHENTICATION_NULL) {
        gfLog(
            gLogDebug,
            QStringLiteral("[UPAuthenticationProtocolHandler::authenticationNegotiateReplyEvent] Using NA."));
        makeBox(AUTHENTICATION_NULL);
        mvBox->receiveNegotiationResponse(reply.serverChallenge, reply.messageAuth);
    } else if (mvDcaEnabled && mvBoxType == AUTHENTICATION_DCA) {
        gfLog(gLogDebug,
              QStringLiteral(
                  "[UPAuthenticationProtocolHandler::authenticationNegotiateReplyEvent] Using DCA."));
        // Being enabled says only that the dongle supported authentication at construction; the
        // provider itself is checked now, before the current box is replaced.
        if (!mvCryptoProvider->isAvailable()) {
            gfLog(gLogError,
                  QStringLiteral("[UPAuthenticationProtocolHandler::authenticationNegotiateReplyEvent] "
                                 "Authentication failed. Crypto provider is invalid"));
            failAuthentication();
            return;
        }
        makeBox(AUTHENTICATION_DCA);
        mvBox->receiveNegotiationResponse(reply.serverChallenge, reply.messageAuth);
    } else {
        gfLog(gLogError,
              QStringLiteral("[UPAuthenticationProtocolHandler::authenticationNegotiateReplyEvent] "
                             "Authentication failed. No matching authentication type."));
        failAuthentication();
    }
}

void UPAuthenticationProtocolHandler::authenticationPerformReplyEvent(const AuthPerformReplyParam &reply, int)
{
    gfLog(gLogDebug, QStringLiteral("[UPAuthenticationProtocolHandler::authenticationPerformReplyEvent]"));
    // There is no box until a negotiate reply has been accepted, so a perform reply arriving
    // earlier ends the attempt instead of dereferencing null.
    if (!mvBox) {
        gfLog(gLogError, QStringLiteral("[UPAuthenticationProtocolHandler::authenticationPerformReplyEvent] "
                                        "Authentication failed. No authentication box."));
        failAuthentication();
        return;
    }
    mvBox->receivePerformResponse(reply.messageAuth, reply.serverCertificate, reply.serverSignature);
}

void UPAuthenticationProtocolHandler::authenticationVerifyReplyEvent(const AuthVerifyReplyParam &reply, int)
{
    gfLog(gLogDebug, QStringLiteral("[UPAuthenticationProtocolHandler::authenticationVerifyReplyEvent]"));
    if (!mvBox) {
        gfLog(gLogError, QStringLiteral("[UPAuthenticationProtocolHandler::authenticationVerifyReplyEvent] "
                                        "Authentication failed. No authentication box."));
        failAuthentication();
        return;
    }
    mvBox->receiveVerifyResponse(reply.serverAuthVerify);
}

// The module already knows of this failure, so it is only passed on as a signal; going through
// failAuthentication would report it back to the module.
void UPAuthenticationProtocolHandler::authenticationFailedEvent(const ReplyStatus &status)
{
    gfLog(gLogDebug,
          QStringLiteral("[UPAuthenticationProtocolHandler::authenticationFailedEvent] Error code: %1")
              .arg(int(status.errorCode)));
    emit sgAuthenticationFailed(status.errorCode);
}

// The box's verdict on the negotiate reply. This is where the two sequences part: DCA goes on to
// the perform request, while the null type goes straight to verify.
void UPAuthenticationProtocolHandler::verifyServerChallengeSlot(bool ok)
{
    gfLog(gLogDebug, QStringLiteral("[UPAuthenticationProtocolHandler::verifyServerChallengeSlot] Status: %1")
                         .arg(ok ? 1 : 0));
    if (!mvAuthenticationModule)
        return;
    if (!ok) {
        gfLog(gLogError, QStringLiteral("[UPAuthenticationProtocolHandler::verifyServerChallengeSlot] "
                                        "Authentication failed. Status is false."));
        failAuthentication();
        return;
    }
    if (!mvBox)
        return;
    if (mvBoxType == AUTHENTICATION_DCA || mvBoxType == AUTHENTICATION_PA)
        mvBox->sendPerformRequest();
    else if (mvBoxType == AUTHENTICATION_NULL)
        mvBox->sendVerifyRequest();
}

// The verdict on the perform reply; success leads to the verify request, the last one of the
// exchange.
void UPAuthenticationProtocolHandler::verifyServerResponseSlot(bool ok)
{
    gfLog(gLogDebug, QStringLiteral("[UPAuthenticationProtocolHandler::verifyServerResponseSlot] Status: %1")
                         .arg(ok ? 1 : 0));
    if (!mvAuthenticationModule)
        return;
    if (!ok) {
        gfLog(gLogError, QStringLiteral("[UPAuthenticationProtocolHandler::verifyServerResponseSlot] "
                                        "Authentication failed. Status is false."));
        failAuthentication();
        return;
    }
    if (mvBox)
        mvBox->sendVerifyRequest();
}

// The verdict on the verify reply, and the one place where success is announced.
void UPAuthenticationProtocolHandler::verifyServerDoneSlot(bool ok)
{
    if (!mvAuthenticationModule)
        return;
    if (ok) {
        emit sgAuthenticationSucceeded();
        return;
    }
    gfLog(gLogError,
          QStringLiteral("[UPAuthenticationProtocolHandler::verifyServerDoneSlot] Authentication failed."));
    failAuthentication();
}

void UPAuthenticationProtocolHandler::sendAuthenticationPerRequest(AuthenticationMessage message)
{
    gfLog(gLogDebug, QStringLiteral("[UPAuthenticationProtocolHandler::sendAuthenticationPerRequest]"));
    if (!mvAuthenticationModule)
        return;
    // Only a wholly empty map counts as failure. A map lacking just one of the four keys is still
    // sent, with an empty string for that field.
    if (message.empty()) {
        gfLog(gLogError, QStringLiteral("[UPAuthenticationProtocolHandler::sendAuthenticationPerRequest] "
                                        "Authentication failed. clientChallengeMap is empty."));
        failAuthentication();
        return;
    }
    AuthPerformRequestParam params;
    params.clientChallenge = valueOf(message, "clientChallenge");
    params.clientSignature = valueOf(message, "clientSignature");
    params.clientCertificate = valueOf(message, "clientCertificate");
    params.messageAuth = valueOf(message, "messageAuth");
    try {
        mvAuthenticationModule->authenticationPerform(params, 0);
    } catch (const Exception &e) {
        gfLog(gLogError,
              QStringLiteral("[UnifiedProtocolAuthenticationHandler::sendAuthenticationPerRequest] "
                             "Exception in authentication perform: %1")
                  .arg(upExceptionText(e)));
        // The request did not go out normally, so no reply can be counted on to end the attempt;
        // it is failed here.
        failAuthentication();
    }
}

void UPAuthenticationProtocolHandler::sendAuthenticationVerRequest(std::string clientAuthVerify)
{
    gfLog(gLogDebug, QStringLiteral("[UPAuthenticationProtocolHandler::sendAuthenticationVerRequest]"));
    if (!mvAuthenticationModule)
        return;
    // An empty value means the box has no proof to send, so the attempt fails before anything
    // reaches the module.
    if (clientAuthVerify.empty()) {
        gfLog(gLogError, QStringLiteral("[UPAuthenticationProtocolHandler::sendAuthenticationVerRequest] "
                                        "Authentication failed. clientAuthVerify is empty."));
        failAuthentication();
        return;
    }
    try {
        mvAuthenticationModule->authenticationVerify(AuthVerifyRequestParam{clientAuthVerify}, 0);
    } catch (const Exception &e) {
        gfLog(gLogError,
              QStringLiteral("[UnifiedProtocolAuthenticationHandler::sendAuthenticationVerRequest] "
                             "Exception in authentication verify: %1")
                  .arg(upExceptionText(e)));
    }
}
