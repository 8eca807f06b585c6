#include "TVKSessionCipher.h"

#include "ICLoggerModel.h"

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>
#include <cryptopp/queue.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {
constexpr int cKeyBytes = 16;
// Longer moduli only cost time: encrypting under a key whose modulus and exponent run to tens of
// thousands of bits takes the admin thread minutes.
constexpr unsigned int cMaximumModulusBits = 8192;
constexpr int cLineLength = 72;
const char *const cDefaultIv = "5c7d0a2f68b4e1d9730f4c26a95e8b1d";
const char *const cIvVariable = "LUMICASTER_CLASSIC_IV";

using Encryptor = CryptoPP::RSAES_OAEP_SHA_Encryptor;
using Decryptor = CryptoPP::RSAES_OAEP_SHA_Decryptor;

struct CipherFailure : std::exception
{
    explicit CipherFailure(const char *reason) : mvReason(reason) {}
    const char *what() const noexcept override { return mvReason; }
    const char *mvReason;
};

void writeError(const char *function, const char *reason)
{
    if (reason)
        std::fprintf(stderr, "%s::error: %s\n", function, reason);
    else
        std::fprintf(stderr, "%s::unknown error\n", function);
    std::fflush(stderr);
}

// Runs the body; any exception becomes the helper's error line and false.
template <typename Body> bool guarded(const char *function, Body body)
{
    try {
        body();
        return true;
    } catch (const std::exception &error) {
        writeError(function, error.what());
    } catch (const std::string &error) {
        writeError(function, error.c_str());
    } catch (...) {
        writeError(function, nullptr);
    }
    return false;
}

std::string base64(const std::string &bytes)
{
    std::string text;
    CryptoPP::StringSource(bytes, true, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), false));
    return text;
}

// Line feed after every 72 characters and at the very end.
QString base64Lines(const std::string &bytes)
{
    const std::string text = base64(bytes);
    std::string broken;
    for (size_t offset = 0; offset < text.size(); offset += cLineLength)
        broken.append(text, offset, cLineLength).push_back('\n');
    if (text.empty())
        broken.push_back('\n');
    return QString::fromUtf8(broken.data(), static_cast<int>(broken.size()));
}

std::string unbase64(const QByteArray &text)
{
    std::string bytes;
    CryptoPP::StringSource(reinterpret_cast<const CryptoPP::byte *>(text.constData()), text.size(), true,
                           new CryptoPP::Base64Decoder(new CryptoPP::StringSink(bytes)));
    return bytes;
}

CryptoPP::ByteQueue queueOf(const std::string &bytes)
{
    CryptoPP::ByteQueue queue;
    queue.Put(reinterpret_cast<const CryptoPP::byte *>(bytes.data()), bytes.size());
    queue.MessageEnd();
    return queue;
}

CryptoPP::SecByteBlock symmetricKey(const QString &keyText)
{
    const std::string bytes = unbase64(keyText.toLatin1());
    if (bytes.size() < static_cast<size_t>(cKeyBytes))
        throw CipherFailure("the key text holds fewer than 16 bytes");
    return CryptoPP::SecByteBlock(reinterpret_cast<const CryptoPP::byte *>(bytes.data()), cKeyBytes);
}

template <typename Mode> QByteArray runBlockCipher(const QByteArray &input, const QString &keyText)
{
    const CryptoPP::SecByteBlock key = symmetricKey(keyText);
    const QByteArray iv = gfSessionCipherInitialisationVector();
    Mode mode;
    mode.SetKeyWithIV(key, key.size(), reinterpret_cast<const CryptoPP::byte *>(iv.constData()), iv.size());
    std::string output;
    CryptoPP::StringSource(reinterpret_cast<const CryptoPP::byte *>(input.constData()), input.size(), true,
                           new CryptoPP::StreamTransformationFilter(mode, new CryptoPP::StringSink(output)));
    return QByteArray(output.data(), static_cast<int>(output.size()));
}

// AES-128-CBC with PKCS #7 padding under the shared initialisation vector, straight into the result.
QByteArray encryptBlock(const CryptoPP::byte *key, const QByteArray &input)
{
    const int padding = cKeyBytes - input.size() % cKeyBytes;
    QByteArray output(input.size() + padding, Qt::Uninitialized);
    std::memcpy(output.data(), input.constData(), static_cast<size_t>(input.size()));
    std::memset(output.data() + input.size(), padding, static_cast<size_t>(padding));
    const QByteArray iv = gfSessionCipherInitialisationVector();
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption mode;
    mode.SetKeyWithIV(key, cKeyBytes, reinterpret_cast<const CryptoPP::byte *>(iv.constData()), iv.size());
    auto *bytes = reinterpret_cast<CryptoPP::byte *>(output.data());
    mode.ProcessData(bytes, bytes, static_cast<size_t>(output.size()));
    return output;
}

QByteArray readInitialisationVector()
{
    const QByteArray configured = qgetenv(cIvVariable);
    if (!configured.isEmpty()) {
        const QByteArray iv = QByteArray::fromHex(configured);
        if (iv.size() == cKeyBytes && iv.toHex() == configured.toLower())
            return iv;
        gfLog(gLogWarn, QStringLiteral("The initialisation vector in %1 is not 32 hexadecimal digits; the "
                                       "built-in one is used.")
                            .arg(QLatin1String(cIvVariable)));
    }
    return QByteArray::fromHex(cDefaultIv);
}
} // namespace

