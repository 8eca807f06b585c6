/*
 * Runs the client in secure mode against a Button that presents a certificate, and checks both
 * outcomes. A Button issued under the expected root gets its control traffic inside payload frames
 * only, while a foreign one is refused before any request reaches it. The setup order is fixed:
 * marker, identity, fixture, then client, since the client must find secure mode on and the Button
 * ready when it starts. The Button's record of frame types, clear bytes and error texts is the
 * evidence.
 */
#include "ButtonFixture.h"
#include "ButtonSecureFace.h"
#include "CapturingLogSink.h"
#include "CryptoTestSupport.h"
#include "MarkerFile.h"
#include "TVKUSBConnectionClient.h"
#include "TVKUSBDongleConnection.h"
#include "TempDir.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using buttonemu::ButtonSecureFace;

namespace {

const int kHandshakeMs = 20000;

// Points the secure-mode marker at a file holding "TRUE" for the test's lifetime.
struct SecureModeMarker
{
    // The override names a file in this directory, so the directory must live as long as the
    // override. A destructor's body runs before members are destroyed, so the override is replaced
    // while the file still exists.
    TempDir dir;
    SecureModeMarker()
    {
        gfSetMarkerFileOverride(TVKUSBDongleConnection::kAuthFlagMarker,
                                dir.write(QStringLiteral("usbauth"), "TRUE").toStdString());
    }
    ~SecureModeMarker() { gfSetMarkerFileOverride(TVKUSBDongleConnection::kAuthFlagMarker, std::string()); }
};

// The identity is a directory in the test PKI holding a certificate and its key. root.pem stays
// the same for each identity, so only the Button's own certificate varies between the tests. False
// means the identity was not loaded.
bool loadButton(ButtonSecureFace &face, const QString &identity)
{
    return face.loadIdentity(readAll(pkiPath(identity + "/certificate")).toStdString(),
                             readAll(pkiPath(identity + "/privateKey")).toStdString(),
                             readAll(pkiPath("root.pem")).toStdString());
}

// The client checks against the same root.pem, which is why the identities issued elsewhere fail.
std::unique_ptr<TVKUSBConnectionClient> makeSecureClient()
{
    return std::make_unique<TVKUSBConnectionClient>(nullptr, pkiPath("root.pem"), pkiPath("client"), 0, 0,
                                                    QString());
}

} // namespace

class TestButtonSecureE2E : public QObject
{
    Q_OBJECT
private slots:
    void controlTravelsOnlyInsideTheSession()
    {
        SecureModeMarker marker;
        ButtonSecureFace face;
        QVERIFY(loadButton(face, "button"));
        ButtonFixture f(&face);
        f.button->setConfig("network.baseIP", "192.168.5.1");
        f.button->setConfig("pairingdevice.version", "2.4");

        // The client hands out its control connection only once initialized, and in secure mode it
        // initializes only on the connection's sgAuthenticated.
        CapturingLogSink *log = CapturingLogSink::attach(2);
        std::unique_ptr<TVKUSBConnectionClient> client = makeSecureClient();
        QSignalSpy initialized(client.get(), &TVKUSBConnectionClient::sgInitialized);
        // The Button's side of the key agreement is slow under the sanitizers on a loaded machine.
        QVERIFY(initialized.wait(kHandshakeMs));
        TVKUSBDongleConnection *control = client->mpGetDongleConnection();
        QVERIFY(control);
        QVERIFY(control->mpIsSecureMode());
        QVERIFY(control->mpIsAuthenticated());
        QTRY_VERIFY(log->contains(QStringLiteral("USB Peer Authenticated!")));
        log->detach();

        QSignalSpy config(control, &TVKUSBDongleConnection::sgCtrlCmdReturnGetConfigListReceived);
        control->mpRequestConfigList({"network.baseIP", "pairingdevice.version"});
        QVERIFY(config.wait(5000));
        const auto entries = config.at(0).at(0).value<QList<ConfigCommand>>();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].value, QStringLiteral("192.168.5.1"));
        QCOMPARE(entries[1].value, QStringLiteral("2.4"));

        // The Button read the request out of payload frames and saw nothing outside them.
        QVERIFY(f.sawRequest(12));
        const std::vector<int> frames = f.button->secureFramesSeen();
        // This copy is taken before the disconnect below, which adds a frame of another type. At
        // least two entries are needed, or the loop would pass without checking anything: 1, 4, 4
        // is accepted, while a second 1 is not.
        QVERIFY(frames.size() >= 2);
        QCOMPARE(frames.front(), 1);
        for (size_t i = 1; i < frames.size(); ++i)
            QCOMPARE(frames[i], 4);
        QCOMPARE(f.button->secureClearBytes(), std::string());

        // Disconnecting while the client is still alive lets the test wait for the closing frame,
        // type 3, to reach the Button.
        control->mpDisconnect();
        QTRY_COMPARE(f.button->secureFramesSeen().back(), 3);
        client.reset();
    }

    void foreignButtonIsRefused_data()
    {
        QTest::addColumn<QString>("identity");
        // Neither certificate leads back to root.pem: one is signed by itself, the other by a
        // different root.
        QTest::newRow("self-signed") << QStringLiteral("selfsigned");
        QTest::newRow("issued by another root") << QStringLiteral("foreign");
    }

    void foreignButtonIsRefused()
    {
        QFETCH(QString, identity);
        SecureModeMarker marker;
        ButtonSecureFace face;
        QVERIFY(loadButton(face, identity));
        ButtonFixture f(&face);

        std::unique_ptr<TVKUSBConnectionClient> client = makeSecureClient();
        QSignalSpy initializationFailed(client.get(), &TVKUSBConnectionClient::sgInitializationFailed);
        QSignalSpy initialized(client.get(), &TVKUSBConnectionClient::sgInitialized);
        // The limit leaves room for two full initialization timeouts plus 2 s.
        QVERIFY(initializationFailed.wait(2 * TVKUSBConnectionClient::kInitializationTimeoutMs + 2000));
        QCOMPARE(initialized.size(), 0);
        // The list must match exactly: the opening frame, then type 5, which goes with the error
        // text checked next. A payload frame, type 4, would mean that data was sent to a refused
        // Button. The Button may record this later than the client reports its failure, hence the
        // separate wait.
        QTRY_COMPARE_WITH_TIMEOUT(f.button->secureFramesSeen(), std::vector<int>({1, 5}), kHandshakeMs);
        QCOMPARE(f.button->secureErrorTexts(), std::vector<std::string>({"Authentication Failed!"}));
        QCOMPARE(f.button->secureClearBytes(), std::string());
        QVERIFY(f.button->requests().empty());
        client.reset();
    }
};

QTEST_GUILESS_MAIN(TestButtonSecureE2E)
#include "tst_ButtonSecureE2E.moc"
