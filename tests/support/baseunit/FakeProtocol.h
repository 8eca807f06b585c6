#pragma once

#include "BaseUnitConnection.h"
#include "Protocol.h"
#include "ProtocolFactory.h"

#include <QPointer>
#include <QStringList>

// A protocol driver that records every operation as "name(arg,arg)" and answers mpIsConnected
// with the connected flag. Its signals are public: a test emits them directly.
class FakeProtocol : public Protocol
{
    Q_OBJECT
public:
    explicit FakeProtocol(const ProtocolSetup &setup) : setup(setup) {}

    ProtocolSetup setup;
    bool connected = false;
    QStringList calls;
    TVKTimestampProvider *clock = nullptr;

    // The calls whose name is one of the given names, in order.
    QStringList callsNamed(const QStringList &names) const;

    void mpShowMessageOnDisplay(QString aTitle, QString aMessage) override;
    void mpAddToDisplay(bool aMeOnly) override;
    void mpRemoveFromDisplay() override;
    void mpStartScreenGrabber(float aFrameRate, bool aAudioThroughButton) override;
    void mpStopScreenGrabber() override;
    void mpStartAudio() override;
    void mpStopAudio() override;
    void mpSetTimestampProvider(TVKTimestampProvider *aProvider) override;
    bool mpIsConnected() override { return connected; }
    void mpSetDongleProperties(QString aMacAddress, QString aSerialNumber, QString aFirmwareVersion) override;
    void mpSetUserName(QString aUserName) override;
    void mpSetMaximumFrameRate(unsigned int aFrameRate) override;
    void mpSetMaximumCPULoad(unsigned int aPercent) override;
    void mpSetVideoJPEGQuality(unsigned int aQuality) override;
    void mpSetMaximumResolution(QSize aResolution) override;
    void mpSetFrameRateControlEnabled(bool aEnabled) override;
    void mpSetAVSyncTestEnabled(bool aEnabled) override;
    void mpSetCodecType(TVKCodecType aCodecType) override;
    void mpSetCapturingEngineType(TVKCapturingEngineType aEngineType) override;
    void mpSetSenderSideScalingEnabled(bool aEnabled) override;
    void mpSetEncodingStatisticsLog(TVKEncoderSettings aSettings) override;
    void mpBackupComposition() override;
    void mpOnDesktopConfigChanged() override;
    void mpBitrateChangeRequest(float aTarget) override;
    void mpConnect() override;
    void mpDisconnect() override;

private:
    void record(const char *name, const QVariantList &arguments = {});
};

// Registers FakeProtocol as the driver of a protocol type while it lives and keeps the last one
// made (null once its connection deleted it). Each fake starts with the given connected flag.
class FakeProtocolMaker
{
public:
    explicit FakeProtocolMaker(BaseUnitConnection::ProtocolType type = BaseUnitConnection::ProtocolClassic,
                               bool connected = false);
    ~FakeProtocolMaker();
    FakeProtocolMaker(const FakeProtocolMaker &) = delete;
    FakeProtocolMaker &operator=(const FakeProtocolMaker &) = delete;

    FakeProtocol *last() const { return mvLast.data(); }

private:
    BaseUnitConnection::ProtocolType mvType;
    QPointer<FakeProtocol> mvLast;
};
