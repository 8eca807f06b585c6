#include "ScreenGrabber.h"

namespace {
const char *const cPasswordVariable = "LUMICASTER_CLASSIC_PASSWORD";
const char *const cDefaultPassword = "rivaskon";
constexpr int cMaximumWidth = 1920;
constexpr int cMaximumHeight = 1080;
constexpr int cImageQuality = 85;
constexpr float cMaximumFrameRate = 30.0f;
constexpr int cBlankOnClientRequest = 2;
constexpr unsigned int cMaximumBandwidth = 1572864;

QString readPassword()
{
    const QByteArray configured = qgetenv(cPasswordVariable);
    return configured.isEmpty() ? QLatin1String(cDefaultPassword) : QString::fromUtf8(configured);
}
} // namespace

QString gfClassicServerPassword()
{
    static const QString password = readPassword();
    return password;
}

QString ScreenGrabber::mfPauseOverlay()
{
    const QString bar(QChar(0x275A));
    return QStringLiteral("<TVKOverlay margin='30' backgroundColor='#FF0000'><TVKOverlayImage "
                          "source=':/icons/icon.png' width='60%' horizontalAlign='center' "
                          "verticalAlign='center'/><TVKOverlayLabel text='%1%1' fontSize='20' "
                          "color='#FFFFFF' width='5%' horizontalAlign='left' "
                          "verticalAlign='bottom'/></TVKOverlay>")
        .replace(QLatin1String("%1"), bar);
}

ScreenGrabber::ScreenGrabber(const QString &address) : TVKServer(false)
{
    mpSetMaximumResolution(cMaximumWidth, cMaximumHeight);
    mpSetImageQuality(cImageQuality);
    mpSetMaximumFrameRate(cMaximumFrameRate);
    mpSetOffersAudio(false);
    mpSetMultiProcessorEnabled(true);
    mpSetFrameRateControlEnabled(true);
    mpSetCaptureAlphaBlending(false);
    mpSetKeyboardMouseControlAllowed(false);
    mpSetMouseGrabbingEnabled(true);
    mpSetCaptureFullScreen(true);
    mpSetBlankingPolicy(cBlankOnClientRequest);
    mpSetPassword(gfClassicServerPassword());
    mpSetDataConnectionEncrypted(true);
    mpSetDataConnectionCompressed(true);
    mpSetInputDesktopOverlay(mfPauseOverlay());
    mpSetMaximumBandwidth(cMaximumBandwidth);
    mpSetPaused(true);
    mpSetOutgoingConnections({qMakePair(address, QString())});
}

ScreenGrabber::~ScreenGrabber() = default;
