/*
 * Checks two objects that a unified protocol session relies on: the platform's log writing, and
 * the crypto provider's message authentication and signing. QtTest runs init and cleanup around a
 * test function's data rows one by one, so the log sink is attached for one row at a time. Crypto
 * results do not come back as return values but through a listener, which stores them in the order
 * they arrive. Keyed codes are compared with what the openssl command line computes for the same
 * key and data. The last test goes through an emulated Button, so its answers are waited for.
 */
#include "ButtonDeviceIdentity.h"
#include "CapturingLogSink.h"
#include "EmulatedButtonDevice.h"
#include "TVKUSBConnectionClient.h"
#include "UPCryptoProvider.h"
#include "UPPlatform.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

struct Answer
{
    QString kind;
    int context;
    std::string result;
};

// The three kinds of answer share one list, so a test can check the order between kinds, which
// separate lists would lose.
struct RecordingCryptoListener : unifiedprotocol::CryptoProviderListener
{
    void signSequenceEvent(int context, std::string result) override
    {
        answers.push_back({"sign", context, result});
    }
    void signHMACSequenceEvent(int context, std::string result) override
    {
        answers.push_back({"mac", context, result});
    }
    void sessionVerificationKeyEvent(int context, std::string result) override
    {
        answers.push_back({"key", context, result});
    }
    std::vector<Answer> answers;
};

// HMAC-SHA256 by the openssl command line, as Base64.
QByteArray opensslHmac(const QByteArray &key, const QByteArray &data)
{
    QProcess process;
    // The key travels as hex because an argument cannot hold a zero byte; the data goes through
    // standard input instead.
    process.start(QStringLiteral("openssl"), {"dgst", "-sha256", "-binary", "-mac", "HMAC", "-macopt",
                                              "hexkey:" + QString::fromLatin1(key.toHex())});
    process.write(data);
    // End of input makes openssl finish its digest; without it the wait below would run to its 30
    // seconds.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return process.readAllStandardOutput().toBase64();
}

} // namespace

class TestProvider : public QObject
{
    Q_OBJECT
private slots:
    void init() { mvSink = CapturingLogSink::attach(0); }
    void cleanup() { mvSink->detach(); }

    void platformLogLevels_data();
    void platformLogLevels();
    void platformLogLinesCannotBeForged();
    void messageAuth_data();
    void messageAuth();
    void buttonAnswersCarryTheLatestContext();

private:
    CapturingLogSink *mvSink = nullptr;
};

// Levels 0, 2 and 3 become log types 2, 3 and 4, while level 1 and the undefined level 7 leave no
// line.
void TestProvider::platformLogLevels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("type"); // -1: dropped
    QTest::newRow("info") << 0 << 2;
    QTest::newRow("debug") << 1 << -1;
    QTest::newRow("warn") << 2 << 3;
    QTest::newRow("error") << 3 << 4;
    QTest::newRow("unknown") << 7 << -1;
}

void TestProvider::platformLogLevels()
{
    QFETCH(int, level);
    QFETCH(int, type);
    UPPlatform platform;
    platform.writeLog(level, "[Test] line");
    QTRY_COMPARE(mvSink->items().size(), type < 0 ? 0 : 1);
    if (type >= 0) {
        QCOMPARE(mvSink->items().first().mpGetType(), type);
        QCOMPARE(mvSink->items().first().mpGetMessage(), QStringLiteral("[UnifiedProtocol] [Test] line"));
    }
    QVERIFY(platform.generateUuid().empty());
    QVERIFY(platform.getOsName().empty());
}

void TestProvider::platformLogLinesCannotBeForged()
{
    UPPlatform platform;
    // The line break inside the text has to come out as a backslash and an n, and the one at the
    // end has to go, so that one call gives one log line.
    platform.writeLog(2, "message = Error\n2026-12-24 FORGED line\n");
    platform.writeLog(2, std::string(5000, 'x'));
    QTRY_COMPARE(mvSink->items().size(), 2);
    QCOMPARE(mvSink->items().at(0).mpGetMessage(),
             QStringLiteral("[UnifiedProtocol] message = Error\\n2026-12-24 FORGED line"));
    const QString cut = mvSink->items().at(1).mpGetMessage();
    // The 5000 characters are cut to fewer than 4200, prefix included, and the text names the full
    // length. The x's cannot supply the digits themselves.
    QVERIFY2(cut.size() < 4200 && cut.contains(QLatin1String("5000")), qPrintable(cut.right(80)));
}

void TestProvider::messageAuth_data()
{
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<bool>("computed");
    QTest::newRow("no key") << 0 << false;
    QTest::newRow("31 bytes") << 31 << false;
    QTest::newRow("32 bytes") << 32 << true;
    QTest::newRow("40 bytes, first 32 count") << 40 << true;
}

