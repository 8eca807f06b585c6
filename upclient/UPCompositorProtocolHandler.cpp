#include "UPCompositorProtocolHandler.h"

#include "Exception.h"
#include "ICLoggerModel.h"
#include "UPLogging.h"

using namespace unifiedprotocol;

namespace {

const char *const kSourceID = "1";

} // namespace

UPCompositorProtocolHandler::UPCompositorProtocolHandler(UPServer *owner, CompositorModuleClient *module)
    : mvOwner(owner), mvCompositorModule(module)
{
    qRegisterMetaType<unifiedprotocol::ErrorCodes>("unifiedprotocol::ErrorCodes");
    qRegisterMetaType<UPStreamDescription>("UPStreamDescription");
    if (mvCompositorModule)
        mvCompositorModule->setEventListener(this);
}

UPCompositorProtocolHandler::~UPCompositorProtocolHandler()
{
    if (mvCompositorModule)
        mvCompositorModule->setEventListener(nullptr);
}

void UPCompositorProtocolHandler::addToDisplay(bool onlyMe)
{
    upLogDebug(QStringLiteral("[UPCompositorProtocolHandler::addToDisplay]"));
    if (!mvCompositorModule)
        return;
    if (!mvSharedSourceID.empty())
        gfLog(gLogWarn,
              QStringLiteral("[UPCompositorProtocolHandler::addToDisplay] _sharedSourceID is not empty."));
    mvShareState = ShareRequested;
    ShareSourceParams params;
    params.sourceID = kSourceID;
    params.layoutOption = onlyMe ? LAYOUT_FULL : LAYOUT_AUTO;
    try {
        mvCompositorModule->shareSource(params, 0);
    } catch (const Exception &e) {
        upLogDebug(QStringLiteral("[UnifiedProtocol] EXCEPTION %1").arg(upExceptionText(e)));
        emit sgIsNotOnDisplay(INVALID);
    }
}

void UPCompositorProtocolHandler::removeFromDisplay()
{
    upLogDebug(QStringLiteral("[UPCompositorProtocolHandler::removeFromDisplay]"));
    if (!mvCompositorModule)
        return;
    mvShareState = NotShared;
    if (mvSharedSourceID.empty()) {
        gfLog(gLogWarn,
              QStringLiteral("[UPCompositorProtocolHandler::removeFromDisplay] _sharedSourceID is empty."));
        return;
    }
    try {
        mvCompositorModule->unshareSource(UnshareSourceParams{mvSharedSourceID}, 0);
    } catch (const Exception &e) {
        upLogDebug(QStringLiteral("[UnifiedProtocol] Exception: %1").arg(upExceptionText(e)));
    }
}

void UPCompositorProtocolHandler::startNegotiation()
{
    if (!mvCompositorModule)
        return;
    SetupSourceParams params;
    params.sourceID = kSourceID;
    params.sharedSourceID = mvSharedSourceID;
    if (mvStreamDescription.isValid()) {
        params.width = mvStreamDescription.width;
        params.height = mvStreamDescription.height;
    }
    params.horPadding = mvStreamDescription.horPadding;
    params.verPadding = mvStreamDescription.verPadding;
    params.encryptionType = ENCRYPTION_SALSA20;
    upLogDebug(QStringLiteral("[UPCompositorProtocolHandler::startNegotiation] %1 x %2 - %3 %4")
                   .arg(params.width)
                   .arg(params.height)
                   .arg(params.horPadding)
                   .arg(params.verPadding));
    try {
        mvCompositorModule->setupSource(params, 0);
    } catch (const Exception &e) {
        upLogDebug(QStringLiteral("[UPCompositorProtocolHandler::startNegotiation] Exception: %1")
                       .arg(upExceptionText(e)));
        removeFromDisplay();
    }
}

