/*
 * Answers a device's crypto requests by passing the matching key of the stored identity to
 * FakeButtonProvider and giving the raw result back as base64 text.
 */
#include "ButtonDeviceIdentity.h"

#include "FakeButtonProvider.h"

#include <QByteArray>

namespace {

std::string base64(const std::string &data)
{
    // Empty stays empty. Otherwise the text has no line breaks, and 32 bytes become 44 characters.
    return data.empty() ? std::string() : QByteArray::fromStdString(data).toBase64().toStdString();
}

} // namespace

std::string ButtonDeviceIdentity::signature(const std::string &data)
{
    return base64(FakeButtonProvider::signSha1(mIdentity.privateKeyPem, data));
}

std::string ButtonDeviceIdentity::pairingCode(const std::string &data)
{
    return base64(FakeButtonProvider::hmacSha256(mIdentity.pairingKey, data));
}

std::string ButtonDeviceIdentity::sessionVerificationKey(const std::string &challenges)
{
    return base64(FakeButtonProvider::sessionKey(mIdentity.sessionSecret, challenges));
}
