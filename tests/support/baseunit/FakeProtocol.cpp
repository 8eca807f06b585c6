#include "FakeProtocol.h"

namespace {

QString render(const QVariant &value)
{
    if (value.userType() == QMetaType::QSize) {
        const QSize size = value.toSize();
        return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    }
    if (value.userType() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return value.toString();
}

} // namespace

QStringList FakeProtocol::callsNamed(const QStringList &names) const
{
    QStringList picked;
    for (const QString &call : calls)
        if (names.contains(call.section(QLatin1Char('('), 0, 0)))
            picked << call;
    return picked;
}

void FakeProtocol::record(const char *name, const QVariantList &arguments)
{
    QStringList texts;
    for (const QVariant &argument : arguments)
        texts << render(argument);
    calls << QString::fromLatin1(name) + QLatin1Char('(') + texts.join(QLatin1Char(',')) + QLatin1Char(')');
}

void FakeProtocol::mpShowMessageOnDisplay(QString aTitle, QString aMessage)
{
    record("mpShowMessageOnDisplay", {aTitle, aMessage});
}
void FakeProtocol::mpAddToDisplay(bool aMeOnly)
{
    record("mpAddToDisplay", {aMeOnly});
}
void FakeProtocol::mpRemoveFromDisplay()
{
    record("mpRemoveFromDisplay");
}
void FakeProtocol::mpStartScreenGrabber(float aFrameRate, bool aAudioThroughButton)
{
    record("mpStartScreenGrabber", {double(aFrameRate), aAudioThroughButton});
}
void FakeProtocol::mpStopScreenGrabber()
{
    record("mpStopScreenGrabber");
}
void FakeProtocol::mpStartAudio()
{
    record("mpStartAudio");
}
void FakeProtocol::mpStopAudio()
{
    record("mpStopAudio");
}
void FakeProtocol::mpSetTimestampProvider(TVKTimestampProvider *aProvider)
{
    clock = aProvider;
    record("mpSetTimestampProvider", {aProvider ? QStringLiteral("clock") : QStringLiteral("null")});
}
void FakeProtocol::mpSetDongleProperties(QString aMacAddress, QString aSerialNumber, QString aFirmwareVersion)
{
    record("mpSetDongleProperties", {aMacAddress, aSerialNumber, aFirmwareVersion});
}
void FakeProtocol::mpSetUserName(QString aUserName)
{
    record("mpSetUserName", {aUserName});
}
void FakeProtocol::mpSetMaximumFrameRate(unsigned int aFrameRate)
{
    record("mpSetMaximumFrameRate", {aFrameRate});
}
void FakeProtocol::mpSetMaximumCPULoad(unsigned int aPercent)
{
    record("mpSetMaximumCPULoad", {aPercent});
}
void FakeProtocol::mpSetVideoJPEGQuality(unsigned int aQuality)
{
    record("mpSetVideoJPEGQuality", {aQuality});
}
void FakeProtocol::mpSetMaximumResolution(QSize aResolution)
{
    record("mpSetMaximumResolution", {aResolution});
}
void FakeProtocol::mpSetFrameRateControlEnabled(bool aEnabled)
{
    record("mpSetFrameRateControlEnabled", {aEnabled});
}
void FakeProtocol::mpSetAVSyncTestEnabled(bool aEnabled)
{
    record("mpSetAVSyncTestEnabled", {aEnabled});
}
void FakeProtocol::mpSetCodecType(TVKCodecType aCodecType)
{
    record("mpSetCodecType", {int(aCodecType)});
}
void FakeProtocol::mpSetCapturingEngineType(TVKCapturingEngineType aEngineType)
{
    record("mpSetCapturingEngineType", {int(aEngineType)});
}
void FakeProtocol::mpSetSenderSideScalingEnabled(bool aEnabled)
{
    record("mpSetSenderSideScalingEnabled", {aEnabled});
}
void FakeProtocol::mpSetEncodingStatisticsLog(TVKEncoderSettings aSettings)
{
    record("mpSetEncodingStatisticsLog", {aSettings.mvStatisticsEnabled, aSettings.mvOpenCLEnabled});
}
void FakeProtocol::mpBackupComposition()
{
    record("mpBackupComposition");
}
void FakeProtocol::mpOnDesktopConfigChanged()
{
    record("mpOnDesktopConfigChanged");
}
void FakeProtocol::mpBitrateChangeRequest(float aTarget)
{
    record("mpBitrateChangeRequest", {double(aTarget)});
}
void FakeProtocol::mpConnect()
{
    record("mpConnect");
}
void FakeProtocol::mpDisconnect()
{
    record("mpDisconnect");
}

FakeProtocolMaker::FakeProtocolMaker(BaseUnitConnection::ProtocolType type, bool connected) : mvType(type)
{
    ProtocolFactory::mpRegister(type, [this, connected](const ProtocolSetup &setup) {
        auto *fake = new FakeProtocol(setup);
        fake->connected = connected;
        mvLast = fake;
        return fake;
    });
}

FakeProtocolMaker::~FakeProtocolMaker()
{
    ProtocolFactory::mpRegister(mvType, nullptr);
}
