#pragma once

#include "ButtonControlCodec.h"
#include "ConfigCommand.h"
#include "SecureControlLink.h"
#include "TVKUSBConnection.h"

#include <QList>
#include <QStringList>

#include <atomic>
#include <memory>

// Whether the file at path begins with the four bytes "TRUE".
bool gfReadAuthFlagFile(const QString &path);

// The control connection to the Button on channel 1: turns the Button's answers and events into
// signals and offers one sending operation per request. Received bytes enter through
// mfTakeReceived and leave as whole messages through mfHandleMessage, so a framing layer (the
// secure mode) can sit in between.
class TVKUSBDongleConnection : public TVKUSBConnection
{
    Q_OBJECT
public:
    static constexpr const char *kAuthFlagMarker = "/.usbauth";

    TVKUSBDongleConnection(TVKUSBTunnelOwner *client, CBlockCircularBuffer *input,
                           CBlockCircularBuffer *output, const QString &name, bool secureMode,
                           const QString &rootCertificatePath, const QString &privateCertificatePath);
    ~TVKUSBDongleConnection() override;

    void mpConnect() override;
    void mpDisconnect() override;
    qint64 mpWriteData(const char *data, qint64 length) override;
    qint64 mpWriteData(const QByteArray &data) override;
    virtual bool mpStartAuthentication();
    virtual bool mpIsAuthenticated();
    bool mpIsAuthenticationSupported();
    bool mpIsSecureMode() const { return mvSecureMode; }

    void mpSetLEDs(int mode, bool blinking);
    void mpRequestConfigList(const QStringList &keys);
    void mpSetParameter(const QString &name, const QString &value);
    void mpRequestParameter(const QString &name);
    void mpOpenAudio(const QString &text);
    void mpCloseAudio();
    void mpSendSetLED(quint8 led, bool on, bool blinking);
    void mpSendCommand(quint8 type);
    void mpSendTimestampSync();
    void mpSendCloseMessage();
    void mpRequestSignSequence(const QByteArray &bytes);
    void mpRequestCertificate();
    void mpRequestSignHMACSequence(const QByteArray &bytes);
    void mpRequestSessionVerificationKey(const QByteArray &bytes);
    void mpRequestAudioGrabbing(gChannelID channel, bool on);

signals:
    void sgButtonPressed(gTime nEventTime);
    void sgButtonReleased(gTime nEventTime);
    void sgNetworkOn(gChannelID aChannelID);
    void sgNetworkOff(gChannelID aChannelID);
    void sgAuthenticated();
    void sgAuthenticationFailed();
    void sgCtrlCmdSetPairingACKReceived();
    void sgParameterValueRetreived(QString aParam, QString aValue);
    void sgCtrlCmdReturnExecCmdReceived(QString aLineReturn, bool endFlag);
    void sgCtrlCmdReturnDoButtonUpdateCmdReceived(bool ackFlag);
    void sgCtrlCmdReturnRemoveOldISOCmd(bool ackFlag);
    void sgCtrlCmdReturnSetConfigListReceived(bool ackFlag);
    void sgCtrlCmdReturnGetConfigListReceived(QList<ConfigCommand> aConfigReturn, bool ackFlag);
    void sgCtrlCmdReturnSetLEDReceived(bool ackFlag);
    void sgCtrlCmdReceived(int cmdID, QByteArray cmdPld);
    void sgPairingLockReceived(int subType, QString aValue);
    void sgSetMfctInfoReceived(QString aParam);
    void sgGetMfctInfoReceived(QString aParam, QString aValue);
    void sgGetBaseIPReceived(QString aBaseIP);
    void sgGetFileTsftACK(bool aTsftSuccess);
    void sgGetRFTestCmdResponse(gu8 subType, QByteArray returnData);
    void sgCtrlRFBWTestCmdResponse(QString aLineReturn, bool endFlag);
    void sgSetFix802dot11RateCmdResponse(bool successFlag);
    void sgGetKeyInstallResponse(bool ackFlag);
    void sgGetFileResponse(gu8 subType, QByteArray returnData);
    void sgGetSignSequenceResponse(gu8 errorFlag, QByteArray returnData);
    void sgGetSignHMACSequenceResponse(gu8 errorFlag, QByteArray returnData);
    void sgGetSessionVerificationKey(gu8 errorFlag, QByteArray returnData);
    void sgGetButtonUpdateFeedback(gu8 eventCode);
    void sgGetRunTestScriptsResponse(QString aLineReturn, bool endFlag);
    void sgGetCertificate(QByteArray certificateData);
    void sgGetButtonDiagnostic(QByteArray certificateData);
    void sgGetUnSupportedCmd(int cmdID);
    void sgGetCaptureAudioSettingsResponse(gu8 numberChannel, gu32 samplingRate, gu8 bitsPerSemple);
    void sgGetAudioGrabbingResponse(gu8 successFlag);
    void sgGetButtonErrorStatusUpdate(gu8 statusFlag);

protected:
    // Raw bytes from the channel. Plain mode parses them at once.
    virtual void mfTakeReceived(const QByteArray &bytes);
    // Appends already plain bytes and handles every whole message in the buffer.
    void mpParseDongleMessages(const QByteArray &plain);
    void mfHandleMessage(uint8_t type, const QByteArray &body);
    void mfSend(const QByteArray &message) { mpWriteData(message); }

    bool mvSecureMode = false;
    bool mvResyncPending = false;
    // The secure channel's certificates.
    QString mvRootCertificatePath;
    QString mvPrivateCertificatePath;
    bool mvAuthenticationSupported = true;

private slots:
    void mpOnDongleConnectionReadyRead();

private:
    // One handler per message group; each answers false for a type outside its group.
    bool mfHandleButtonEvent(uint8_t type, const QByteArray &body);
    bool mfHandleNetworkAnswer(uint8_t type, const QByteArray &body);
    bool mfHandleCommandAnswer(uint8_t type, const QByteArray &body);
    bool mfHandleDeviceInformation(uint8_t type, const QByteArray &body);
    bool mfHandleTimeAndAudio(uint8_t type, const QByteArray &body);
    bool mfHandleSecurityAnswer(uint8_t type, const QByteArray &body);
    bool mfIsEstablished() const { return mvSecureLink && mvSecureLink->mpIsEstablished(); }

    QByteArray mvPlainReceived;
    std::unique_ptr<SecureControlLink> mvSecureLink;
    // Set while the channel's own descriptor goes out on connecting: it names the channel to the
    // Button's multiplexer and is no control message.
    std::atomic<bool> mvSendingDescriptor{false};
    static ButtonControlCodec::ChunkCollector &certificateCollector();
    static ButtonControlCodec::ChunkCollector &diagnosticCollector();
};
