#pragma once

#include <QByteArray>
#include <QString>

// The cryptography of the classic sharing server. Every helper keeps no state between calls, reports
// failure by returning false (leaving its outputs untouched) and writes one line to standard error:
// its own name, then "::error: " and the reason, or "::unknown error". Keys never reach a log line.
//
// Key texts: a session key text is the Base64 text (no line breaks) of 16 random bytes. RSA key
// texts are Base64 DER (PKCS #8 private key, X.509 SubjectPublicKeyInfo; 1024-bit modulus) and RSA
// ciphertexts Base64 of one OAEP-SHA-1 block; those texts break lines after every 72 characters and
// end with a line feed. Readers skip every character outside the Base64 alphabet.
//
// Blocks: AES-128-CBC with PKCS #7 padding under the first 16 bytes of the session key and one
// initialisation vector shared with the Base Unit, fresh for every block.

bool gfCreateRandomKey(QString &aKey);
bool gfAsymmetricEncryption_CreateKeyPair(QString &aPrivateKey, QString &aPublicKey);
// Encrypts the UTF-8 bytes of the message up to its first zero byte (at most 86 bytes). Fails for a
// key that cannot be read, is no valid RSA public key, or has a modulus longer than 8192 bits.
bool gfAsymmetricEncryption_EncryptMessageWithPublicKey(const QString &aMessage, const QString &aPublicKey,
                                                        QString &aCipherText);
// The plain text ends at its first zero byte.
bool gfAsymmetricEncryption_DecryptMessageWithPrivateKey(const QString &aCipherText,
                                                         const QString &aPrivateKey, QString &aMessage);
bool gfSymmetricEncryption_EncryptData(const QByteArray &aData, const QString &aKey, QByteArray &aEncrypted);
bool gfSymmetricEncryption_DecryptData(const QByteArray &aEncrypted, const QString &aKey, QByteArray &aData);

// Encrypts blocks under one session key exactly as gfSymmetricEncryption_EncryptData does, reading
// the key text once instead of at every block. With a key text that holds fewer than 16 bytes every
// call fails as that helper does, with its error line.
class TVKBlockEncryptor
{
public:
    explicit TVKBlockEncryptor(const QString &aKey);
    bool mpEncrypt(const QByteArray &aData, QByteArray &aEncrypted) const;

private:
    QString mvKeyText;
    QByteArray mvKey; // empty when the key text is unusable
};

// The 16-byte initialisation vector of the blocks, read once per process from the environment
// variable "LUMICASTER_CLASSIC_IV" (32 hexadecimal digits); it must equal the Base Unit's. Without a
// usable value the built-in default applies.
QByteArray gfSessionCipherInitialisationVector();
