#pragma once

#include "CompositorModuleClient.h"
#include "ErrorCodes.h"
#include "UPTypes.h"

#include <QObject>
#include <QSize>
#include <QString>

class UPServer;

// Drives the compositor module's client for the session owner: announces the one source ("1"),
// shares and unshares it, answers the Base Unit's set-up request with the stream geometry and
// reports the outcome as signals. Lives on the owner's thread.
class UPCompositorProtocolHandler
    : public QObject,
      public unifiedprotocol::CompositorModuleClient::CompositorModuleClientEventListener
{
    Q_OBJECT
public:
    enum ShareState
    {
        NotShared = 0,
        ShareRequested = 1,
        Negotiating = 2,
        Negotiated = 3
    };

    // A null module gives a handler that does nothing.
    UPCompositorProtocolHandler(UPServer *owner, unifiedprotocol::CompositorModuleClient *module);
    ~UPCompositorProtocolHandler() override;

    void addToDisplay(bool onlyMe);
    void removeFromDisplay();
    void startNegotiation();
    void sendSources();
    void setUserName(const QString &name);
    void setStreamDescription(const UPStreamDescription &description);

    int shareState() const { return mvShareState; }
    const std::string &sharedSourceID() const { return mvSharedSourceID; }

    void shareSourceReplyEvent(const unifiedprotocol::ShareSourceReply &reply, int context) override;
    void unshareSourceReplyEvent(const unifiedprotocol::ReplyStatus &status, int context) override;
    void setupSourceReplyEvent(const unifiedprotocol::SetupSourceReply &reply, int context) override;
    void replaceSourceReplyEvent(const unifiedprotocol::ReplyStatus &, int) override {}
    void showResourceReplyEvent(const unifiedprotocol::ReplyStatus &, int) override {}
    void receiverNotificationEvent(const unifiedprotocol::ReceiverNotificationParams &params) override;
    void sourcesUnsharedNotificationEvent(
        const unifiedprotocol::SourcesUnsharedNotificationParams &params) override;
    void requestSetupSourceEvent(
        std::shared_ptr<unifiedprotocol::CompositorModuleClient::IncomingCompositorRequest<
            unifiedprotocol::RequestSetupSourceParams>>
            request) override;
    void
    requestSourceEvent(std::shared_ptr<unifiedprotocol::CompositorModuleClient::IncomingCompositorRequest<
                           unifiedprotocol::RequestSourceParams>>) override
    {
    }
    void moduleDestroyedEvent() override { mvCompositorModule = nullptr; }

signals:
    void sgIsNotOnDisplay(unifiedprotocol::ErrorCodes errorCode);
    void sgIsOnDisplay();
    void sgActualStreamDescriptionChanged(UPStreamDescription desc);
    void sgTargetResolutionChanged(QSize resolution);
    void sgNativeResolutionOfReceiverChanged(QSize resolution);
    void sgKeysReceived(QString encryptionKey, QString authenticationKey);
    void sgNegotiationStarted();

private:
    UPServer *mvOwner;
    QString mvUserName;
    unifiedprotocol::CompositorModuleClient *mvCompositorModule;
    std::string mvSharedSourceID;
    UPStreamDescription mvStreamDescription;
    int mvShareState = NotShared;
};