void TestProvider::messageAuth()
{
    QFETCH(int, keyLength);
    QFETCH(bool, computed);
    QByteArray key(keyLength, '\0');
    // The bytes run 1, 8, 15 and so on, so a MAC over all 40 bytes would differ from one over the
    // first 32.
    for (int i = 0; i < keyLength; ++i)
        key[i] = char(i * 7 + 1);
    const QByteArray data("the bytes of the connection");
    // Without a dongle connection the provider still has to compute this MAC, from the key passed
    // in.
    UPCryptoProvider provider(nullptr, QStringLiteral(":/caCertificate"));
    RecordingCryptoListener listener;
    provider.setListener(&listener);
    provider.computeMessageAuth(key.isEmpty() ? std::string() : key.toBase64().toStdString(),
                                reinterpret_cast<const unsigned char *>(data.constData()), data.size(), 5);
    // Nothing waits here: the listener must have been called before computeMessageAuth returned,
    // with an empty result if the key was too short.
    QCOMPARE(listener.answers.size(), size_t(1));
    QCOMPARE(listener.answers[0].kind, QStringLiteral("mac"));
    QCOMPARE(listener.answers[0].context, 5);
    const QByteArray expected = computed ? opensslHmac(key.left(32), data) : QByteArray();
    QCOMPARE(QByteArray::fromStdString(listener.answers[0].result), expected);
    QVERIFY(provider.getSessionSecret().empty());
    QVERIFY(provider.reservedCheck(0));
    QVERIFY(provider.getCACertificate().find("BEGIN CERTIFICATE") != std::string::npos);
}

void TestProvider::buttonAnswersCarryTheLatestContext()
{
    const ButtonIdentity identity = ButtonIdentity::load("device");
    // Declared before the device, so it is destroyed after it; the options hold a bare pointer to
    // it.
    ButtonDeviceIdentity deviceCrypto(identity);
    EmulatedButtonDevice device;
    buttonemu::EmulatedButton::Options options;
    options.deviceCrypto = &deviceCrypto;
    device.plugIn(options);
    TVKUSBConnectionClient client(nullptr, QString(), QString(), 0, 0, QString());
    QSignalSpy initialized(&client, &TVKUSBConnectionClient::sgInitialized);
    // The wait sees signals emitted while it runs, so initialisation has to finish from the event
    // loop, after the constructor.
    QVERIFY(initialized.wait(5000));

    UPCryptoProvider provider(client.mpGetDongleConnection(), QStringLiteral(":/caCertificate"));
    RecordingCryptoListener listener;
    provider.setListener(&listener);
    // The expected value is Base64 over the whole PEM text, header lines included. Signing starts
    // once it is there.
    QTRY_COMPARE_WITH_TIMEOUT(provider.getCertificate(),
                              QByteArray::fromStdString(identity.certificatePem).toBase64().toStdString(),
                              5000);

    const QByteArray data("challenge bytes");
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    // Both requests go out before an answer can be handled. The MAC asked for with context 7
    // therefore comes back with 9, the context of the later call, and the answers keep the order
    // of the requests.
    provider.signHMACSequence(bytes, data.size(), 7);
    provider.signSequence(bytes, data.size(), 9);
    QTRY_COMPARE_WITH_TIMEOUT(listener.answers.size(), size_t(2), 5000);
    QCOMPARE(listener.answers[0].kind, QStringLiteral("mac"));
    QCOMPARE(listener.answers[0].context, 9);
    QCOMPARE(listener.answers[1].kind, QStringLiteral("sign"));
    QCOMPARE(listener.answers[1].context, 9);
    QCOMPARE(QByteArray::fromStdString(listener.answers[0].result),
             opensslHmac(QByteArray::fromStdString(identity.pairingKey), data));

    const QByteArray server(32, 's');
    const QByteArray clientChallenge(32, 'c');
    provider.requestSessionVerificationKey(
        reinterpret_cast<const unsigned char *>(server.constData()),
        reinterpret_cast<const unsigned char *>(clientChallenge.constData()), 11);
    QTRY_COMPARE_WITH_TIMEOUT(listener.answers.size(), size_t(3), 5000);
    QCOMPARE(listener.answers[2].context, 11);
    QVERIFY(!listener.answers[2].result.empty());
    // The Button's answers stay out of the log.
    for (const Answer &answer : listener.answers)
        QVERIFY(!mvSink->contains(QString::fromStdString(answer.result)));
}

QTEST_GUILESS_MAIN(TestProvider)
#include "tst_Provider.moc"
