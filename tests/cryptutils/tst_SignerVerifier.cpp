#include "CipherLibrary.h"
#include "CryptoTestSupport.h"
#include "Signer.h"
#include "Verifier.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kData("the quick brown fox\0jumps over", 30);

Signer *signerFor(const QString &identity)
{
    auto *signer = new Signer;
    if (!signer->loadCert(pkiPath(identity + "/certificate").toStdString()) ||
        !signer->loadKey(pkiPath(identity + "/privateKey").toStdString())) {
        delete signer;
        return nullptr;
    }
    return signer;
}

} // namespace

class TestSignerVerifier : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(InitOpenSSL());
        QVERIFY2(QFile::exists(pkiPath("root.pem")), "run the cryptutils.make_pki fixture first");
    }

    void signatureVerifiesHereAndWithTheOpensslTool()
    {
        std::unique_ptr<Signer> signer(signerFor("client"));
        QVERIFY(signer);
        QCOMPARE(QByteArray::fromStdString(Base64Decode(signer->getCertBase64().c_str())),
                 readAll(pkiPath("client/certificate")));
        const std::string signature = signer->sign(kData.constData(), kData.size());
        QVERIFY(!signature.empty());

        Verifier verifier;
        QVERIFY(verifier.loadCert(pkiPath("client/certificate").toStdString()));
        const QByteArray root = readAll(pkiPath("root.pem"));
        int reason = -1;
        QVERIFY(
            verifier.verify(kData.constData(), kData.size(), signature.c_str(), root.constData(), &reason));
        QCOMPARE(reason, 0);

        QByteArray changed = kData;
        changed[7] = changed[7] ^ 1;
        QVERIFY(!verifier.verify(changed.constData(), changed.size(), signature.c_str(), root.constData(),
                                 &reason));
        QCOMPARE(reason, int(Verifier::SignatureInvalid));

        QTemporaryDir dir;
        QFile data(dir.filePath("data.bin")), der(dir.filePath("sig.der"));
        QVERIFY(data.open(QIODevice::WriteOnly) && der.open(QIODevice::WriteOnly));
        data.write(kData);
        der.write(runTool("base64", {"-d"}, QByteArray::fromStdString(signature)).output);
        data.close();
        der.close();
        const ToolResult check = runTool("openssl", {"dgst", "-sha1", "-verify", pkiPath("client/public.pem"),
                                                     "-signature", der.fileName(), data.fileName()});
        QCOMPARE(check.output.trimmed(), QByteArray("Verified OK"));
    }

    void keyThatDoesNotMatchTheCertificateSignsNothing()
    {
        Signer signer;
        QVERIFY(signer.loadCert(pkiPath("client/certificate").toStdString()));
        QVERIFY(signer.loadKey(pkiPath("button/privateKey").toStdString()));
        QVERIFY(signer.sign(kData.constData(), kData.size()).empty());
        Signer withoutKey;
        QVERIFY(withoutKey.loadCert(pkiPath("client/certificate").toStdString()));
        QVERIFY(withoutKey.sign(kData.constData(), kData.size()).empty());
    }

    // The root is the only trusted certificate: a certificate cannot vouch for itself, and the
    // chain is judged before the signature.
    void chainAgreesWithTheOpensslTool_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<int>("reason");
        QTest::newRow("client") << "client" << 0;
        QTest::newRow("button") << "button" << 0;
        QTest::newRow("self-signed") << "selfsigned" << int(Verifier::CertificateNotTrusted);
        QTest::newRow("issued by another root") << "foreign" << int(Verifier::CertificateNotTrusted);
    }
    void chainAgreesWithTheOpensslTool()
    {
        QFETCH(QString, identity);
        QFETCH(int, reason);
        const QString certificatePath = pkiPath(identity + "/certificate");
        const bool trusted =
            runTool("openssl", {"verify", "-CAfile", pkiPath("root.pem"), certificatePath}).exitCode == 0;
        QCOMPARE(trusted, reason == 0);

        std::unique_ptr<Signer> signer(signerFor(identity));
        QVERIFY(signer);
        const std::string signature = signer->sign(kData.constData(), kData.size());
        Verifier verifier;
        QVERIFY(verifier.loadCertFromBuffer(readAll(certificatePath).constData()));
        const QByteArray root = readAll(pkiPath("root.pem"));
        int got = -1;
        QCOMPARE(verifier.verify(kData.constData(), kData.size(), signature.c_str(), root.constData(), &got),
                 reason == 0);
        QCOMPARE(got, reason);
        QVERIFY(!verifier.verify(kData.constData(), kData.size(), "", root.constData(), &got));
        QCOMPARE(got, reason == 0 ? int(Verifier::SignatureInvalid) : reason);
        // Without an anchor only the signature counts.
        QVERIFY(verifier.verify(kData.constData(), kData.size(), signature.c_str(), nullptr, &got));
    }

    void verifyReportsMissingPieces()
    {
        const QByteArray root = readAll(pkiPath("root.pem"));
        Verifier empty;
        int reason = -1;
        QVERIFY(!empty.verify(kData.constData(), kData.size(), "AAAA", root.constData(), &reason));
        QCOMPARE(reason, int(Verifier::NoCertificate));
        QVERIFY(!empty.verify(kData.constData(), kData.size(), "AAAA", "not a certificate", &reason));
        QCOMPARE(reason, int(Verifier::AnchorNotPem));
    }

    void unusableFilesDoNotLoad_data()
    {
        QTest::addColumn<QString>("loader");
        QTest::addColumn<QByteArray>("content");
        const QByteArray garbage(
            "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n");
        const QByteArray key = readAll(pkiPath("client/privateKey"));
        QTest::newRow("signer certificate, garbage") << "signer cert" << garbage;
        QTest::newRow("signer certificate, a key") << "signer cert" << key;
        QTest::newRow("signer key, garbage") << "signer key" << garbage;
        QTest::newRow("signer buffer, garbage") << "signer buffer" << garbage;
        QTest::newRow("verifier certificate, garbage") << "verifier cert" << garbage;
        QTest::newRow("verifier certificate, empty") << "verifier cert" << QByteArray();
        QTest::newRow("verifier buffer, garbage") << "verifier buffer" << garbage;
        QTest::newRow("signer certificate, missing file") << "signer cert" << QByteArray("<missing>");
        QTest::newRow("signer key, missing file") << "signer key" << QByteArray("<missing>");
        QTest::newRow("verifier certificate, missing file") << "verifier cert" << QByteArray("<missing>");
    }
    void unusableFilesDoNotLoad()
    {
        QFETCH(QString, loader);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const std::string path = dir.filePath("file").toStdString();
        if (content != "<missing>") {
            QFile file(QString::fromStdString(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        Signer signer;
        Verifier verifier;
        bool loaded = true;
        if (loader == "signer cert")
            loaded = signer.loadCert(path);
        else if (loader == "signer key")
            loaded = signer.loadKey(path);
        else if (loader == "signer buffer")
            loaded = signer.loadCertFromBuffer(content.constData(), unsigned(content.size()));
        else if (loader == "verifier cert")
            loaded = verifier.loadCert(path);
        else
            loaded = verifier.loadCertFromBuffer(content.constData());
        QVERIFY(!loaded);
        QVERIFY(signer.getCertBase64().empty());
    }

    void base64AgreesWithTheBase64Tool_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray sample = QByteArray::fromHex("00ff00fb7e00");
        for (int n = 0; n <= 5; ++n)
            QTest::addRow("%d bytes", n) << sample.left(n);
        QTest::newRow("zeros inside") << QByteArray("a\0\0b\0c\0", 7);
        QTest::newRow("every byte") << [] {
            QByteArray all;
            for (int i = 0; i < 256; ++i)
                all += char(i);
            return all;
        }();
    }
    void base64AgreesWithTheBase64Tool()
    {
        QFETCH(QByteArray, bytes);
        const std::string text = Base64Encode(bytes.constData(), bytes.size());
        QCOMPARE(QByteArray::fromStdString(text), runTool("base64", {"-w0"}, bytes).output);
        QCOMPARE(QByteArray::fromStdString(Base64Decode(text.c_str())), bytes);
    }

    void base64DecodedLength_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << QByteArray("") << 0;
        QTest::newRow("one character") << QByteArray("Q") << 0;
        QTest::newRow("no padding") << QByteArray("QUJD") << 3;
        QTest::newRow("one =") << QByteArray("QUI=") << 2;
        QTest::newRow("two =") << QByteArray("QQ==") << 1;
        QTest::newRow("eight, two =") << QByteArray("QUJDRA==") << 4;
    }
    void base64DecodedLength()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, length);
        QCOMPARE(Base64DecodedLength(text.constData()), length);
    }

    void base64RefusesWhatDoesNotDecode_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("single character") << QByteArray("Q");
        QTest::newRow("padding inside") << QByteArray("QQ=AQUJD");
        QTest::newRow("three padding signs") << QByteArray("Q===");
        QTest::newRow("outside the alphabet") << QByteArray("QU*D");
        QTest::newRow("line break") << QByteArray("QUJD\nQUJD");
    }
    void base64RefusesWhatDoesNotDecode()
    {
        QFETCH(QByteArray, text);
        QVERIFY(Base64Decode(text.constData()).empty());
    }
};

QTEST_GUILESS_MAIN(TestSignerVerifier)
#include "tst_SignerVerifier.moc"
