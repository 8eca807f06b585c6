// Known-answer tests of the secure channel: the session key derived on sect283k1, the IV of a frame and
// whole payload frames, each compared with values the openssl tool and python3's cryptography compute
// in the same run from the same fixed keys.

#include "CryptoTestSupport.h"
#include "SecureChannelTestAccess.h"
#include "secureCommunicationCtrl.h"

#include <openssl/obj_mac.h>

#include <QTemporaryDir>
#include <QTest>

using Access = secureCommunicationCtrlTestAccess;

namespace {

// Two fixed key pairs on sect283k1, made once with "openssl ecparam -name sect283k1 -genkey".
const char kOwnKey[] = "-----BEGIN PRIVATE KEY-----\n"
                       "MIGQAgEAMBAGByqGSM49AgEGBSuBBAAQBHkwdwIBAQQkAEicU8uQx9wHAMLP3CyZ\n"
                       "FBSoS479ODVGtkA7IL+TvQag7imboUwDSgAEBX1PoftWLVT6JL0GrwIksKNAlE+I\n"
                       "WSsRXq8xkfIDbJ6SWKKMBR6DHKrMdPIQ0DcHra/P8fnWXSy8uu3KG21MA2b2q83M\n"
                       "9NNy\n"
                       "-----END PRIVATE KEY-----\n";
const char kPeerKey[] = "-----BEGIN PRIVATE KEY-----\n"
                        "MIGQAgEAMBAGByqGSM49AgEGBSuBBAAQBHkwdwIBAQQkASd0hOR5EkChvBIrxjBC\n"
                        "MkuyolbK/J6+wS85jFmGKlCGw6zeoUwDSgAEAVqN18cPhxF8KhkYd8HxjRKL2nQB\n"
                        "MP0UQZ2a4M6m3IdPEFmDA83Hd2N+lj+ccmo1SxKKfwoyUH+t5dTYy+JEZFtJr9Ei\n"
                        "ZvwM\n"
                        "-----END PRIVATE KEY-----\n";
// An uncompressed point on sect283k1: 04 | X | Y, 36 bytes each.
const int kPointSize = 73;

QByteArray patternKey()
{
    QByteArray key(32, '\0');
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(0xA0 + i * 3);
    return key;
}

QByteArray patternBytes(int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    return bytes;
}

QByteArray openssl(const QStringList &arguments)
{
    const ToolResult result = runTool(QStringLiteral("openssl"), arguments);
    return result.exitCode == 0 ? result.output : QByteArray();
}

uint32_t bigEndian32(const QByteArray &bytes, int at)
{
    return (uint32_t(uchar(bytes[at])) << 24) | (uint32_t(uchar(bytes[at + 1])) << 16) |
           (uint32_t(uchar(bytes[at + 2])) << 8) | uint32_t(uchar(bytes[at + 3]));
}

std::unique_ptr<secureCommunicationCtrl> makeChannel()
{
    std::unique_ptr<secureCommunicationCtrl> channel(
        new secureCommunicationCtrl("/nonexistent/root", "/nonexistent"));
    channel->SetLogCallback(&captureSecureLog);
    return channel;
}

} // namespace

class tst_SecureChannelKat : public QObject
{
    Q_OBJECT

    QTemporaryDir mvDir;

    QString path(const char *name) const { return mvDir.filePath(QString::fromLatin1(name)); }