void UPCompositorProtocolHandler::sendSources()
{
    if (!mvCompositorModule)
        return;
    SenderSourceParams source;
    source.id = kSourceID;
    source.name = mvUserName.toStdString();
    source.type = SOURCE_AUDIO_VIDEO;
    source.primary = true;
    source.interactive = false;
    source.horResolution = mvStreamDescription.isValid() ? mvStreamDescription.width : 0;
    source.verResolution = mvStreamDescription.isValid() ? mvStreamDescription.height : 0;
    try {
        mvCompositorModule->setSources({source});
    } catch (const Exception &e) {
        upLogDebug(QStringLiteral("[UPCompositorProtocolHandler::sendSources] Exception: %1")
                       .arg(upExceptionText(e)));
    }
}

void UPCompositorProtocolHandler::setUserName(const QString &name)
{
    if (name == mvUserName)
        return;
    mvUserName = name;
    sendSources();
}

void UPCompositorProtocolHandler::setStreamDescription(const UPStreamDescription &description)
{
    if (description == mvStreamDescription)
        return;
    mvStreamDescription = description;
    sendSources();
    if (!mvSharedSourceID.empty())
        startNegotiation();
}

void UPCompositorProtocolHandler::shareSourceReplyEvent(const ShareSourceReply &reply, int)
{
    upLogDebug(QStringLiteral("[UPCompositorProtocolHandler::shareSourceReplyEvent]"));
    mvSharedSourceID = reply.sharedSourceID;
    if (mvSharedSourceID.empty()) {
        mvShareState = NotShared;
        emit sgIsNotOnDisplay(reply.errorCode);
    } else if (mvShareState != NotShared) {
        upLogDebug(QStringLiteral("[UPCompositorProtocolHandler::shareSourceReplyEvent] 2"));
        emit sgIsOnDisplay();
    } else {
        // Removed while the share was under way.
        removeFromDisplay();
    }
}

void UPCompositorProtocolHandler::unshareSourceReplyEvent(const ReplyStatus &, int)
{
    mvSharedSourceID.clear();
    mvShareState = NotShared;
    emit sgIsNotOnDisplay(INVALID);
}

void UPCompositorProtocolHandler::requestSetupSourceEvent(
    std::shared_ptr<CompositorModuleClient::IncomingCompositorRequest<RequestSetupSourceParams>> request)
{
    upLogDebug(QStringLiteral("[UPCompositorProtocolHandler::requestSetupSourceEvent]"));
    if (request->getParams().sharedSourceID == mvSharedSourceID && mvShareState != Negotiating) {
        mvShareState = Negotiating;
        startNegotiation();
        emit sgNegotiationStarted();
    }
}

void UPCompositorProtocolHandler::setupSourceReplyEvent(const SetupSourceReply &reply, int)
{
    upLogDebug(QStringLiteral("[UPCompositorProtocolHandler::setupSourceReplyEvent] %1 x %2 - %3 %4")
                   .arg(reply.width)
                   .arg(reply.height)
                   .arg(reply.horPadding)
                   .arg(reply.verPadding));
    if (reply.status == 0) {
        mvShareState = Negotiated;
        emit sgActualStreamDescriptionChanged(
            UPStreamDescription{reply.width, reply.height, reply.horPadding, reply.verPadding});
    } else {
        upLogDebug(QStringLiteral("[UPCompositorProtocolHandler::setupSourceReplyEvent] Error"));
        removeFromDisplay();
    }
}

void UPCompositorProtocolHandler::receiverNotificationEvent(const ReceiverNotificationParams &params)
{
    for (const EncryptionInfo &info : params.encryptionTypes) {
        if (info.type == ENCRYPTION_SALSA20) {
            emit sgKeysReceived(QString::fromStdString(info.encryptionKey),
                                QString::fromStdString(info.authenticationKey));
            return;
        }
    }
}

void UPCompositorProtocolHandler::sourcesUnsharedNotificationEvent(
    const SourcesUnsharedNotificationParams &params)
{
    if (!mvSharedSourceID.empty() && params.sharedSourcesID.count(mvSharedSourceID)) {
        emit sgIsNotOnDisplay(INVALID);
        mvSharedSourceID.clear();
    }
}
