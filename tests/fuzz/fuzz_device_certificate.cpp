// The Base Unit's side of device-certificate authentication into the client's box, then the same
// fields into the server's half. The first byte holds switches, the rest is lines of fields:
//   server challenge | negotiation code | perform code | certificate | signature | verify code
// Base64 texts as the peer sends them. Switches:
//   bit 0 the keyed codes are the ones the provider computes (else the lines)
//   bit 1 the certificate is the Base Unit's genuine one, its DER bytes changed by the certificate
//         line: each 3 bytes (offset, 2 bytes big-endian; value) replace one byte
//   bit 2 the signature is the Base Unit's genuine one over the two challenges (else the line)
//   bit 3 the server challenge is a genuine 32 bytes (else the line)
// The certificate authority and the Base Unit's key and certificate are made when the target starts.
// The provider answers each request later, as the Button does: after the event that asked.
#include "CipherLibrary.h"
#include "DeviceCertificateAuthenticationBox.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace unifiedprotocol;

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertificatePtr = std::unique_ptr<X509, decltype(&X509_free)>;

const char *const Mac = "bWFj";
const char *const SessionKey = "c2Vzc2lvbiBrZXk=";

std::string base64(const std::string &bytes)
{
    return Base64Encode(bytes.data(), int(bytes.size()));
}

void addExtension(X509 *certificate, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension || X509_add_ext(certificate, extension, -1) != 1)
        std::abort();
    X509_EXTENSION_free(extension);
}

// A certificate for the key, signed by the issuer's key (self-signed without an issuer).
CertificatePtr issue(EVP_PKEY *key, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey, long serial)
{
    CertificatePtr certificate(X509_new(), X509_free);
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600L * 24 * 365);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME *name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName),
                               -1, -1, 0);
    X509 *signer = issuer ? issuer : certificate.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
    addExtension(certificate.get(), signer, NID_basic_constraints,
                 issuer ? "critical,CA:FALSE" : "critical,CA:TRUE");
    if (!issuer)
        addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    if (X509_sign(certificate.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0)
        std::abort();
    return certificate;
}

std::string pem(X509 *certificate)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(bio.get(), certificate);
    char *text = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &text);
    return std::string(text, size_t(length));
}

std::string der(X509 *certificate)
{
    unsigned char *bytes = nullptr;
    const int length = i2d_X509(certificate, &bytes);
    std::string out(reinterpret_cast<const char *>(bytes), size_t(std::max(length, 0)));
    OPENSSL_free(bytes);
    return out;
}

// The PEM text of DER bytes, whatever they hold.
std::string pemOfDer(const std::string &bytes)
{
    std::string text = "-----BEGIN CERTIFICATE-----\n";
    const std::string encoded = base64(bytes);
    for (size_t at = 0; at < encoded.size(); at += 64)
        text += encoded.substr(at, 64) + "\n";
    return text + "-----END CERTIFICATE-----\n";
}

// The authority, and the Base Unit's key and certificate issued by it.
struct Pki
{
    Pki()
        : authorityKey(EVP_EC_gen("prime256v1"), EVP_PKEY_free),
          baseUnitKey(EVP_EC_gen("prime256v1"), EVP_PKEY_free),
          authority(issue(authorityKey.get(), "Fuzz authority", nullptr, nullptr, 1)),
          baseUnit(issue(baseUnitKey.get(), "Fuzz Base Unit", authority.get(), authorityKey.get(), 2)),
          authorityPem(pem(authority.get())), baseUnitDer(der(baseUnit.get()))
    {
    }

    // ECDSA over SHA-1, Base64 of DER, as the Base Unit signs.
    std::string sign(const std::string &bytes) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        size_t length = 0;
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
        if (EVP_DigestSignInit(context.get(), nullptr, EVP_sha1(), nullptr, baseUnitKey.get()) != 1 ||
            EVP_DigestSign(context.get(), nullptr, &length, data, bytes.size()) != 1)
            std::abort();
        std::string signature(length, '\0');
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(&signature[0]), &length, data,
                       bytes.size());
        signature.resize(length);
        return base64(signature);
    }

    KeyPtr authorityKey;
    KeyPtr baseUnitKey;
    CertificatePtr authority;
    CertificatePtr baseUnit;
    std::string authorityPem;
    std::string baseUnitDer;
};

// Answers every request with fixed texts, once the harness lets it.
class LaterProvider : public CryptoProvider
{
public:
    explicit LaterProvider(const Pki &pki) : mPki(pki) {}

    void answerAll()
    {
        while (!mAnswers.empty()) {
            std::vector<std::function<void(CryptoProviderListener *)>> answers;
            answers.swap(mAnswers);
            for (auto &answer : answers)
                if (mListener)
                    answer(mListener);
        }
    }

