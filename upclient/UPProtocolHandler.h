#pragma once

#include "ConnectParams.h"
#include "Protocol.h"
#include "UPTypes.h"

#include <QObject>

class UPServer;

// Turns the protocol engine's events into signals for the session owner. Registers itself as the
// engine's listener; lives on the owner's thread.
class UPProtocolHandler : public QObject, public unifiedprotocol::ProtocolEventListener
{
    Q_OBJECT
public:
    UPProtocolHandler(UPServer *owner, unifiedprotocol::Protocol *protocol);
    ~UPProtocolHandler() override;

    void channelOpenedEvent() override;
    void channelClosedEvent() override;
    void connectRequestEvent(std::shared_ptr<unifiedprotocol::IncomingConnectRequest> request) override;
    void resumeSessionRequestEvent(std::shared_ptr<unifiedprotocol::IncomingConnectRequest> request,
                                   unifiedprotocol::PacketChannel *channel) override;
    void resumeSessionStartedEvent(unifiedprotocol::PacketChannel *lostChannel) override;
    void resumeSessionClosedEvent() override;
    void connectReplyEvent(const unifiedprotocol::ConnectReplyParams &reply, int context) override;
    void baseModuleAddedEvent(unifiedprotocol::BaseModule *baseModule) override;
    void disconnectEvent() override;
    void mediaConnectRequestEvent(std::shared_ptr<unifiedprotocol::IncomingConnectRequest> request,
                                  unifiedprotocol::PacketChannel *channel) override;
    void mediaConnectReplyEvent(const unifiedprotocol::ConnectParams &params,
                                unifiedprotocol::PacketChannel *channel) override;

signals:
    void sgBaseModuleAdded();
    void sgChannelOpened();
    void sgChannelClosed();
    void sgConnected(unifiedprotocol::ConnectReplyParams reply);
    void sgDisconnected();
    void sgBaseUnitNotResponding();

private:
    UPServer *mvOwner;
    unifiedprotocol::Protocol *mvProtocol;
};
