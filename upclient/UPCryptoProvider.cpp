#include "UPCryptoProvider.h"

#include "CipherLibrary.h"
#include "ICLoggerModel.h"
#include "Signer.h"
#include "TVKAbstractConnectionChannel.h"
#include "TVKUSBDongleConnection.h"

#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

constexpr int kMacKeyLength = 32;

std::string toStd(const QByteArray &bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

} // namespace

std::string gfHmacSha256Base64(const std::string &keyBase64, const unsigned char *data, int length)
{
    std::string key = Base64Decode(keyBase64.c_str());
    if (key.size() < size_t(kMacKeyLength)) {
        // A short key would be read past its end; an empty code fails the peer's check instead.
        OPENSSL_cleanse(&key[0], key.size());
        return std::string();
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    const unsigned char *result =
        HMAC(EVP_sha256(), key.data(), kMacKeyLength, data, size_t(length < 0 ? 0 : length), mac, &macLength);
    OPENSSL_cleanse(&key[0], key.size());
    if (!result || macLength != 32)
        return "ERROR";
    return Base64Encode(mac, int(macLength));
}

UPCryptoProvider::UPCryptoProvider(TVKUSBDongleConnection *dongleConnection, const QString &caCertificatePath)
    : mvDongleConnection(dongleConnection)
{
    if (dongleConnection) {
        connect(dongleConnection, &TVKUSBDongleConnection::sgGetSignSequenceResponse, this,
                &UPCryptoProvider::onSignSequenceResponse);
        connect(dongleConnection, &TVKUSBDongleConnection::sgGetSignHMACSequenceResponse, this,
                &UPCryptoProvider::onSignHMACSequenceResponse);
        connect(dongleConnection, &TVKUSBDongleConnection::sgGetCertificate, this,
                &UPCryptoProvider::onGetCertificate);
        connect(dongleConnection, &TVKUSBDongleConnection::sgGetSessionVerificationKey, this,
                &UPCryptoProvider::onGetSessionVerificationKey);
        dongleConnection->mpRequestCertificate();
    }
    QFile file(caCertificatePath);
    if (file.open(QIODevice::ReadOnly))
        mvCaCertificate = toStd(file.readAll());
}

UPCryptoProvider::~UPCryptoProvider()
{
    gfLog(gLogDebug, QStringLiteral("[UPCryptoProvider::~UPCryptoProvider]"));
}

void UPCryptoProvider::setChannel(TVKAbstractConnectionChannel *channel)
{
    mvChannel = channel;
}

void UPCryptoProvider::stopRecordingReceivedData()
{
    if (mvChannel)
        mvChannel->stopRecordingReceivedData();
}

std::string UPCryptoProvider::getReceivedData()
{
    return mvChannel ? toStd(mvChannel->getRecordedReceivedData()) : std::string();
}

void UPCryptoProvider::stopRecordingSentData()
{
    if (mvChannel)
        mvChannel->stopRecordingSentData();
}

std::string UPCryptoProvider::getSentData()
{
    return mvChannel ? toStd(mvChannel->getRecordedSentData()) : std::string();
}

void UPCryptoProvider::signHMACSequence(const unsigned char *data, int length, int context)
{
    if (!mvDongleConnection)
        return;
    mvRequestContext = context;
    mvDongleConnection->mpRequestSignHMACSequence(QByteArray(reinterpret_cast<const char *>(data), length));
}

void UPCryptoProvider::computeMessageAuth(const std::string &key, const unsigned char *data, int length,
                                          int context)
{
    if (!mvListener)
        return;
    const std::string mac = key.empty() ? std::string() : gfHmacSha256Base64(key, data, length);
    mvListener->signHMACSequenceEvent(context, mac);
}

void UPCryptoProvider::signSequence(const unsigned char *data, int length, int context)
{
    if (!mvDongleConnection)
        return;
    mvRequestContext = context;
    mvDongleConnection->mpRequestSignSequence(QByteArray(reinterpret_cast<const char *>(data), length));
}

void UPCryptoProvider::requestSessionVerificationKey(const unsigned char *serverChallenge,
                                                     const unsigned char *clientChallenge, int context)
{
    if (!mvDongleConnection)
        return;
    mvRequestContext = context;
    QByteArray challenges(reinterpret_cast<const char *>(serverChallenge), 32);
    challenges.append(reinterpret_cast<const char *>(clientChallenge), 32);
    mvDongleConnection->mpRequestSessionVerificationKey(challenges);
}

void UPCryptoProvider::onSignSequenceResponse(gu8, QByteArray returnData)
{
    if (mvListener)
        mvListener->signSequenceEvent(mvRequestContext, toStd(returnData));
}

void UPCryptoProvider::onSignHMACSequenceResponse(gu8, QByteArray returnData)
{
    if (mvListener)
        mvListener->signHMACSequenceEvent(mvRequestContext, toStd(returnData));
}

void UPCryptoProvider::onGetSessionVerificationKey(gu8, QByteArray returnData)
{
    if (mvListener)
        mvListener->sessionVerificationKeyEvent(mvRequestContext, toStd(returnData));
}

void UPCryptoProvider::onGetCertificate(QByteArray certificateData)
{
    Signer signer;
    if (!signer.loadCertFromBuffer(certificateData.constData(), unsigned(certificateData.size()))) {
        gfLog(gLogError, QStringLiteral("[UPCryptoProvider::onGetCertificate] Could not load certificate."));
        return;
    }
    mvOwnCertificate = signer.getCertBase64();
}
