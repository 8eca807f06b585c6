// The Base Unit's side of the classic key exchange into the session's ciphers. The first byte, bits 0-1,
// says what the rest is:
//   0 the DER bytes of the Base Unit's public key, sent as Base64 lines as the Base Unit does
//   1 the public key text as it stands (any characters)
//   2 an encrypted sendMessage: the rest is the ciphertext, and also the attribute's Base64 text, for
//     the session key
//   3 a ciphertext for our private key (the password, a key event), sent as Base64 lines
// With a public key the session ID and the session key are encrypted for it, as the authenticate
// answer does. A decrypted key event is read as the key document.
#include "TVKAdminProtocol.h"
#include "TVKSessionCipher.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Session
{
    Session()
    {
        if (!gfAsymmetricEncryption_CreateKeyPair(privateKey, publicKey) || !gfCreateRandomKey(symmetricKey))
            std::abort();
    }
    QString privateKey;
    QString publicKey;
    QString symmetricKey;
    const QString sessionID = QStringLiteral("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}");
};

// The Base64 text of the bytes, broken after every 72 characters as the peer writes key texts.
QString base64Lines(const QByteArray &bytes)
{
    const QByteArray text = bytes.toBase64();
    QByteArray lines;
    for (int at = 0; at < text.size(); at += 72)
        lines.append(text.mid(at, 72)).append('\n');
    return QString::fromLatin1(lines);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The cipher helpers write a line to the stderr stream for every failure. That stream goes to
    // nowhere; the fuzzer keeps the stream it took at start and the sanitizers write to descriptor 2.
    static FILE *const quiet = stderr = std::fopen("/dev/null", "w");
    (void)quiet;
    static const Session session;
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    switch (data[0] & 3) {
    case 0:
    case 1: {
        const QString key = (data[0] & 3) == 0 ? base64Lines(rest) : QString::fromUtf8(rest);
        QString encrypted;
        gfAsymmetricEncryption_EncryptMessageWithPublicKey(session.sessionID, key, encrypted);
        gfAsymmetricEncryption_EncryptMessageWithPublicKey(session.symmetricKey, key, encrypted);
        break;
    }
    case 2: {
        // The ciphertext as the Base64 attribute carries it, and the attribute's text as it stands.
        for (const QByteArray &cipher : {rest, QByteArray::fromBase64(QString::fromUtf8(rest).toLatin1())}) {
            QByteArray plain;
            if (gfSymmetricEncryption_DecryptData(cipher, session.symmetricKey, plain)) {
                const int zero = plain.indexOf('\0');
                QString::fromUtf8(plain.constData(), zero >= 0 ? zero : plain.size());
            }
        }
        break;
    }
    default: {
        QString plain;
        if (gfAsymmetricEncryption_DecryptMessageWithPrivateKey(base64Lines(rest), session.privateKey, plain))
            gfParseKeyDocument(plain);
        break;
    }
    }
    return 0;
}
