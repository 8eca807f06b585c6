#include "ButtonSecureFace.h"

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/dsa.h>
#include <cryptopp/eccrypto.h>
#include <cryptopp/filters.h>
#include <cryptopp/gcm.h>
#include <cryptopp/oids.h>
#include <cryptopp/osrng.h>
#include <cryptopp/sha.h>

#include <vector>

namespace buttonemu {

using namespace CryptoPP;

namespace {

using Bytes = std::string;

// ---- a small DER reader, enough for X.509 certificates

struct Tlv
{
    uint8_t tag = 0;
    size_t headerLength = 0;
    size_t contentLength = 0;
    const uint8_t *start = nullptr;
    const uint8_t *content() const { return start + headerLength; }
    size_t wholeLength() const { return headerLength + contentLength; }
};

// Reads the element at p, which must end before end; advances p past it.
bool readTlv(const uint8_t *&p, const uint8_t *end, Tlv &tlv)
{
    if (end - p < 2)
        return false;
    tlv.start = p;
    tlv.tag = p[0];
    size_t length = p[1];
    size_t header = 2;
    if (length & 0x80) {
        const size_t count = length & 0x7F;
        if (count == 0 || count > 4 || size_t(end - p) < 2 + count)
            return false;
        length = 0;
        for (size_t i = 0; i < count; ++i)
            length = (length << 8) | p[2 + i];
        header += count;
    }
    if (size_t(end - p) - header < length)
        return false;
    tlv.headerLength = header;
    tlv.contentLength = length;
    p += header + length;
    return true;
}

struct Certificate
{
    Bytes tbs;           // the signed part, whole
    Bytes signatureDer;  // the issuer's DER ECDSA signature
    Bytes publicKeyInfo; // SubjectPublicKeyInfo, whole
};

bool parseCertificate(const Bytes &der, Certificate &certificate)
{
    const auto *p = reinterpret_cast<const uint8_t *>(der.data());
    const uint8_t *end = p + der.size();
    Tlv outer, tbs, algorithm, signature;
    if (!readTlv(p, end, outer) || outer.tag != 0x30)
        return false;
    const uint8_t *q = outer.content();
    const uint8_t *outerEnd = q + outer.contentLength;
    if (!readTlv(q, outerEnd, tbs) || tbs.tag != 0x30 || !readTlv(q, outerEnd, algorithm) ||
        !readTlv(q, outerEnd, signature) || signature.tag != 0x03 || signature.contentLength < 2 ||
        signature.content()[0] != 0)
        return false;
    certificate.tbs.assign(reinterpret_cast<const char *>(tbs.start), tbs.wholeLength());
    certificate.signatureDer.assign(reinterpret_cast<const char *>(signature.content() + 1),
                                    signature.contentLength - 1);
    // version [0] (optional), serial, algorithm, issuer, validity, subject, subjectPublicKeyInfo
    const uint8_t *r = tbs.content();
    const uint8_t *tbsEnd = r + tbs.contentLength;
    Tlv field;
    if (!readTlv(r, tbsEnd, field))
        return false;
    if (field.tag == 0xA0 && !readTlv(r, tbsEnd, field))
        return false;
    for (int i = 0; i < 5; ++i)
        if (!readTlv(r, tbsEnd, field))
            return false;
    if (field.tag != 0x30)
        return false;
    certificate.publicKeyInfo.assign(reinterpret_cast<const char *>(field.start), field.wholeLength());
    return true;
}

Bytes base64Decode(const Bytes &text)
{
    Bytes out;
    StringSource(text, true, new Base64Decoder(new StringSink(out)));
    return out;
}

Bytes base64Encode(const Bytes &bytes)
{
    Bytes out;
    StringSource(bytes, true, new Base64Encoder(new StringSink(out), false));
    return out;
}

Bytes pemToDer(const Bytes &pem)
{
    Bytes body;
    size_t at = 0;
    while (at < pem.size()) {
        size_t next = pem.find('\n', at);
        if (next == Bytes::npos)
            next = pem.size();
        const Bytes line = pem.substr(at, next - at);
        if (line.rfind("-----", 0) != 0)
            body += line;
        at = next + 1;
    }
    return base64Decode(body);
}

template <class Key> bool loadKey(Key &key, const Bytes &der)
{
    try {
        StringSource source(der, true);
        key.Load(source);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

template <class VerifierType>
bool verifyDer(const VerifierType &verifier, const Bytes &message, const Bytes &signatureDer)
{
    std::vector<uint8_t> plain(verifier.SignatureLength());
    try {
        const size_t n = DSAConvertSignatureFormat(plain.data(), plain.size(), DSA_P1363,
                                                   reinterpret_cast<const uint8_t *>(signatureDer.data()),
                                                   signatureDer.size(), DSA_DER);
        return n == plain.size() && verifier.VerifyMessage(reinterpret_cast<const uint8_t *>(message.data()),
                                                           message.size(), plain.data(), plain.size());
    } catch (const Exception &) {
        return false;
    }
}

uint16_t readU16(const Bytes &b, size_t at)
{
    return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1]));
}

void putU16(Bytes &b, size_t at, size_t value)
{
    b[at] = char((value >> 8) & 0xFF);
    b[at + 1] = char(value & 0xFF);
}

OID curveOf(int nid)
{
    return nid == ButtonSecureFace::kSect283r1 ? ASN1::sect283r1() : ASN1::sect283k1();
}

void makeIv(uint8_t iv[16], uint32_t counter, const uint8_t key[32])
{
    iv[0] = uint8_t(counter >> 24);
    iv[1] = uint8_t(counter >> 16);
    iv[2] = uint8_t(counter >> 8);
    iv[3] = uint8_t(counter);
    std::copy(key + 20, key + 32, iv + 4);
}

} // namespace

