#include "StreamCapture.h"
#include "TVKSessionCipher.h"
#include "TempDir.h"

#include <QProcess>
#include <QSet>
#include <QTest>

namespace {
// Runs openssl with the arguments and stdin; the standard output, or a failed check.
QByteArray openssl(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForStarted())
        return "openssl-did-not-start";
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    if (process.exitCode() != 0)
        qWarning() << process.readAllStandardError();
    return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray("openssl-failed");
}

QByteArray der(const QString &text)
{
    return QByteArray::fromBase64(text.toLatin1());
}

const QStringList cOaep{QStringLiteral("-pkeyopt"), QStringLiteral("rsa_padding_mode:oaep"),
                        QStringLiteral("-pkeyopt"), QStringLiteral("rsa_oaep_md:sha1")};
} // namespace

class CiphersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(gfAsymmetricEncryption_CreateKeyPair(mvPrivate, mvPublic));
        QVERIFY(mvDir.isValid());
        mvPrivateFile = mvDir.write(QStringLiteral("private.der"), der(mvPrivate));
        mvPublicFile = mvDir.write(QStringLiteral("public.der"), der(mvPublic));
    }

    void randomKeysAreSixteenFreshBytes()
    {
        QSet<QString> seen;
        for (int draw = 0; draw < 1000; ++draw) {
            QString key;
            QVERIFY(gfCreateRandomKey(key));
            QCOMPARE(key.size(), 24);
            QVERIFY(key.endsWith(QLatin1String("==")));
            QCOMPARE(QByteArray::fromBase64(key.toLatin1()).size(), 16);
            seen.insert(key);
        }
        QCOMPARE(seen.size(), 1000);
    }

    void keyTextsAreStandardDerReadByOpenssl()
    {
        for (const QString &text : {mvPrivate, mvPublic}) {
            QVERIFY(text.endsWith(QLatin1Char('\n')));
            for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                QVERIFY(line.size() <= 72);
        }
        const QByteArray privateText = openssl({QStringLiteral("pkey"), QStringLiteral("-inform"),
                                                QStringLiteral("DER"), QStringLiteral("-in"), mvPrivateFile,
                                                QStringLiteral("-text_pub"), QStringLiteral("-noout")});
        QVERIFY2(privateText.contains("1024 bit"), privateText.constData());
        const QByteArray publicText =
            openssl({QStringLiteral("pkey"), QStringLiteral("-pubin"), QStringLiteral("-inform"),
                     QStringLiteral("DER"), QStringLiteral("-in"), mvPublicFile, QStringLiteral("-text_pub"),
                     QStringLiteral("-noout")});
        QCOMPARE(publicText, privateText);
    }

    void oaepBothWaysWithOpenssl()
    {
        QString cipher;
        QVERIFY(gfAsymmetricEncryption_EncryptMessageWithPublicKey(QStringLiteral("session 4711"), mvPublic,
                                                                   cipher));
        QCOMPARE(cipher.size(), 175);
        QStringList decrypt{QStringLiteral("pkeyutl"), QStringLiteral("-decrypt"), QStringLiteral("-keyform"),
                            QStringLiteral("DER"),     QStringLiteral("-inkey"),   mvPrivateFile};
        QCOMPARE(openssl(decrypt + cOaep, der(cipher)), QByteArray("session 4711"));

        QStringList encrypt{QStringLiteral("pkeyutl"),
                            QStringLiteral("-encrypt"),
                            QStringLiteral("-pubin"),
                            QStringLiteral("-keyform"),
                            QStringLiteral("DER"),
                            QStringLiteral("-inkey"),
                            mvPublicFile};
        const QByteArray theirs = openssl(encrypt + cOaep, QByteArray("<k k='65' m='0'/>"));
        QCOMPARE(theirs.size(), 128);
        QString plain;
        QVERIFY(gfAsymmetricEncryption_DecryptMessageWithPrivateKey(QString::fromLatin1(theirs.toBase64()),
                                                                    mvPrivate, plain));
        QCOMPARE(plain, QStringLiteral("<k k='65' m='0'/>"));
    }

    void messagesEndAtTheirFirstZero()
    {
        QString cipher;
        QString plain = QStringLiteral("unchanged");
        QVERIFY(gfAsymmetricEncryption_EncryptMessageWithPublicKey(QString(), mvPublic, cipher));
        QCOMPARE(cipher.size(), 175);
        QVERIFY(gfAsymmetricEncryption_DecryptMessageWithPrivateKey(cipher, mvPrivate, plain));
        QVERIFY(plain.isEmpty());
        QVERIFY(gfAsymmetricEncryption_EncryptMessageWithPublicKey(
            QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), mvPublic, cipher));
        QVERIFY(gfAsymmetricEncryption_DecryptMessageWithPrivateKey(cipher, mvPrivate, plain));
        QCOMPARE(plain, QStringLiteral("ab"));
    }

    void keyTextsSurviveLostLineBreaks()
    {
        QString spaced = mvPublic;
        spaced.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QString cipher;
        QVERIFY(gfAsymmetricEncryption_EncryptMessageWithPublicKey(QStringLiteral("x"), spaced, cipher));
        QString flat = cipher;
        flat.remove(QLatin1Char('\n'));
        QString plain;
        QVERIFY(gfAsymmetricEncryption_DecryptMessageWithPrivateKey(flat, mvPrivate, plain));
        QCOMPARE(plain, QStringLiteral("x"));
    }

    void failuresWriteOneErrorLineAndKeepOutputs_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("87-byte message")
            << 0 << QByteArray("gfAsymmetricEncryption_EncryptMessageWithPublicKey::error: ");
        QTest::newRow("garbage public key")
            << 1 << QByteArray("gfAsymmetricEncryption_EncryptMessageWithPublicKey::error: ");
        QTest::newRow("tampered ciphertext")
            << 2 << QByteArray("gfAsymmetricEncryption_DecryptMessageWithPrivateKey::error: ");
        QTest::newRow("decrypt 15 bytes") << 3 << QByteArray("gfSymmetricEncryption_DecryptData::error: ");
        QTest::newRow("short key text") << 4 << QByteArray("gfSymmetricEncryption_EncryptData::error: ");
        QTest::newRow("block encryptor, short key text")
            << 5 << QByteArray("gfSymmetricEncryption_EncryptData::error: ");
    }
    void failuresWriteOneErrorLineAndKeepOutputs()
    {
        QFETCH(int, which);
        QFETCH(QByteArray, prefix);
        QString key;
        gfCreateRandomKey(key);
        QString text = QStringLiteral("kept");
        QByteArray bytes("kept");
        bool result = true;
        StreamCapture capture;
        switch (which) {
        case 0:
            result = gfAsymmetricEncryption_EncryptMessageWithPublicKey(QString(87, QLatin1Char('m')),
                                                                        mvPublic, text);
            break;
        case 1:
            result = gfAsymmetricEncryption_EncryptMessageWithPublicKey(QStringLiteral("m"),
                                                                        QStringLiteral("AAAA"), text);
            break;
        case 2: {
            QString cipher;
            gfAsymmetricEncryption_EncryptMessageWithPublicKey(QStringLiteral("m"), mvPublic, cipher);
            cipher[10] = cipher[10] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
            result = gfAsymmetricEncryption_DecryptMessageWithPrivateKey(cipher, mvPrivate, text);
            break;
        }
        case 3:
            result = gfSymmetricEncryption_DecryptData(QByteArray(15, 'x'), key, bytes);
            break;
        case 4:
            result = gfSymmetricEncryption_EncryptData(QByteArray("data"), QStringLiteral("AAAA"), bytes);
            break;
        case 5:
            result = TVKBlockEncryptor(QStringLiteral("AAAA")).mpEncrypt(QByteArray("data"), bytes);
            break;
        }
        const QByteArray errors = capture.text();
        capture.restore();
        QVERIFY(!result);
        QCOMPARE(text, QStringLiteral("kept"));
        QCOMPARE(bytes, QByteArray("kept"));
        QCOMPARE(errors.count('\n'), 1);
        QVERIFY2(errors.startsWith(prefix), errors.constData());
    }

    void blocksArePaddedCbcUnderTheSharedIv()
    {
        QString key;
        gfCreateRandomKey(key);
        const QByteArray keyHex = QByteArray::fromBase64(key.toLatin1()).toHex();
        const QByteArray ivHex = gfSessionCipherInitialisationVector().toHex();
        QCOMPARE(ivHex, QByteArray("5c7d0a2f68b4e1d9730f4c26a95e8b1d"));
        const QStringList enc{QStringLiteral("enc"), QStringLiteral("-aes-128-cbc"),
                              QStringLiteral("-K"),  QString::fromLatin1(keyHex),
                              QStringLiteral("-iv"), QString::fromLatin1(ivHex)};

        const TVKBlockEncryptor encryptor(key);
        for (const QByteArray &plain : {QByteArray(""), QByteArray(1, 'b'), QByteArray(15, 'c'),
                                        QByteArray(16, 'a'), QByteArray(17, 'd'), QByteArray(1000, 'v')}) {
            QByteArray cipher;
            QVERIFY(gfSymmetricEncryption_EncryptData(plain, key, cipher));
            QCOMPARE(cipher.size(), (plain.size() / 16 + 1) * 16);
            QByteArray again;
            QVERIFY(gfSymmetricEncryption_EncryptData(plain, key, again));
            QCOMPARE(again, cipher);
            // The data connection's encryptor, which reads the key once, writes the same blocks.
            QByteArray fromEncryptor;
            QVERIFY(encryptor.mpEncrypt(plain, fromEncryptor));
            QCOMPARE(fromEncryptor, cipher);
            QByteArray back;
            QVERIFY(gfSymmetricEncryption_DecryptData(cipher, key, back));
            QCOMPARE(back, plain);
            QCOMPARE(openssl(enc + QStringList{QStringLiteral("-d")}, cipher), plain);
            QCOMPARE(openssl(enc, plain), cipher);
        }
    }

private:
    TempDir mvDir;
    QString mvPrivate;
    QString mvPublic;
    QString mvPrivateFile;
    QString mvPublicFile;
};

QTEST_GUILESS_MAIN(CiphersTest)
#include "tst_Ciphers.moc"
