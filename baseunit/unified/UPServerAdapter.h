#pragma once

#include "UnifiedServer.h"

class TVKConnectionClient;
class TVKUSBDongleConnection;
class UPServer;

// The real unified-protocol session behind UnifiedServer: owns one UPServer, forwards every
// operation to it and relays its signals. Lives in the thread that creates it, like the UPServer.
class UPServerAdapter : public UnifiedServer
{
    Q_OBJECT
public:
    // Neither client nor Button connection is owned; the Button connection may be null.
    UPServerAdapter(const QString &baseUnitAddress, TVKConnectionClient *connectionClient,
                    TVKUSBDongleConnection *dongleConnection, const QString &clientVersion);
    ~UPServerAdapter() override;

    UPServer *server() const { return mvServer; }

    bool connectToBaseUnit() override;
    void disconnectFromBaseUnit() override;
    void addToDisplay(bool onlyMe) override;
    void removeFromDisplay() override;
    void setUserName(const QString &name) override;
    void setMaximumFrameRate(float framesPerSecond) override;
    void setMaximumCPULoad(unsigned percent) override;
    void setMaximumResolution(int width, int height) override;
    void setAVSyncTestEnabled(bool enabled) override;
    void setCapturingEngineType(int type) override;
    void setSenderSideScalingEnabled(bool enabled) override;
    void setTimestampProvider(TVKTimestampProvider *provider) override;
    void setDongleProperties(const QString &model, const QString &firmwareVersion,
                             const QString &serialNumber, const QString &macAddress) override;
    void setTargetBitrate(float megabits) override;
    void backupComposition() override;

private:
    UPServer *mvServer;
};
