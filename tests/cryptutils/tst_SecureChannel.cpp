/*
 * Checks the client's secure channel against an emulated Button: how frames are classified, mutual
 * authentication, encrypted payloads, shutdown and error frames, and the ways each is refused. A
 * Session joins a client and a Button; its establish has to succeed before its encrypt and decrypt
 * are of use. The identities come from the test PKI, which has to exist before the run. The client
 * logs into a shared list that is cleared before each test, and several tests tell the reason for
 * a refusal by the message found there.
 */
#include "ButtonSecureFace.h"
#include "CipherLibrary.h"
#include "CryptoTestSupport.h"
#include "Signer.h"
#include "Verifier.h"
#include "secureCommunicationCtrl.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using buttonemu::ButtonSecureFace;

namespace {

// The curve's id as StartAuthentication takes it; curveTable checks that it stands for NID 729.
const int kSect283k1 = 9;

QByteArray bytesOf(const std::string &s)
{
    return QByteArray::fromStdString(s);
}

std::string stringOf(const QByteArray &b)
{
    return b.toStdString();
}

// The pointer is valid only while the array lives. A temporary, as in u(bytesOf(response)), lasts
// to the end of the full expression, so it may be passed to a call but not kept.
const unsigned char *u(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// The identity names a folder in the test PKI that holds a certificate and a privateKey file.
std::unique_ptr<secureCommunicationCtrl> makeClient(const QString &identity = "client")
{
    std::unique_ptr<secureCommunicationCtrl> client(new secureCommunicationCtrl(
        pkiPath("root.pem").toUtf8().constData(), pkiPath(identity).toUtf8().constData()));
    client->SetLogCallback(&captureSecureLog);
    return client;
}

bool loadButton(ButtonSecureFace &button, const QString &identity)
{
    return button.loadIdentity(stringOf(readAll(pkiPath(identity + "/certificate"))),
                               stringOf(readAll(pkiPath(identity + "/privateKey"))),
                               stringOf(readAll(pkiPath("root.pem"))));
}

// Returns the request cut to its real length, or an empty array when the client refuses to start.
QByteArray startAuthentication(secureCommunicationCtrl &client)
{
    QByteArray request(4096, '\0');
    int length = 0;
    if (!client.StartAuthentication(reinterpret_cast<unsigned char *>(request.data()), request.size(),
                                    &length, kSect283k1))
        return {};
    return request.left(length);
}

// A client and a Button that have authenticated each other.
struct Session
{
    std::unique_ptr<secureCommunicationCtrl> client = makeClient();
    ButtonSecureFace button;

    // Runs the exchange in its required order and stops at the first step that fails: load the
    // Button's identity, make the request, let the Button answer it, and let the client check the
    // response.
    bool establish()
    {
        if (!loadButton(button, "button"))
            return false;
        std::string response;
        const QByteArray request = startAuthentication(*client);
        return !request.isEmpty() &&
               button.answerRequest(stringOf(request), response) == ButtonSecureFace::Check::Accepted &&
               client->ProcessAuthenticationResponse(u(bytesOf(response)), int(response.size()));
    }

    QByteArray encrypt(const QByteArray &plain)
    {
        // A payload frame is 20 bytes longer than its plain text, so 64 spare bytes are ample.
        QByteArray frame(plain.size() + 64, '\0');
        int length = 0;
        if (!client->EncryptMessage(reinterpret_cast<unsigned char *>(frame.data()), frame.size(), &length,
                                    u(plain), plain.size()))
            return {};
        return frame.left(length);
    }

    // On failure plain keeps its zero-filled working size and is not emptied, so use it only after
    // true.
    bool decrypt(const QByteArray &frame, QByteArray &plain)
    {
        plain = QByteArray(frame.size() + 16, '\0');
        int length = 0;
        if (!client->DecryptMessage(u(frame), frame.size(), reinterpret_cast<unsigned char *>(plain.data()),
                                    plain.size(), &length))
            return false;
        plain.truncate(length);
        return true;
    }
};

} // namespace

class TestSecureChannel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(InitOpenSSL());
        QVERIFY2(QFile::exists(pkiPath("root.pem")), "run the cryptutils.make_pki fixture first");
    }
    // Qt runs this before each test function and each data row, so a log search cannot match a
    // message from an earlier row.
    void init() { clearSecureLog(); }

    // Type 255 means that more bytes are needed, and 0 that the frame can never become valid.
    // Other rows expect the type byte and the full frame length. The third and fourth bytes hold a
    // big-endian size S that includes the 4-byte header: f0040020 is a payload of 32 bytes, so 28
    // follow the header.
    void classify_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("frameLength");
        const QByteArray payloadHeader = QByteArray::fromHex("f0040020");
        QTest::newRow("nothing") << QByteArray() << 255 << 0;
        QTest::newRow("version only") << QByteArray::fromHex("f0") << 255 << 0;
        QTest::newRow("other version") << QByteArray::fromHex("f1040020") << 0 << 0;
        QTest::newRow("type 6") << QByteArray::fromHex("f006") << 0 << 0;
        QTest::newRow("type 0") << QByteArray::fromHex("f000") << 0 << 0;
        QTest::newRow("header cut") << QByteArray::fromHex("f00400") << 255 << 0;
        QTest::newRow("payload, 31 of 32") << payloadHeader + QByteArray(27, 'x') << 255 << 0;
        QTest::newRow("payload, 32 of 32") << payloadHeader + QByteArray(28, 'x') << 4 << 32;
        // Of these 44 bytes only the first 32 belong to the frame; the rest is left for the next
        // one.
        QTest::newRow("payload, more behind") << payloadHeader + QByteArray(40, 'x') << 4 << 32;
        // Here S covers only the header. A length byte L and the signature follow, so the frame
        // takes 4 + 1 + 3 = 8 bytes.
        QTest::newRow("shutdown") << QByteArray::fromHex("f003000403616263") << 3 << 8;
        QTest::newRow("shutdown, signature cut") << QByteArray::fromHex("f0030004036162") << 255 << 0;
        // The byte that holds L is missing, so the full length is not known yet.
        QTest::newRow("shutdown, no L yet") << QByteArray::fromHex("f0030004") << 255 << 0;
        QTest::newRow("empty error text") << QByteArray::fromHex("f0050004") << 5 << 4;
        // A length below what the type reads would never move a reader forward.
        QTest::newRow("request S 7") << QByteArray::fromHex("f00100070000000000") << 0 << 0;
        QTest::newRow("response S 0") << QByteArray::fromHex("f0020000") << 0 << 0;
        QTest::newRow("shutdown S 3") << QByteArray::fromHex("f003000300") << 0 << 0;
        // An empty payload already takes 20 bytes, so 19 is refused although enough bytes are
        // present.
        QTest::newRow("payload S 19") << QByteArray::fromHex("f0040013") + QByteArray(20, 'x') << 0 << 0;
        QTest::newRow("payload S 0") << QByteArray::fromHex("f0040000") << 0 << 0;
        QTest::newRow("error S 3") << QByteArray::fromHex("f0050003") << 0 << 0;
    }
    void classify()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, type);
        QFETCH(int, frameLength);
        // Starts at -1, so the rows that expect 0 also prove that the length is written when no
        // frame is found.
        int got = -1;
        QCOMPARE(secureCommunicationCtrl::ClassifyMessage(u(data), data.size(), &got), type);
        QCOMPARE(got, frameLength);
    }

    void curveTable()
    {
        QCOMPARE(secureCommunicationCtrl::ConvertCurveIdToNid(9), 729);
        QCOMPARE(secureCommunicationCtrl::ConvertNidToCurveId(729), 9);
        QCOMPARE(secureCommunicationCtrl::ConvertCurveIdToNid(25), 716);
        // 0 means that the curve is not supported. Id 23 and NID 415 both stand for P-256, which
        // is refused in both directions.
        QCOMPARE(secureCommunicationCtrl::ConvertCurveIdToNid(19), 0);
        QCOMPARE(secureCommunicationCtrl::ConvertCurveIdToNid(23), 0);
        QCOMPARE(secureCommunicationCtrl::ConvertNidToCurveId(415), 0);
    }

    void authenticatesAgainstTheEmulatedButton()
    {
        Session s;
        QVERIFY(loadButton(s.button, "button"));
        const QByteArray request = startAuthentication(*s.client);
        QVERIFY(!request.isEmpty());
        QCOMPARE(request.mid(0, 2), QByteArray::fromHex("f001"));
        // The request carries the curve as a big-endian NID, not as the id passed in: 0x02d9 is
        // 729.
        QCOMPARE(request.mid(4, 2), QByteArray::fromHex("02d9"));
        QCOMPARE(s.client->GetStateFlags(), 1);
        QVERIFY(!s.client->IsEstablished());
        std::string response;
        QCOMPARE(int(s.button.answerRequest(stringOf(request), response)),
                 int(ButtonSecureFace::Check::Accepted));
        QVERIFY(s.client->ProcessAuthenticationResponse(u(bytesOf(response)), int(response.size())));
        // 1 is set once the request is sent and 4 once the response is accepted; the session
        // counts as established with both.
        QCOMPARE(s.client->GetStateFlags(), 1 | 4);
        QVERIFY(s.client->IsEstablished());
        // The counters pair up crosswise: what one side sends under, the other expects to receive
        // under.
        QCOMPARE(s.client->GetSendCounter(), s.button.receiveCounter());
        QCOMPARE(s.client->GetReceiveCounter(), s.button.sendCounter());
    }

    void payloadFramesCrossBothImplementations()
    {
        Session s;
        QVERIFY(s.establish());
        QByteArray plain(100, '\0');
        for (int i = 0; i < plain.size(); ++i)
            plain[i] = char(i * 7);
        const uint32_t start = s.client->GetSendCounter();
        const QByteArray first = s.encrypt(plain);
        const QByteArray second = s.encrypt(plain);
        // 100 bytes of plain text and 20 of overhead make 120, which is the 0x78 in the header.
        QCOMPARE(first.size(), 120);
        QCOMPARE(first.left(4), QByteArray::fromHex("f0040078"));
        QCOMPARE(s.client->GetSendCounter(), start + 2);
        // Equal plain text has to give different cipher text, because the counter has moved on
        // between the two frames.
        QVERIFY(first.mid(4, 100) != second.mid(4, 100));
        // Frame k is only readable under counter start + k.
        std::string got;
        // A refused frame must not move the Button's counter, or the first frame could no longer
        // be read on the next line.
        QVERIFY(!s.button.decrypt(stringOf(second), got));
        QVERIFY(s.button.decrypt(stringOf(first), got));
        QCOMPARE(bytesOf(got), plain);
        QVERIFY(s.button.decrypt(stringOf(second), got));
        QCOMPARE(bytesOf(got), plain);

        const QByteArray fromButton = bytesOf(s.button.encrypt("configuration list"));
        QByteArray flipped = fromButton;
        flipped[flipped.size() - 3] = char(flipped[flipped.size() - 3] ^ 0x10);
        // Taken before the damaged frame, to show that only a successful decryption advances the
        // counter. The intact frame can therefore still be read after the damaged one was refused.
        const uint32_t receive = s.client->GetReceiveCounter();
        QByteArray back;
        QVERIFY(!s.decrypt(flipped, back));
        QVERIFY(secureLogContains("EVP_DecryptFinal_ex fails, tag mismatch?"));
        QCOMPARE(s.client->GetReceiveCounter(), receive);
        QVERIFY(s.decrypt(fromButton, back));
        QCOMPARE(back, QByteArray("configuration list"));
        QCOMPARE(s.client->GetReceiveCounter(), receive + 1);
        QVERIFY(!s.decrypt(fromButton, back)); // a replay meets the next counter
    }

    void payloadFrameLimits()
    {
        Session s;
        QVERIFY(s.establish());
        unsigned char frame[64];
        int length = 0;
        const unsigned char data[44] = {};
        // 44 bytes need a 64-byte frame, so a buffer of 63 is one too small and 64 fits exactly.
        QVERIFY(!s.client->EncryptMessage(frame, 63, &length, data, 44));
        QVERIFY(secureLogContains("Invalid buffer or size (1)"));
        QVERIFY(s.client->EncryptMessage(frame, 64, &length, data, 44));
        QCOMPARE(length, 64);
        QVERIFY(s.client->EncryptMessage(frame, 64, &length, data, 0));
        QCOMPARE(length, 20);
        // The 16-bit length field bounds a frame.
        std::vector<unsigned char> big(70000);
        // 65516 + 20 = 65536, one more than 16 bits can hold. The buffer has 70000 bytes, so its
        // size is not what causes the refusal.
        QVERIFY(!s.client->EncryptMessage(big.data(), int(big.size()), &length, big.data(), 65516));

        // The header announces 0x30 = 48 bytes, but only 4 + 28 = 32 are there.
        const QByteArray lying = QByteArray::fromHex("f0040030") + QByteArray(28, 'x');
        unsigned char out[64];
        QVERIFY(!s.client->DecryptMessage(u(lying), lying.size(), out, sizeof out, &length));
        QVERIFY(secureLogContains("Reported size is wrong"));
    }

    void secretsNeverReachTheLog()
    {
        Session s;
        QVERIFY(s.establish());
        const QByteArray frame = s.encrypt("x");
        QByteArray plain;
        QVERIFY(s.decrypt(bytesOf(s.button.encrypt("y")), plain));
        // The client cannot read a frame it encrypted itself. This makes the log cover a failed
        // decryption as well, besides the successful calls and the reset.
        QVERIFY(!s.decrypt(frame, plain));
        s.client->Reset();
        // Taken from the Button, which still holds the shared key after the client's reset.
        const QByteArray key(reinterpret_cast<const char *>(s.button.sessionKey()), 32);
        const QString log = capturedSecureLog().join('\n');
        // With an empty log the searches below would prove nothing.
        QVERIFY(!log.isEmpty());
        // Looks for the whole key and for its last 12 bytes, each as hex in either case, as raw
        // bytes and as Base64.
        for (const QByteArray &secret : {key, key.mid(20, 12)}) {
            QVERIFY(!log.contains(QString::fromLatin1(secret.toHex()), Qt::CaseInsensitive));
            QVERIFY(!log.toLatin1().contains(secret));
            QVERIFY(!log.contains(QString::fromLatin1(secret.toBase64())));
        }
    }

    // Every row is a response the client must refuse, marking the session failed.
    void refusedResponses_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<int>("answerNid");
        QTest::addColumn<int>("keyLength"); // -1 as built, -2 one more than S - 8 allows
        QTest::addColumn<bool>("spoilSignature");
        QTest::addColumn<bool>("dropRoot");
        QTest::addColumn<QString>("logged");
        // An empty logged column means that only the refusal is checked, not a message.
        QTest::newRow("other curve, valid signature")
            << "button" << int(ButtonSecureFace::kSect283r1) << -1 << false << false << "";
        QTest::newRow("K of 0") << "button" << 0 << 0 << false << false << "Invalid key size";
        QTest::newRow("K of 1") << "button" << 0 << 1 << false << false << "Invalid key size";
        QTest::newRow("8 + K beyond S") << "button" << 0 << -2 << false << false << "Invalid key size";
        QTest::newRow("signature spoilt") << "button" << 0 << -1 << true << false << "failurereason=3";
        QTest::newRow("self-signed Button")
            << "selfsigned" << 0 << -1 << false << false << "failurereason=11";
        QTest::newRow("Button of another root")
            << "foreign" << 0 << -1 << false << false << "failurereason=11";
        QTest::newRow("root unreadable") << "button" << 0 << -1 << false << true << "cannot be opened";
    }
    void refusedResponses()
    {
        QFETCH(QString, identity);
        QFETCH(int, answerNid);
        QFETCH(int, keyLength);
        QFETCH(bool, spoilSignature);
        QFETCH(bool, dropRoot);
        QFETCH(QString, logged);
        std::unique_ptr<secureCommunicationCtrl> client = makeClient();
        ButtonSecureFace button;
        QVERIFY(loadButton(button, identity));
        const QByteArray request = startAuthentication(*client);
        QVERIFY(!request.isEmpty());
        std::string response;
        QCOMPARE(int(button.answerRequest(stringOf(request), response, answerNid)),
                 int(ButtonSecureFace::Check::Accepted));
        // The key length K sits big-endian in bytes 6 and 7. The changed part is signed again, so
        // the signature is valid and the length itself has to cause the refusal. For -2, a part of
        // 80 bytes gets K = 73, and 8 + 73 = 81 is one too many.
        if (keyLength != -1) {
            std::string part = button.lastResponseSignedPart();
            const int k = keyLength == -2 ? int(part.size()) - 7 : keyLength;
            part[6] = char(k >> 8);
            part[7] = char(k & 0xFF);
            response = button.signFrame(part);
        }
        if (spoilSignature) {
            const size_t at = button.lastResponseSignedPart().size() + 10;
            // Choosing between two letters makes sure that the byte really changes.
            response[at] = response[at] == 'A' ? 'B' : 'A';
        }
        // Done only after the request, because a client without its root file cannot even start an
        // authentication.
        if (dropRoot)
            client->SetRootCertificatePath(pkiPath("no-such-root.pem").toUtf8().constData());
        QVERIFY(!client->ProcessAuthenticationResponse(u(bytesOf(response)), int(response.size())));
        // 16 marks the failed session. It is masked out because other flags may be set beside it.
        QCOMPARE(client->GetStateFlags() & 16, 16);
        QVERIFY(!client->IsEstablished());
        if (!logged.isEmpty())
            QVERIFY2(secureLogContains(logged), qPrintable(capturedSecureLog().join('\n')));
        // A new request clears the failure.
        QVERIFY(!startAuthentication(*client).isEmpty() || dropRoot);
    }

    void missingFilesFailAtOnce_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("withRoot");
        QTest::addColumn<QString>("logged");
        QTest::newRow("empty folder") << QStringList() << true << "do not exist (yet)";
        QTest::newRow("no private key") << QStringList{"certificate"} << true << "do not exist (yet)";
        QTest::newRow("no root") << QStringList{"certificate", "privateKey"} << false << "do not exist (yet)";
        QTest::newRow("key is garbage")
            << QStringList{"certificate", "privateKey=garbage"} << true << "Signer::loadKey failed!";
    }
    void missingFilesFailAtOnce()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, withRoot);
        QFETCH(QString, logged);
        QTemporaryDir dir;
        for (const QString &name : files) {
            // The part before '=' is the file name: "privateKey=garbage" creates privateKey with
            // the text garbage, while a plain name is copied from the client's identity.
            QFile file(dir.filePath(name.section('=', 0, 0)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name.contains('=') ? QByteArray("garbage") : readAll(pkiPath("client/" + name)));
        }
        // Without a root, the path points into the temporary folder, where no root.pem is ever
        // written.
        const QString root = withRoot ? pkiPath("root.pem") : dir.filePath("root.pem");
        secureCommunicationCtrl client(root.toUtf8().constData(), dir.path().toUtf8().constData());
        client.SetLogCallback(&captureSecureLog);
        unsigned char buffer[4096];
        int length = 0;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!client.StartAuthentication(buffer, sizeof buffer, &length, kSect283k1));
        // A hang guard: the failure is reported without any retry or wait.
        QVERIFY(timer.elapsed() < 10000);
        QVERIFY2(secureLogContains(logged), qPrintable(capturedSecureLog().join('\n')));
        // A start that fails leaves no flag behind, neither request sent nor failed.
        QCOMPARE(client.GetStateFlags(), 0);
    }

    void shutdownBothWays()
    {
        Session s;
        QVERIFY(s.establish());
        const std::string shutdown = s.button.shutdownFrame();
        // A shutdown that verifies puts the client back to its initial state.
        QVERIFY(s.client->ProcessShutdown(u(bytesOf(shutdown)), int(shutdown.size())));
        QCOMPARE(s.client->GetStateFlags(), 0);
        QVERIFY(secureLogContains("secureCommunicationCtrl Reset!"));

        // A shutdown signed by a key the root never vouched for is refused.
        Session other;
        QVERIFY(other.establish());
        ButtonSecureFace stranger;
        QVERIFY(loadButton(stranger, "foreign"));
        const std::string forged = stranger.shutdownFrame();
        QVERIFY(!other.client->ProcessShutdown(u(bytesOf(forged)), int(forged.size())));
        // The refused frame must leave the running session as it was.
        QVERIFY(other.client->IsEstablished());

        unsigned char frame[128];
        int length = 0;
        // 3 bytes cannot hold even the 4-byte header. The refusal comes first, because the
        // successful call below ends the session on the client's own side.
        QVERIFY(!other.client->CreateShutdownMessage(frame, 3, &length));
        QVERIFY(other.client->CreateShutdownMessage(frame, sizeof frame, &length));
        QCOMPARE(other.client->GetStateFlags(), 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(frame), 4), QByteArray::fromHex("f0030004"));
        // Byte 4 holds the signature's length, and the signature follows it.
        QCOMPARE(length, 5 + frame[4]);
        Verifier verifier;
        QVERIFY(verifier.loadCert(pkiPath("client/certificate").toStdString()));
        const std::string signature(reinterpret_cast<const char *>(frame + 5), frame[4]);
        // The signature covers only the 4 header bytes. It is copied into a string above because
        // verify takes it as terminated text, and the frame has no terminator.
        QVERIFY(
            verifier.verify(frame, 4, signature.c_str(), readAll(pkiPath("root.pem")).constData(), nullptr));
    }

    void errorFrames()
    {
        // Error frames are neither signed nor encrypted, so the channel needs no root and no
        // identity.
        secureCommunicationCtrl channel(nullptr, nullptr);
        channel.SetLogCallback(&captureSecureLog);
        const char text[] = "twenty characters!!!";
        unsigned char frame[64];
        int length = 0;
        // 20 characters and the 4-byte header make 24 = 0x18 bytes; the text travels without a
        // terminator.
        QVERIFY(!channel.CreateErrorMessage(frame, 23, &length, text));
        QVERIFY(channel.CreateErrorMessage(frame, 24, &length, text));
        QCOMPARE(length, 24);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(frame), 4), QByteArray::fromHex("f0050018"));
        char read[10];
        QVERIFY(channel.ReadErrorMessage(frame, length, read, sizeof read));
        // A small buffer gets shortened text, not a refusal: 9 characters and the terminator fill
        // its 10 bytes.
        QCOMPARE(QByteArray(read), QByteArray("twenty ch"));
        char whole[64];
        QVERIFY(channel.ReadErrorMessage(frame, length, whole, sizeof whole));
        QCOMPARE(QByteArray(whole), QByteArray(text));
        // The header says 24 bytes but only 23 are passed in, so the frame counts as cut off.
        QVERIFY(!channel.ReadErrorMessage(frame, 23, whole, sizeof whole));
        QVERIFY(secureLogContains("Reported size is wrong"));
        const QByteArray fromButton = bytesOf(ButtonSecureFace::errorFrame("Authentication Failed!"));
        QVERIFY(channel.ReadErrorMessage(u(fromButton), fromButton.size(), whole, sizeof whole));
        QCOMPARE(QByteArray(whole), QByteArray("Authentication Failed!"));
    }
};

QTEST_GUILESS_MAIN(TestSecureChannel)
#include "tst_SecureChannel.moc"
