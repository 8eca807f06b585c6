#pragma once

#include "Loggable.h"
#include "TVKCapturingEngineType.h"
#include "TVKCodec.h"
#include "TVKDesktopConfig.h"

#include <QObject>
#include <QSize>
#include <QString>

class TVKTimestampProvider;

// The driver of the link with one Base Unit in one protocol. BaseUnitConnection builds one per
// attempt and talks to it only through this interface. Calling rules every driver may rely on:
// - operations are called from the connection thread (a driver living in a thread of its own must
//   accept that);
// - mpAddToDisplay, mpStartScreenGrabber, mpStartAudio and mpShowMessageOnDisplay only while
//   mpIsConnected answers true; mpRemoveFromDisplay whenever the image is believed to be shown or
//   being added, connected or not;
// - the setters once after construction (not mpSetMaximumFrameRate, which travels with every
//   mpStartScreenGrabber) and again on every change.
// The on-display state belongs to the connection; a driver only reports sgIsOnDisplay and
// sgIsNotOnDisplay. Deleting a driver ends its link.
class Protocol : public QObject, public Loggable
{
    Q_OBJECT
public:
    explicit Protocol(QObject *parent = nullptr) : QObject(parent) {}
    ~Protocol() override = default;

    bool mpIsLoggingEnabled() override { return true; }

signals:
    void sgBaseUnitConnected();
    // The link dropped or failed to come up; the driver may retry by itself.
    void sgBaseUnitDisconnected();
    // The driver stopped retrying: this attempt is over.
    void sgGivingUpOnConnection();
    // Something that decides sharing changed.
    void sgUpdateState();
    void sgIsOnDisplay();
    void sgIsNotOnDisplay();
    void sgConnectionIDChanged(QString aConnectionID);
    void sgUserMessage(QString aMessage, QString aID, int aDuration);
    void sgMeetingRoomNameChanged(QString aMeetingRoomName);
    void sgNativeResolutionChanged(QSize aNativeResolution);
    void sgCapturedScreenLost(TVKExtendedDesktopMode aNewCaptureTarget);
    void sgBaseUnitVersionNumberChanged(QString aVersionNumber);
    void sgBaseUnitProductNameChanged(QString aProductName);
    void sgVersionOfClientSoftwareOnBaseUnitChanged(QString aVersionNumber);
    void sgVersionOfButtonFirmwareOnBaseUnitChanged(QString aVersionNumber);
    void sgProjectorStatusChanged(QString aStatus);
    void sgAuthenticationFailed();

public slots:
    virtual void mpShowMessageOnDisplay(QString aTitle, QString aMessage) = 0;
    // aMeOnly asks for this client alone, full screen.
    virtual void mpAddToDisplay(bool aMeOnly) = 0;
    virtual void mpRemoveFromDisplay() = 0;
    // aAudioThroughButton: audio sharing is on and a Button control connection exists.
    virtual void mpStartScreenGrabber(float aFrameRate, bool aAudioThroughButton) = 0;
    virtual void mpStopScreenGrabber() = 0;
    virtual void mpStartAudio() = 0;
    virtual void mpStopAudio() = 0;
    // The clock of frame and audio time stamps; not owned, may be null.
    virtual void mpSetTimestampProvider(TVKTimestampProvider *aProvider) = 0;
    virtual bool mpIsConnected() = 0;
    virtual void mpSetDongleProperties(QString aMacAddress, QString aSerialNumber,
                                       QString aFirmwareVersion) = 0;
    virtual void mpSetUserName(QString aUserName) = 0;
    virtual void mpSetMaximumFrameRate(unsigned int aFrameRate) = 0;
    virtual void mpSetMaximumCPULoad(unsigned int aPercent) = 0;
    virtual void mpSetVideoJPEGQuality(unsigned int aQuality) = 0;
    virtual void mpSetMaximumResolution(QSize aResolution) = 0;
    virtual void mpSetFrameRateControlEnabled(bool aEnabled) = 0;
    virtual void mpSetAVSyncTestEnabled(bool aEnabled) = 0;
    virtual void mpSetCodecType(TVKCodecType aCodecType) = 0;
    virtual void mpSetCapturingEngineType(TVKCapturingEngineType aEngineType) = 0;
    virtual void mpSetSenderSideScalingEnabled(bool aEnabled) = 0;
    virtual void mpSetEncodingStatisticsLog(TVKEncoderSettings aSettings) = 0;
    // Keeps the desktop-composition setting before capture changes it.
    virtual void mpBackupComposition() = 0;
    virtual void mpOnDesktopConfigChanged() = 0;
    virtual void mpBitrateChangeRequest(float aTarget) = 0;
    // Opens the link through the connection client the driver was built with; returns at once.
    virtual void mpConnect() = 0;
    virtual void mpDisconnect() = 0;
};