struct ButtonSecureFace::Keys
{
    AutoSeededRandomPool rng;
    ECDSA<ECP, SHA1>::PrivateKey signingKey;
    ECDSA<ECP, SHA256>::PublicKey rootKey;
};

ButtonSecureFace::ButtonSecureFace() : mKeys(new Keys)
{
}
ButtonSecureFace::~ButtonSecureFace() = default;

bool ButtonSecureFace::loadIdentity(const std::string &certificatePem, const std::string &privateKeyPem,
                                    const std::string &rootPem)
{
    Certificate root;
    if (!parseCertificate(pemToDer(rootPem), root) || !loadKey(mKeys->rootKey, root.publicKeyInfo) ||
        !loadKey(mKeys->signingKey, pemToDer(privateKeyPem)))
        return false;
    mCertificatePem = certificatePem;
    return true;
}

std::string ButtonSecureFace::signFrame(const std::string &signedPart) const
{
    ECDSA<ECP, SHA1>::Signer signer(mKeys->signingKey);
    std::vector<uint8_t> plain(signer.MaxSignatureLength());
    const size_t plainLength = signer.SignMessage(
        mKeys->rng, reinterpret_cast<const uint8_t *>(signedPart.data()), signedPart.size(), plain.data());
    std::vector<uint8_t> der(plainLength + 16);
    const size_t derLength =
        DSAConvertSignatureFormat(der.data(), der.size(), DSA_DER, plain.data(), plainLength, DSA_P1363);
    const Bytes text = base64Encode(Bytes(reinterpret_cast<const char *>(der.data()), derLength));
    return signedPart + char(uint8_t(text.size())) + text;
}

std::string ButtonSecureFace::errorFrame(const std::string &text)
{
    Bytes frame("\xF0\x05\x00\x00", 4);
    putU16(frame, 2, text.size() + 4);
    return frame + text;
}

