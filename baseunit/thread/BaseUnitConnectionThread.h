#pragma once

#include "BaseUnitConnection.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QThread>

class BaseUnitConnectionThreadWorker;

// The controller's handle on one attempt to reach a Base Unit. A QThread that lives in the GUI thread:
// its worker builds the BaseUnitConnection inside the new thread; the facade forwards the controller's
// requests there as queued calls by slot name and re-emits the connection's signals in the GUI thread.
// One facade serves one connection; a new attempt gets a new facade. It deletes itself when its thread
// ends. Every operation is called from the GUI thread only.
class BaseUnitConnectionThread : public QThread
{
    Q_OBJECT
public:
    // Connection modes: 1 through the Button, 2 network, 3 hybrid.
    BaseUnitConnectionThread(int aConnectionMode, QString aHost, quint16 aPort, bool aAutoShow,
                             QString aUserName, unsigned int aMaximumFrameRate, unsigned int aMaximumCPULoad,
                             bool aAudioEnabled, QString aGStreamerSource);
    ~BaseUnitConnectionThread() override;

    // Each call does nothing until the connection is known (sgConnectionInitialized); afterwards it is
    // queued to the connection's slot of the same name. Virtual so that test doubles can record them.
    virtual void mpAddToDisplay(bool aMeOnly);
    virtual void mpRemoveFromDisplay();
    virtual void mpBackupComposition();
    virtual void mpSendCloseMessageToDongle();
    virtual void mpSetMaximumFrameRate(unsigned int aFrameRate);
    virtual void mpSetMaximumCPULoad(unsigned int aPercent);
    virtual void mpSetMaximumResolution(QSize aResolution);
    virtual void mpSetVideoJPEGQuality(unsigned int aQuality);
    virtual void mpSetCodecType(TVKCodecType aCodecType);
    virtual void mpSetCapturingEngineType(TVKCapturingEngineType aEngineType);
    virtual void mpSetSystemIsLocked(bool aIsLocked);
    virtual void mpSetCurrentDesktopIsOriginalDesktop(bool aIsOriginal);
    virtual void mpSetFrameRateControlEnabled(bool aEnabled);
    virtual void mpSetAVSyncTestEnabled(bool aEnabled);
    virtual void mpSetSenderSideScalingEnabled(bool aEnabled);
    virtual void mpSetEncoderSettings(TVKEncoderSettings aSettings);
    virtual void mpBitrateChangeRequest(float aTarget);
    virtual void mpSetUserName(QString aUserName);
    virtual void mpDoPerformanceTest(QString aFileName);
    virtual void mpShowMessageOnDisplay(QString aTitle, QString aMessage);

    // Ends the connection: removes the image, disconnects the driver, unhooks the relays (all but
    // sgProtocolTypeChanged and sgButtonErrorStatusUpdate) and lets the worker go, which ends the
    // thread. With aWait, blocks until the thread has ended. A second call does nothing.
    virtual void mpShutdown(bool aWait);

signals:
    void sgConnected();
    void sgDisconnected();
    void sgAuthenticationFailed();
    void sgDisplayStateChanged(BaseUnitConnection::OnDisplayState aState);
    void sgProtocolTypeChanged(BaseUnitConnection::ProtocolType aType);
    void sgMeetingRoomNameChanged(QString aMeetingRoomName);
    void sgSSIDChanged(QString aSSID);
    void sgUserMessage(QString aMessage, QString aID, int aDuration);
    void sgCloseUserMessage(QString aID);
    void sgDongleConnectionBroken(bool aWasInitialized);
    void sgDongleConnectionEstablished();
    // Emitted by the facade once the relays are in place: settings pushed from now on arrive.
    void sgConnectionInitialized();
    void sgSerialNumberOfButtonReceived(QString aSerialNumber);
    void sgConnectionIDAvailable(QString aConnectionID);
    void sgNativeResolutionChanged(QSize aNativeResolution);
    void sgCapturedScreenLost(TVKExtendedDesktopMode aNewCaptureTarget);
    void sgBaseUnitVersionNumberChanged(QString aVersionNumber);
    void sgBaseUnitProductNameChanged(QString aProductName);
    void sgButtonVersionNumberChanged(QString aVersionNumber);
    void sgVersionOfClientSoftwareOnBaseUnitChanged(QString aVersionNumber);
    void sgVersionOfButtonFirmwareOnBaseUnitChanged(QString aVersionNumber);
    void sgVersionOfButtonPairingDeviceChanged(QString aVersionNumber);
    void sgButtonErrorStatusUpdate(int aStatus);

public slots:
    void mpOnConnectionInitialized(BaseUnitConnection *aConnection);

protected:
    // Re-emits the connection's reports relayed from its thread.
    bool event(QEvent *aEvent) override;

    // For test doubles: a facade with no worker and no connection; no thread is started.
    struct NoConnection
    {
    };
    explicit BaseUnitConnectionThread(NoConnection);

private:
    void mfDeleteOnceEnded();

    BaseUnitConnection *mpConnection = nullptr;         // not owned; null until the worker reports it
    BaseUnitConnectionThreadWorker *mpWorker = nullptr; // null after shut-down
};

// Builds the connection inside the connection thread and makes its first client.
class BaseUnitConnectionThreadWorker : public QObject
{
    Q_OBJECT
public:
    BaseUnitConnectionThreadWorker(int aConnectionMode, QString aHost, quint16 aPort, bool aAutoShow,
                                   QString aUserName, unsigned int aMaximumFrameRate,
                                   unsigned int aMaximumCPULoad, bool aAudioEnabled, QString aGStreamerSource);
    // Deletes the connection and quits the current thread's event loop.
    ~BaseUnitConnectionThreadWorker() override;

signals:
    void sgConnectionInitialized(BaseUnitConnection *aConnection);

public slots:
    void mpInit();
    void mpCreateConnection();

private:
    BaseUnitConnection *mpConnection = nullptr; // owned
    int mvConnectionMode;
    QString mvHost;
    QString mvGStreamerSource;
    quint16 mvPort;
    bool mvAutoShow;
    QString mvUserName;
    unsigned int mvMaximumFrameRate;
    unsigned int mvMaximumCPULoad;
    bool mvAudioEnabled;
};

// Registers the makers of the classic, mirroring and unified drivers with ProtocolFactory. The facade's
// constructor calls it; safe to call repeatedly and from any thread.
void gfRegisterProtocolDrivers();
