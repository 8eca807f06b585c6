#pragma once

#include "TVKDesktopConfig.h"

#include <QObject>
#include <QSize>
#include <QString>

class TVKTimestampProvider;

// What the unified driver needs of the unified-protocol session: the operations it maps its own
// onto and the signals it relays. UPServerAdapter puts the real UPServer behind it; tests use a
// recording stand-in.
class UnifiedServer : public QObject
{
    Q_OBJECT
public:
    explicit UnifiedServer(QObject *parent = nullptr) : QObject(parent) {}
    ~UnifiedServer() override = default;

    // Starts connecting unless already started; false when it was.
    virtual bool connectToBaseUnit() = 0;
    virtual void disconnectFromBaseUnit() = 0;
    virtual void addToDisplay(bool onlyMe) = 0;
    virtual void removeFromDisplay() = 0;
    virtual void setUserName(const QString &name) = 0;
    virtual void setMaximumFrameRate(float framesPerSecond) = 0;
    virtual void setMaximumCPULoad(unsigned percent) = 0;
    virtual void setMaximumResolution(int width, int height) = 0;
    virtual void setAVSyncTestEnabled(bool enabled) = 0;
    virtual void setCapturingEngineType(int type) = 0;
    virtual void setSenderSideScalingEnabled(bool enabled) = 0;
    // Not owned; null leaves the session without a clock of ours.
    virtual void setTimestampProvider(TVKTimestampProvider *provider) = 0;
    virtual void setDongleProperties(const QString &model, const QString &firmwareVersion,
                                     const QString &serialNumber, const QString &macAddress) = 0;
    virtual void setTargetBitrate(float megabits) = 0;
    virtual void backupComposition() = 0;

signals:
    void sgConnected();
    void sgDisconnected();
    void sgAuthenticationFailed(int errorCode);
    void sgIsOnDisplay();
    void sgIsNotOnDisplay();
    void sgUserMessage(QString aMessage, QString aID, int aDuration);
    void sgBaseUnitVersionNumberChanged(QString version);
    void sgBaseUnitProductNameChanged(QString name);
    void sgVersionOfClientSoftwareOnBaseUnitChanged(QString version);
    void sgVersionOfButtonFirmwareOnBaseUnitChanged(QString version);
    void sgMeetingRoomNameChanged(QString name);
    void sgSessionIDChanged(QString sessionID);
    void sgNativeResolutionOfReceiverChanged(QSize resolution);
    void sgCapturedScreenLost(TVKExtendedDesktopMode mode);
};
