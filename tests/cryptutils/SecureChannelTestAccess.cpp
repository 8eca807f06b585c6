/*
 * Sets a secure channel's keys, session and counters directly, without an authentication exchange,
 * and reads back its session key and IV. It also runs a Python reference script, so that a test
 * can compare the channel's results with an independent answer for the same inputs.
 */
#include "SecureChannelTestAccess.h"

#include "CryptoTestSupport.h"

#include <openssl/bio.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstring>

bool secureCommunicationCtrlTestAccess::installOwnKey(secureCommunicationCtrl &channel,
                                                      const QByteArray &privateKeyPem)
{
    cryptutils::BioPtr bio(BIO_new_mem_buf(privateKeyPem.constData(), privateKeyPem.size()));
    EVP_PKEY *key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    // Until the reset below takes it over, the key belongs to this function. Freeing a null key
    // does nothing, so a parse failure and a key of another type share one exit.
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_EC) {
        EVP_PKEY_free(key);
        return false;
    }
    channel.mOwnKey.reset(key);
    // Drops a context that may belong to the previous key.
    channel.mOwnKeyContext.reset();
    return true;
}

bool secureCommunicationCtrlTestAccess::installPeerKey(secureCommunicationCtrl &channel, int nid,
                                                       const QByteArray &point)
{
    // The key field of an authentication frame: a leading 04, then the encoded point.
    const QByteArray field = QByteArray(1, '\x04') + point;
    return channel.DecodePeerPublicKey(nid, reinterpret_cast<const unsigned char *>(field.constData()),
                                       field.size());
}

void secureCommunicationCtrlTestAccess::installSession(secureCommunicationCtrl &channel,
                                                       const QByteArray &sessionKey, uint32_t sendCounter,
                                                       uint32_t receiveCounter)
{
    // Cleared first, so that a key shorter than the array is padded with zeros instead of keeping
    // old bytes; a longer key is cut.
    std::memset(channel.mSessionKey, 0, sizeof channel.mSessionKey);
    std::memcpy(channel.mSessionKey, sessionKey.constData(),
                std::min(size_t(sessionKey.size()), sizeof channel.mSessionKey));
    channel.mSendCounter = sendCounter;
    channel.mReceiveCounter = receiveCounter;
    // Assigned, not added, so flags left from an earlier failure disappear.
    channel.mStateFlags =
        secureCommunicationCtrl::AuthRequestSent | secureCommunicationCtrl::AuthResponseAccepted;
}

QByteArray secureCommunicationCtrlTestAccess::sessionKey(const secureCommunicationCtrl &channel)
{
    return QByteArray(reinterpret_cast<const char *>(channel.mSessionKey), int(sizeof channel.mSessionKey));
}

QByteArray secureCommunicationCtrlTestAccess::iv(secureCommunicationCtrl &channel, uint32_t counter)
{
    // Overwrites the channel's mIV, which is why the channel is not const here.
    channel.ComputeIV(counter);
    return QByteArray(reinterpret_cast<const char *>(channel.mIV), int(sizeof channel.mIV));
}

QByteArray katReference(const QStringList &arguments, const QByteArray &input)
{
    const ToolResult result = runTool(
        QStringLiteral("python3"), QStringList{QStringLiteral(LUMI_KAT_REFERENCE_SCRIPT)} + arguments, input);
    // Failure and an empty answer look the same to the caller.
    return result.exitCode == 0 ? result.output : QByteArray();
}

QList<QByteArray> katReferenceFrames(const QByteArray &sessionKey, uint32_t counter, int piece,
                                     const QByteArray &plain)
{
    const QByteArray output = katReference({QStringLiteral("frames"), QString::fromLatin1(sessionKey.toHex()),
                                            QString::number(counter), QString::number(piece)},
                                           plain);
    QList<QByteArray> frames;
    // The script prints one frame per line in hex; the empty piece after the last newline is no
    // frame and is skipped.
    for (const QByteArray &line : output.split('\n'))
        if (!line.isEmpty())
            frames << QByteArray::fromHex(line);
    return frames;
}