    bool isAvailable() override { return true; }
    std::string getCertificate() override { return base64(pemOfDer(mPki.baseUnitDer)); }
    std::string getCACertificate() override { return mPki.authorityPem; }
    void stopRecordingReceivedData() override {}
    std::string getReceivedData() override { return "received"; }
    void stopRecordingSentData() override {}
    std::string getSentData() override { return "sent"; }
    void signHMACSequence(const unsigned char *, int, int context) override
    {
        later(&Listener::signHMACSequenceEvent, context, Mac);
    }
    void computeMessageAuth(const std::string &, const unsigned char *, int, int context) override
    {
        later(&Listener::signHMACSequenceEvent, context, Mac);
    }
    void signSequence(const unsigned char *, int, int context) override
    {
        later(&Listener::signSequenceEvent, context, "c2lnbmF0dXJl");
    }
    std::string getSessionSecret() override { return SessionKey; }
    void requestSessionVerificationKey(const unsigned char *, const unsigned char *, int context) override
    {
        later(&Listener::sessionVerificationKeyEvent, context, SessionKey);
    }
    bool reservedCheck(int) override { return false; }
    void setListener(CryptoProviderListener *listener) override { mListener = listener; }

private:
    using Listener = CryptoProviderListener;
    void later(void (Listener::*event)(int, std::string), int context, const char *result)
    {
        mAnswers.push_back([=](Listener *listener) { (listener->*event)(context, result); });
    }

    const Pki &mPki;
    CryptoProviderListener *mListener = nullptr;
    std::vector<std::function<void(CryptoProviderListener *)>> mAnswers;
};

// Keeps what the box asks to send: the client's challenge is in its perform request.
struct Messages : AuthenticationBoxEventListener
{
    void sendAuthenticationVerRequest(std::string) override {}
    void sendAuthenticationPerRequest(AuthenticationMessage message) override { performRequest = message; }
    void sendAuthenticationNegResponse(AuthenticationMessage) override {}
    void sendAuthenticationPerResponse(AuthenticationMessage) override {}
    void sendAuthenticationVerResponse(std::string) override {}
    void verifyServerChallengeSlot(bool) override {}
    void verifyServerResponseSlot(bool ok) override { peerAccepted = ok; }
    void verifyServerDoneSlot(bool) override {}
    void verifyClientResponseSlot(bool) override {}
    void verifyClientDoneSlot(bool) override {}

    AuthenticationMessage performRequest;
    bool peerAccepted = false;
};

std::vector<std::string> linesOf(const uint8_t *data, size_t size, size_t count)
{
    std::vector<std::string> lines(count);
    const std::string all(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    for (size_t i = 0; i < count && start <= all.size(); ++i) {
        const size_t end = all.find('\n', start);
        lines[i] = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::string editedCertificate(const std::string &genuineDer, const std::string &edits)
{
    std::string bytes = genuineDer;
    for (size_t at = 0; at + 3 <= edits.size(); at += 3) {
        const size_t offset = (size_t(uint8_t(edits[at])) << 8 | uint8_t(edits[at + 1])) % bytes.size();
        bytes[offset] = edits[at + 2];
    }
    return base64(pemOfDer(bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Pki pki;
    if (size == 0)
        return 0;
    const uint8_t switches = data[0];
    std::vector<std::string> field = linesOf(data + 1, size - 1, 6);
    std::string &challenge = field[0], &negotiationCode = field[1], &performCode = field[2];
    std::string &certificate = field[3], &signature = field[4], &verifyCode = field[5];
    if (switches & 1)
        negotiationCode = performCode = verifyCode = Mac;
    if (switches & 2)
        certificate = editedCertificate(pki.baseUnitDer, certificate);
    if (switches & 8)
        challenge = base64(std::string(32, '\x5a'));

    LaterProvider provider(pki);
    Messages messages;
    {
        DeviceCertificateAuthenticationBox client(&provider);
        client.setEventListener(&messages);
        client.receiveNegotiationResponse(challenge, negotiationCode);
        provider.answerAll();
        client.sendPerformRequest();
        provider.answerAll();
        if (switches & 4) {
            const std::string clientChallenge =
                Base64Decode(messages.performRequest["clientChallenge"].c_str());
            signature = pki.sign(clientChallenge + Base64Decode(challenge.c_str()));
        }
        client.receivePerformResponse(performCode, certificate, signature);
        provider.answerAll();
        // Nobody but the Base Unit's key can sign this session's challenges.
        if (messages.peerAccepted && !(switches & 4))
            __builtin_trap();
        client.sendVerifyRequest();
        provider.answerAll();
        client.receiveVerifyResponse(verifyCode);
        provider.answerAll();
    }
    {
        DeviceCertificateAuthenticationBox server(&provider);
        server.setEventListener(&messages);
        server.receiveNegotiationRequest();
        provider.answerAll();
        server.receivePerformRequest(certificate, challenge, signature, performCode);
        provider.answerAll();
        server.sendPerformResponse();
        provider.answerAll();
        server.receiveVerifyRequest(verifyCode);
        provider.answerAll();
        server.sendVerifyResponse();
        provider.answerAll();
    }
    return 0;
}