ButtonSecureFace::Check ButtonSecureFace::answerRequest(const std::string &request, std::string &response,
                                                        int answerNid)
{
    response.clear();
    if (request.size() < 8 || uint8_t(request[0]) != 0xF0 || request[1] != 1)
        return Check::Malformed;
    const size_t size = readU16(request, 2);
    const int nid = readU16(request, 4);
    const size_t keyLength = readU16(request, 6);
    if (size < 8 || size >= request.size() || size + 1 + uint8_t(request[size]) != request.size() ||
        keyLength < 2 || 8 + keyLength > size)
        return Check::Malformed;
    if (nid != kSect283k1)
        return Check::UnsupportedCurve;

    Certificate client;
    if (!parseCertificate(pemToDer(base64Decode(request.substr(8 + keyLength, size - 8 - keyLength))),
                          client))
        return Check::Malformed;
    ECDSA<ECP, SHA256>::Verifier rootVerifier(mKeys->rootKey);
    if (!verifyDer(rootVerifier, client.tbs, client.signatureDer))
        return Check::UntrustedCertificate;
    ECDSA<ECP, SHA1>::PublicKey clientKey;
    if (!loadKey(clientKey, client.publicKeyInfo))
        return Check::Malformed;
    const Bytes signature = base64Decode(request.substr(size + 1));
    if (!verifyDer(ECDSA<ECP, SHA1>::Verifier(clientKey), request.substr(0, size), signature))
        return Check::BadSignature;

    // The agreement always runs on the requested curve; answering on another one is for tests of the
    // client's curve check, whose session must then never be used.
    const int replyNid = answerNid ? answerNid : nid;
    // Plain ECDH, as the client derives it: no cofactor multiplication.
    ECDH<EC2N, NoCofactorMultiplication>::Domain agreement(curveOf(nid));
    ECDH<EC2N, NoCofactorMultiplication>::Domain reply(curveOf(replyNid));
    SecByteBlock privateKey(agreement.PrivateKeyLength()), publicKey(agreement.PublicKeyLength());
    agreement.GenerateKeyPair(mKeys->rng, privateKey, publicKey);
    SecByteBlock replyPrivate(reply.PrivateKeyLength()), replyPublic(reply.PublicKeyLength());
    if (replyNid == nid) {
        replyPublic = publicKey;
    } else {
        reply.GenerateKeyPair(mKeys->rng, replyPrivate, replyPublic);
    }
    const Bytes peerPoint = request.substr(9, keyLength - 1);
    SecByteBlock shared(agreement.AgreedValueLength());
    if (peerPoint.size() != agreement.PublicKeyLength() ||
        !agreement.Agree(shared, privateKey, reinterpret_cast<const uint8_t *>(peerPoint.data())))
        return Check::Malformed;
    SHA256().CalculateDigest(mSessionKey, shared, shared.size());
    mSendCounter = mReceiveCounter = (uint32_t(mSessionKey[16]) << 24) | (uint32_t(mSessionKey[17]) << 16) |
                                     (uint32_t(mSessionKey[18]) << 8) | mSessionKey[19];
    mEstablished = true;

    Bytes part("\xF0\x02\x00\x00", 4);
    part += char(replyNid >> 8);
    part += char(replyNid & 0xFF);
    part += Bytes(2, '\0');
    putU16(part, 6, replyPublic.size() + 1);
    part += '\x04';
    part.append(reinterpret_cast<const char *>(replyPublic.data()), replyPublic.size());
    part += base64Encode(mCertificatePem);
    putU16(part, 2, part.size());
    mLastSignedPart = part;
    response = signFrame(part);
    return Check::Accepted;
}

std::string ButtonSecureFace::encrypt(const std::string &plain)
{
    uint8_t iv[16];
    makeIv(iv, mSendCounter++, mSessionKey);
    GCM<AES>::Encryption cipher;
    cipher.SetKeyWithIV(mSessionKey, sizeof mSessionKey, iv, sizeof iv);
    Bytes frame("\xF0\x04\x00\x00", 4);
    putU16(frame, 2, plain.size() + 20);
    Bytes body(plain.size() + 16, '\0');
    auto *out = reinterpret_cast<uint8_t *>(&body[0]);
    cipher.EncryptAndAuthenticate(out, out + plain.size(), 16, iv, sizeof iv, nullptr, 0,
                                  reinterpret_cast<const uint8_t *>(plain.data()), plain.size());
    return frame + body;
}

bool ButtonSecureFace::decrypt(const std::string &frame, std::string &plain)
{
    plain.clear();
    if (!mEstablished || frame.size() < 20 || uint8_t(frame[0]) != 0xF0 || frame[1] != 4 ||
        readU16(frame, 2) != frame.size())
        return false;
    const size_t n = frame.size() - 20;
    uint8_t iv[16];
    makeIv(iv, mReceiveCounter, mSessionKey);
    GCM<AES>::Decryption cipher;
    cipher.SetKeyWithIV(mSessionKey, sizeof mSessionKey, iv, sizeof iv);
    Bytes out(n, '\0');
    const auto *in = reinterpret_cast<const uint8_t *>(frame.data()) + 4;
    if (!cipher.DecryptAndVerify(reinterpret_cast<uint8_t *>(&out[0]), in + n, 16, iv, sizeof iv, nullptr, 0,
                                 in, n))
        return false;
    ++mReceiveCounter;
    plain = out;
    return true;
}

void ButtonSecureFace::endSession()
{
    mEstablished = false;
    std::fill(std::begin(mSessionKey), std::end(mSessionKey), 0);
}

} // namespace buttonemu
