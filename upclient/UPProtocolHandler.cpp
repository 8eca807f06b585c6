#include "UPProtocolHandler.h"

#include "ICLoggerModel.h"

UPProtocolHandler::UPProtocolHandler(UPServer *owner, unifiedprotocol::Protocol *protocol)
    : mvOwner(owner), mvProtocol(protocol)
{
    qRegisterMetaType<unifiedprotocol::ConnectReplyParams>("unifiedprotocol::ConnectReplyParams");
    mvProtocol->setEventListener(this);
}

UPProtocolHandler::~UPProtocolHandler() = default;

void UPProtocolHandler::channelOpenedEvent()
{
    gfLog(gLogDebug, QStringLiteral("[UPProtocolHandler::channelOpenedEvent] "));
    emit sgChannelOpened();
}

void UPProtocolHandler::channelClosedEvent()
{
    gfLog(gLogDebug, QStringLiteral("[UPProtocolHandler::channelClosedEvent] "));
    emit sgChannelClosed();
}

void UPProtocolHandler::connectRequestEvent(std::shared_ptr<unifiedprotocol::IncomingConnectRequest>)
{
}

void UPProtocolHandler::resumeSessionRequestEvent(std::shared_ptr<unifiedprotocol::IncomingConnectRequest>,
                                                  unifiedprotocol::PacketChannel *)
{
    gfLog(gLogDebug, QStringLiteral("UPProtocolHandler::resumeSessionRequestEvent"));
}

void UPProtocolHandler::resumeSessionStartedEvent(unifiedprotocol::PacketChannel *)
{
    gfLog(gLogDebug, QStringLiteral("UPProtocolHandler::resumeSessionStartedEvent"));
    emit sgBaseUnitNotResponding();
}

void UPProtocolHandler::resumeSessionClosedEvent()
{
    gfLog(gLogDebug, QStringLiteral("UPProtocolHandler::resumeSessionClosedEvent"));
}

void UPProtocolHandler::connectReplyEvent(const unifiedprotocol::ConnectReplyParams &reply, int)
{
    emit sgConnected(reply);
}

void UPProtocolHandler::baseModuleAddedEvent(unifiedprotocol::BaseModule *)
{
    gfLog(gLogDebug, QStringLiteral("[UPProtocolHandler::baseModuleAddedEvent] "));
    emit sgBaseModuleAdded();
}

void UPProtocolHandler::disconnectEvent()
{
    emit sgDisconnected();
}

void UPProtocolHandler::mediaConnectRequestEvent(std::shared_ptr<unifiedprotocol::IncomingConnectRequest>,
                                                 unifiedprotocol::PacketChannel *)
{
}

void UPProtocolHandler::mediaConnectReplyEvent(const unifiedprotocol::ConnectParams &,
                                               unifiedprotocol::PacketChannel *)
{
}
