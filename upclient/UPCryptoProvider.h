#pragma once

#include "ConfigCommand.h"
#include "CryptoProvider.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <string>

class TVKAbstractConnectionChannel;
class TVKUSBDongleConnection;

// HMAC-SHA256 over the data, keyed with the first 32 bytes of the Base64-decoded key, as Base64
// text. Empty when the key decodes to fewer than 32 bytes; "ERROR" when the MAC cannot be computed.
std::string gfHmacSha256Base64(const std::string &keyBase64, const unsigned char *data, int length);

// The device-certificate box's crypto provider on the client: signatures, keyed codes under the
// pairing key and the session verification key come from the Button (requests 46, 51, 53; its
// certificate from 47), the session MACs are computed here, and the records of exchanged bytes come
// from the protocol channel. Without a Button connection requests are dropped and never answered.
// One request is outstanding at a time: every answer carries the context of the latest request.
// Lives on the session owner's thread; the Button's answers arrive there through queued signals.
class UPCryptoProvider : public QObject, public unifiedprotocol::CryptoProvider
{
    Q_OBJECT
public:
    // The certificate file holds the authority's PEM certificate (":/caCertificate" in the program).
    UPCryptoProvider(TVKUSBDongleConnection *dongleConnection, const QString &caCertificatePath);
    ~UPCryptoProvider() override;

    // The channel whose records are handed out (not owned); null detaches it.
    void setChannel(TVKAbstractConnectionChannel *channel);

    bool isAvailable() override { return true; }
    std::string getCertificate() override { return mvOwnCertificate; }
    std::string getCACertificate() override { return mvCaCertificate; }
    void stopRecordingReceivedData() override;
    std::string getReceivedData() override;
    void stopRecordingSentData() override;
    std::string getSentData() override;
    void signHMACSequence(const unsigned char *data, int length, int context) override;
    void computeMessageAuth(const std::string &key, const unsigned char *data, int length,
                            int context) override;
    void signSequence(const unsigned char *data, int length, int context) override;
    std::string getSessionSecret() override { return std::string(); }
    void requestSessionVerificationKey(const unsigned char *serverChallenge,
                                       const unsigned char *clientChallenge, int context) override;
    bool reservedCheck(int) override { return true; }
    void setListener(unifiedprotocol::CryptoProviderListener *listener) override { mvListener = listener; }

    int requestContext() const { return mvRequestContext; }

private slots:
    void onSignSequenceResponse(gu8 errorFlag, QByteArray returnData);
    void onSignHMACSequenceResponse(gu8 errorFlag, QByteArray returnData);
    void onGetSessionVerificationKey(gu8 errorFlag, QByteArray returnData);
    void onGetCertificate(QByteArray certificateData);

private:
    QPointer<TVKUSBDongleConnection> mvDongleConnection;
    QPointer<TVKAbstractConnectionChannel> mvChannel;
    std::string mvOwnCertificate;
    std::string mvCaCertificate;
    unifiedprotocol::CryptoProviderListener *mvListener = nullptr;
    int mvRequestContext = 3;
};
