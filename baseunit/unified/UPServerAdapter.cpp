#include "UPServerAdapter.h"

#include "UPServer.h"

UPServerAdapter::UPServerAdapter(const QString &baseUnitAddress, TVKConnectionClient *connectionClient,
                                 TVKUSBDongleConnection *dongleConnection, const QString &clientVersion)
    : mvServer(new UPServer(baseUnitAddress, connectionClient, dongleConnection, clientVersion))
{
    connect(mvServer, &UPServer::sgConnected, this, &UnifiedServer::sgConnected);
    connect(mvServer, &UPServer::sgDisconnected, this, &UnifiedServer::sgDisconnected);
    connect(mvServer, &UPServer::sgAuthenticationFailed, this,
            [this](unifiedprotocol::ErrorCodes code) { emit sgAuthenticationFailed(int(code)); });
    connect(mvServer, &UPServer::sgIsOnDisplay, this, &UnifiedServer::sgIsOnDisplay);
    connect(mvServer, &UPServer::sgIsNotOnDisplay, this, &UnifiedServer::sgIsNotOnDisplay);
    connect(mvServer, &UPServer::sgUserMessage, this, &UnifiedServer::sgUserMessage);
    connect(mvServer, &UPServer::sgBaseUnitVersionNumberChanged, this,
            &UnifiedServer::sgBaseUnitVersionNumberChanged);
    connect(mvServer, &UPServer::sgBaseUnitProductNameChanged, this,
            &UnifiedServer::sgBaseUnitProductNameChanged);
    connect(mvServer, &UPServer::sgVersionOfClientSoftwareOnBaseUnitChanged, this,
            &UnifiedServer::sgVersionOfClientSoftwareOnBaseUnitChanged);
    connect(mvServer, &UPServer::sgVersionOfButtonFirmwareOnBaseUnitChanged, this,
            &UnifiedServer::sgVersionOfButtonFirmwareOnBaseUnitChanged);
    connect(mvServer, &UPServer::sgMeetingRoomNameChanged, this, &UnifiedServer::sgMeetingRoomNameChanged);
    connect(mvServer, &UPServer::sgSessionIDChanged, this, &UnifiedServer::sgSessionIDChanged);
    connect(mvServer, &UPServer::sgNativeResolutionOfReceiverChanged, this,
            &UnifiedServer::sgNativeResolutionOfReceiverChanged);
    connect(mvServer, &UPServer::sgCapturedScreenLost, this, &UnifiedServer::sgCapturedScreenLost);
}

UPServerAdapter::~UPServerAdapter()
{
    // Whoever silenced the relays silenced the session too: nothing it says while it is torn down
    // reaches anyone.
    mvServer->blockSignals(signalsBlocked());
    delete mvServer;
}

bool UPServerAdapter::connectToBaseUnit()
{
    return mvServer->connectToBaseUnit();
}
void UPServerAdapter::disconnectFromBaseUnit()
{
    mvServer->disconnectFromBaseUnit();
}
void UPServerAdapter::addToDisplay(bool onlyMe)
{
    mvServer->addToDisplay(onlyMe);
}
void UPServerAdapter::removeFromDisplay()
{
    mvServer->removeFromDisplay();
}
void UPServerAdapter::setUserName(const QString &name)
{
    mvServer->setUserName(name);
}
void UPServerAdapter::setMaximumFrameRate(float framesPerSecond)
{
    mvServer->setMaximumFrameRate(framesPerSecond);
}
void UPServerAdapter::setMaximumCPULoad(unsigned percent)
{
    mvServer->setMaximumCPULoad(percent);
}
void UPServerAdapter::setMaximumResolution(int width, int height)
{
    mvServer->setMaximumResolution(width, height);
}
void UPServerAdapter::setAVSyncTestEnabled(bool enabled)
{
    mvServer->setAVSyncTestEnabled(enabled);
}
void UPServerAdapter::setCapturingEngineType(int type)
{
    mvServer->setCapturingEngineType(type);
}
void UPServerAdapter::setSenderSideScalingEnabled(bool enabled)
{
    mvServer->setSenderSideScalingEnabled(enabled);
}
void UPServerAdapter::setTimestampProvider(TVKTimestampProvider *provider)
{
    mvServer->setTimestampProvider(provider);
}
void UPServerAdapter::setDongleProperties(const QString &model, const QString &firmwareVersion,
                                          const QString &serialNumber, const QString &macAddress)
{
    mvServer->setDongleProperties(model, firmwareVersion, serialNumber, macAddress);
}
void UPServerAdapter::setTargetBitrate(float megabits)
{
    mvServer->setTargetBitrate(megabits);
}
void UPServerAdapter::backupComposition()
{
    mvServer->backupComposition();
}