    bool writeFile(const char *name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mvDir.isValid());
        QVERIFY(writeFile("own.pem", kOwnKey));
        QVERIFY(writeFile("peer.pem", kPeerKey));
        for (const char *name : {"own", "peer"}) {
            const QString key = path(name) + ".pem";
            openssl({"pkey", "-in", key, "-pubout", "-out", path(name) + ".pub.pem"});
            QVERIFY(QFile::exists(path(name) + ".pub.pem"));
        }
        QVERIFY2(!katReference({"sha256"}).isEmpty(), "python3 with the cryptography package is needed");
    }

    void init() { clearSecureLog(); }

    // Either side derives the same key: SHA-256 of the ECDH secret; both counters start at its bytes
    // 16-19 and the first IV follows from them.
    void sessionKeyFromEcdh_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("peer");
        QTest::newRow("client") << "own"
                                << "peer";
        QTest::newRow("button") << "peer"
                                << "own";
    }
    void sessionKeyFromEcdh()
    {
        QFETCH(QString, own);
        QFETCH(QString, peer);
        const QString ownPem = mvDir.filePath(own + ".pem");
        const QString peerPem = mvDir.filePath(peer + ".pem");
        const QByteArray secret =
            openssl({"pkeyutl", "-derive", "-inkey", ownPem, "-peerkey", mvDir.filePath(peer + ".pub.pem")});
        QCOMPARE(secret.size(), 36);
        const QByteArray expected = QByteArray::fromHex(katReference({"sha256"}, secret).trimmed());
        QCOMPARE(expected.size(), 32);
        const QByteArray peerDer = openssl({"pkey", "-in", peerPem, "-pubout", "-outform", "DER"});
        const QByteArray point = peerDer.right(kPointSize);
        QCOMPARE(int(uchar(point[0])), 0x04);

        auto channel = makeChannel();
        QVERIFY(Access::installOwnKey(*channel, readAll(ownPem)));
        QVERIFY(Access::installPeerKey(*channel, NID_sect283k1, point));
        QVERIFY(channel->DeriveCommunicationKey());
        QCOMPARE(Access::sessionKey(*channel).toHex(), expected.toHex());
        const uint32_t start = bigEndian32(expected, 16);
        QCOMPARE(channel->GetSendCounter(), start);
        QCOMPARE(channel->GetReceiveCounter(), start);
        QCOMPARE(
            Access::iv(*channel, start).toHex(),
            katReference({"iv", QString::fromLatin1(expected.toHex()), QString::number(start)}).trimmed());
    }

    // A point that is not on the curve, or one missing, leaves nothing to derive from.
    void peerKeyOffTheCurveIsRefused()
    {
        const QByteArray point =
            openssl({"pkey", "-in", path("peer.pem"), "-pubout", "-outform", "DER"}).right(kPointSize);
        QByteArray moved = point;
        moved[kPointSize - 1] = char(moved[kPointSize - 1] ^ 0x01);
        auto channel = makeChannel();
        QVERIFY(Access::installOwnKey(*channel, kOwnKey));
        QVERIFY(!Access::installPeerKey(*channel, NID_sect283k1, moved));
        QVERIFY(!Access::installPeerKey(*channel, NID_sect283k1, point.left(37)));
        QVERIFY(!channel->DeriveCommunicationKey());
        QVERIFY(secureLogContains("no keys to derive from"));
    }

    void ivFromCounterAndKey_data()
    {
        QTest::addColumn<uint>("counter");
        QTest::newRow("zero") << 0u;
        QTest::newRow("one") << 1u;
        QTest::newRow("bytes in order") << 0x01020304u;
        QTest::newRow("last") << 0xFFFFFFFFu;
    }
    void ivFromCounterAndKey()
    {
        QFETCH(uint, counter);
        auto channel = makeChannel();
        Access::installSession(*channel, patternKey(), 0, 0);
        QCOMPARE(Access::iv(*channel, counter).toHex(),
                 katReference({"iv", QString::fromLatin1(patternKey().toHex()), QString::number(counter)})
                     .trimmed());
    }

    // One frame each way: what we send is the reference frame byte for byte, and the reference frame
    // opens to the payload; each counter advances by one, and also past the last value.
    void payloadFrames_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<uint>("counter");
        QTest::newRow("empty") << 0 << 7u;
        QTest::newRow("one byte") << 1 << 0u;
        QTest::newRow("one block") << 16 << 0x12345678u;
        QTest::newRow("past a block") << 17 << 0xFFFFFFFFu;
        QTest::newRow("largest") << 0xFFFF - secureCommunicationCtrl::kFrameOverhead << 42u;
    }
    void payloadFrames()
    {
        QFETCH(int, size);
        QFETCH(uint, counter);
        const QByteArray key = patternKey();
        const QByteArray plain = patternBytes(size);
        const QList<QByteArray> expected = katReferenceFrames(key, counter, 0xFFFF, plain);
        QCOMPARE(expected.size(), 1);
        QCOMPARE(expected[0].size(), size + secureCommunicationCtrl::kFrameOverhead);

        auto sender = makeChannel();
        Access::installSession(*sender, key, counter, 0);
        QByteArray frame(size + secureCommunicationCtrl::kFrameOverhead, '\0');
        int length = 0;
        QVERIFY(sender->EncryptMessage(reinterpret_cast<unsigned char *>(frame.data()), frame.size(), &length,
                                       reinterpret_cast<const unsigned char *>(plain.constData()),
                                       plain.size()));
        QCOMPARE(length, frame.size());
        QVERIFY(frame == expected[0]);
        QCOMPARE(sender->GetSendCounter(), uint32_t(counter + 1));

        auto receiver = makeChannel();
        Access::installSession(*receiver, key, 0, counter);
        QByteArray opened(expected[0].size(), '\0');
        int openedLength = -1;
        QVERIFY(receiver->DecryptMessage(reinterpret_cast<const unsigned char *>(expected[0].constData()),
                                         expected[0].size(), reinterpret_cast<unsigned char *>(opened.data()),
                                         opened.size(), &openedLength));
        QCOMPARE(openedLength, size);
        QVERIFY(opened.left(openedLength) == plain);
        QCOMPARE(receiver->GetReceiveCounter(), uint32_t(counter + 1));
    }

    // A reference frame opened with another counter or key, or with any byte changed, is refused:
    // nothing comes out and the counter stays.
    void alteredFramesAreRefused_data()
    {
        QTest::addColumn<int>("flip");
        QTest::addColumn<uint>("counter");
        QTest::addColumn<bool>("otherKey");
        QTest::newRow("next counter") << -1 << 101u << false;
        QTest::newRow("other key") << -1 << 100u << true;
        QTest::newRow("ciphertext byte") << 4 << 100u << false;
        QTest::newRow("tag byte") << 4 + 24 + 15 << 100u << false;
    }
    void alteredFramesAreRefused()
    {
        QFETCH(int, flip);
        QFETCH(uint, counter);
        QFETCH(bool, otherKey);
        QByteArray frame = katReferenceFrames(patternKey(), 100, 0xFFFF, patternBytes(24)).value(0);
        QCOMPARE(frame.size(), 24 + secureCommunicationCtrl::kFrameOverhead);
        if (flip >= 0)
            frame[flip] = char(frame[flip] ^ 0x80);
        QByteArray key = patternKey();
        if (otherKey)
            key[0] = char(key[0] ^ 0x01);
        auto receiver = makeChannel();
        Access::installSession(*receiver, key, 0, counter);
        QByteArray opened(frame.size(), '\x55');
        int openedLength = -1;
        QVERIFY(!receiver->DecryptMessage(reinterpret_cast<const unsigned char *>(frame.constData()),
                                          frame.size(), reinterpret_cast<unsigned char *>(opened.data()),
                                          opened.size(), &openedLength));
        QCOMPARE(openedLength, -1);
        QVERIFY(opened == QByteArray(frame.size(), '\0'));
        QCOMPARE(receiver->GetReceiveCounter(), uint32_t(counter));
    }
};

QTEST_GUILESS_MAIN(tst_SecureChannelKat)
#include "tst_SecureChannelKat.moc"