QByteArray gfSessionCipherInitialisationVector()
{
    static const QByteArray iv = readInitialisationVector();
    return iv;
}

bool gfCreateRandomKey(QString &aKey)
{
    CryptoPP::AutoSeededRandomPool pool;
    std::string bytes(cKeyBytes, '\0');
    pool.GenerateBlock(reinterpret_cast<CryptoPP::byte *>(&bytes[0]), bytes.size());
    aKey = QString::fromLatin1(base64(bytes).c_str());
    return true;
}

bool gfAsymmetricEncryption_CreateKeyPair(QString &aPrivateKey, QString &aPublicKey)
{
    return guarded("gfAsymmetricEncryption_CreateKeyPair", [&] {
        CryptoPP::AutoSeededRandomPool pool;
        Decryptor decryptor(pool, 1024);
        Encryptor encryptor(decryptor);
        std::string privateDer;
        std::string publicDer;
        CryptoPP::StringSink privateSink(privateDer);
        decryptor.AccessKey().Save(privateSink);
        CryptoPP::StringSink publicSink(publicDer);
        encryptor.AccessKey().Save(publicSink);
        const QString privateText = base64Lines(privateDer);
        aPublicKey = base64Lines(publicDer);
        aPrivateKey = privateText;
    });
}

bool gfAsymmetricEncryption_EncryptMessageWithPublicKey(const QString &aMessage, const QString &aPublicKey,
                                                        QString &aCipherText)
{
    return guarded("gfAsymmetricEncryption_EncryptMessageWithPublicKey", [&] {
        CryptoPP::AutoSeededRandomPool pool;
        CryptoPP::ByteQueue keyQueue = queueOf(unbase64(aPublicKey.toLatin1()));
        Encryptor encryptor;
        encryptor.AccessKey().Load(keyQueue);
        if (encryptor.AccessKey().GetModulus().BitCount() > cMaximumModulusBits)
            throw CipherFailure("the key's modulus is longer than 8192 bits");
        if (!encryptor.AccessKey().Validate(pool, 0))
            throw CipherFailure("the key is not a usable public key");
        QByteArray plain = aMessage.toUtf8();
        const int zero = plain.indexOf('\0');
        if (zero >= 0)
            plain.truncate(zero);
        if (static_cast<size_t>(plain.size()) > encryptor.FixedMaxPlaintextLength())
            throw CipherFailure("the message is too long for the key");
        std::string cipher;
        CryptoPP::StringSource(
            reinterpret_cast<const CryptoPP::byte *>(plain.constData()), plain.size(), true,
            new CryptoPP::PK_EncryptorFilter(pool, encryptor, new CryptoPP::StringSink(cipher)));
        aCipherText = base64Lines(cipher);
    });
}

bool gfAsymmetricEncryption_DecryptMessageWithPrivateKey(const QString &aCipherText,
                                                         const QString &aPrivateKey, QString &aMessage)
{
    return guarded("gfAsymmetricEncryption_DecryptMessageWithPrivateKey", [&] {
        CryptoPP::AutoSeededRandomPool pool;
        CryptoPP::ByteQueue keyQueue = queueOf(unbase64(aPrivateKey.toLatin1()));
        Decryptor decryptor;
        decryptor.AccessKey().Load(keyQueue);
        const std::string cipher = unbase64(aCipherText.toLatin1());
        std::string plain;
        CryptoPP::StringSource(
            cipher, true, new CryptoPP::PK_DecryptorFilter(pool, decryptor, new CryptoPP::StringSink(plain)));
        const size_t zero = plain.find('\0');
        if (zero != std::string::npos)
            plain.resize(zero);
        aMessage = QString::fromUtf8(plain.data(), static_cast<int>(plain.size()));
    });
}

bool gfSymmetricEncryption_EncryptData(const QByteArray &aData, const QString &aKey, QByteArray &aEncrypted)
{
    return guarded("gfSymmetricEncryption_EncryptData",
                   [&] { aEncrypted = encryptBlock(symmetricKey(aKey).data(), aData); });
}

TVKBlockEncryptor::TVKBlockEncryptor(const QString &aKey) : mvKeyText(aKey)
{
    try {
        const QByteArray bytes = QByteArray::fromStdString(unbase64(aKey.toLatin1()));
        if (bytes.size() >= cKeyBytes)
            mvKey = bytes.left(cKeyBytes);
    } catch (...) {
        // unusable: every block reports the failure
    }
}

bool TVKBlockEncryptor::mpEncrypt(const QByteArray &aData, QByteArray &aEncrypted) const
{
    if (mvKey.isEmpty())
        return gfSymmetricEncryption_EncryptData(aData, mvKeyText, aEncrypted);
    return guarded("gfSymmetricEncryption_EncryptData", [&] {
        aEncrypted = encryptBlock(reinterpret_cast<const CryptoPP::byte *>(mvKey.constData()), aData);
    });
}

bool gfSymmetricEncryption_DecryptData(const QByteArray &aEncrypted, const QString &aKey, QByteArray &aData)
{
    return guarded("gfSymmetricEncryption_DecryptData", [&] {
        aData = runBlockCipher<CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption>(aEncrypted, aKey);
    });
}
