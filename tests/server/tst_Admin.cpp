#include "ServerFixture.h"
#include "ServerTestRegistry.h"
#include "TVKAdminProtocol.h"

#include <QDomDocument>
#include <QSignalSpy>

namespace {
QDomElement resultOf(const QString &reply, QString *command = nullptr)
{
    QDomDocument document;
    document.setContent(reply);
    const QDomElement notify = document.documentElement().firstChildElement(QStringLiteral("Notify"));
    if (command)
        *command = notify.firstChildElement(QStringLiteral("Action")).attribute(QStringLiteral("command"));
    return notify.firstChildElement(QStringLiteral("Result"));
}

QByteArray der(char tag, const QByteArray &content)
{
    QByteArray length;
    if (content.size() < 128) {
        length.append(char(content.size()));
    } else {
        for (int rest = content.size(); rest > 0; rest >>= 8)
            length.prepend(char(rest & 0xff));
        length.prepend(char(0x80 | length.size()));
    }
    return tag + length + content;
}

// An RSA public key text (Base64 SubjectPublicKeyInfo) whose modulus has the given number of bits,
// all set: odd and well-formed, though no product of two primes, which encryption does not notice.
QString publicKeyWithModulusBits(int bits)
{
    const QByteArray modulus = QByteArray(1, '\0') + QByteArray(bits / 8, '\xff');
    const QByteArray key = der(0x30, der(0x02, modulus) + der(0x02, QByteArray("\x01\x00\x01", 3)));
    const QByteArray algorithm =
        der(0x30, der(0x06, QByteArray::fromHex("2a864886f70d010101")) + der(0x05, {}));
    return QString::fromLatin1(der(0x30, algorithm + der(0x03, QByteArray(1, '\0') + key)).toBase64());
}

QString replyTo(const QStringList &messages, const QString &command)
{
    for (const QString &message : messages) {
        QString found;
        resultOf(message, &found);
        if (found == command)
            return message;
    }
    return QString();
}
} // namespace

class AdminTest : public QObject
{
    Q_OBJECT

private slots:
    void parsesOnlyTheFirstElementOfTheRoot_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wellFormed");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("command");
        QTest::newRow("action") << "<Kavro><Action command='frameProcessed'/></Kavro>" << true
                                << int(TVKAdminMessage::Action) << "frameProcessed";
        QTest::newRow("active first")
            << "<Kavro><DataConnectionActive/><Action command='authenticate'/></Kavro>" << true
            << int(TVKAdminMessage::DataConnectionActive) << "";
        QTest::newRow("alive") << "<Kavro><Alive/><Action command='authenticate'/></Kavro>" << true
                               << int(TVKAdminMessage::Ignored) << "";
        QTest::newRow("text first") << "<Kavro>x<Action command='authenticate'/></Kavro>" << true
                                    << int(TVKAdminMessage::Ignored) << "";
        QTest::newRow("other root name") << "<Other><Action command='statusUpdate'/></Other>" << true
                                         << int(TVKAdminMessage::Action) << "statusUpdate";
        QTest::newRow("unknown command")
            << "<Kavro><Action command='dance'/></Kavro>" << true << int(TVKAdminMessage::Action) << "dance";
        QTest::newRow("malformed") << "<Kavro><Action command='x'></Kavro>" << false
                                   << int(TVKAdminMessage::Ignored) << "";
        QTest::newRow("empty") << "" << false << int(TVKAdminMessage::Ignored) << "";
    }
    void parsesOnlyTheFirstElementOfTheRoot()
    {
        QFETCH(QString, text);
        QFETCH(bool, wellFormed);
        QFETCH(int, kind);
        QFETCH(QString, command);
        const TVKAdminMessage message = gfParseAdminMessage(text);
        QCOMPARE(message.mvWellFormed, wellFormed);
        QCOMPARE(int(message.mvKind), kind);
        QCOMPARE(message.mvCommand, command);
    }

    void readsAttributesWithTheirDefaults()
    {
        const TVKAdminMessage message = gfParseAdminMessage(QStringLiteral(
            "<Kavro><Action command='mouseEvent' x='10' y='abc' leftDown='TRUE' rightDown='true'/></Kavro>"));
        QCOMPARE(message.mpInteger(QStringLiteral("x")), 10);
        QCOMPARE(message.mpInteger(QStringLiteral("y")), 0);
        QCOMPARE(message.mpInteger(QStringLiteral("wheelDelta")), 0);
        QVERIFY(!message.mpFlag(QStringLiteral("leftDown")));
        QVERIFY(message.mpFlag(QStringLiteral("rightDown")));
        QCOMPARE(message.mpFloat(QStringLiteral("frameRate"), QStringLiteral("25.0")), 25.0f);
        const TVKKeyDocument key = gfParseKeyDocument(QStringLiteral("<d k='65' t='a' m='33554432'/>"));
        QVERIFY(key.mvValid);
        QCOMPARE(key.mvKey, QStringLiteral("65"));
        QCOMPARE(key.mvModifiers, 33554432);
        QVERIFY(key.mvPressed);
    }

    void keyExchangeAndAuthenticationReplies()
    {
        ServerFixture fixture;
        QVERIFY(fixture.start());
        QVERIFY(fixture.authenticate());
        QTRY_VERIFY(!replyTo(fixture.adminMessages(), QStringLiteral("authenticate")).isEmpty());
        const QStringList messages = fixture.adminMessages();

        const QString exchange = replyTo(messages, QStringLiteral("exchangePublicKeys"));
        QDomDocument document;
        QVERIFY(document.setContent(exchange));
        const QDomElement action = document.documentElement().firstChildElement().firstChildElement();
        QCOMPARE(action.attribute(QStringLiteral("publicKey")), fixture.mvBaseUnitPublicKey);
        QCOMPARE(resultOf(exchange).attribute(QStringLiteral("publicKey")),
                 fixture.session()->mpGetPublicKey());
        QVERIFY(exchange.contains(QLatin1String("&#xa;")));

        const QDomElement result = resultOf(replyTo(messages, QStringLiteral("authenticate")));
        QCOMPARE(result.attribute(QStringLiteral("actionExecuted")), QStringLiteral("true"));
        QString plain;
        QVERIFY(gfAsymmetricEncryption_DecryptMessageWithPrivateKey(
            result.attribute(QStringLiteral("encryptedSessionID")), fixture.mvBaseUnitPrivateKey, plain));
        QCOMPARE(plain, fixture.session()->mpGetSessionID());
        QCOMPARE(result.attribute(QStringLiteral("dataConnectionEncrypted")), QStringLiteral("true"));
        QVERIFY(gfAsymmetricEncryption_DecryptMessageWithPrivateKey(
            result.attribute(QStringLiteral("encryptedSymmetricKey")), fixture.mvBaseUnitPrivateKey, plain));
        QCOMPARE(plain, fixture.session()->mpGetSymmetricKey());
        QCOMPARE(result.attribute(QStringLiteral("dataConnectionCompressed")), QStringLiteral("false"));
        QCOMPARE(result.attribute(QStringLiteral("version")), QStringLiteral("1.1.0"));
        QCOMPARE(result.attribute(QStringLiteral("maximumFrameRate")), QStringLiteral("20"));
        QVERIFY(result.hasAttribute(QStringLiteral("imageQuality")));
        QVERIFY(result.hasAttribute(QStringLiteral("width")));
        QCOMPARE(fixture.session()->mpGetClientVersion(), QStringLiteral("1.1.0"));
        QVERIFY(fixture.session()->mpRequestsVideo());
        QVERIFY(!fixture.session()->mpRequestsAudio());
    }

    void authenticateFirstGivesAnEmptySessionID()
    {
        ServerFixture fixture;
        QVERIFY(fixture.start());
        StreamCapture quiet;
        fixture.send(QStringLiteral(
            "<Kavro><Action command='authenticate' version='1.1.0' requestsAudio='yes'/></Kavro>"));
        QTRY_VERIFY(!replyTo(fixture.adminMessages(), QStringLiteral("authenticate")).isEmpty());
        const QDomElement result = resultOf(replyTo(fixture.adminMessages(), QStringLiteral("authenticate")));
        QCOMPARE(result.attribute(QStringLiteral("actionExecuted")), QStringLiteral("true"));
        QVERIFY(result.hasAttribute(QStringLiteral("encryptedSessionID")));
        QVERIFY(result.attribute(QStringLiteral("encryptedSessionID")).isEmpty());
        QVERIFY(!fixture.session()->mpRequestsAudio());
    }

    // Entities would expand to megabytes: the message is dropped unparsed and the next one answered.
    void documentTypesAreRefusedAndTheSessionGoesOn()
    {
        ServerFixture fixture;
        QVERIFY(fixture.start());
        const QString hostile =
            QStringLiteral("<!DOCTYPE Kavro [<!ENTITY e \"%1\">]><Kavro><Action command='exchangePublicKeys' "
                           "publicKey='%2'/></Kavro>")
                .arg(QString(4000, QLatin1Char('x')), QStringLiteral("&e;").repeated(1000));
        fixture.send(hostile);
        fixture.send(QStringLiteral("<Kavro><Action command='exchangePublicKeys' publicKey='%1'/></Kavro>")
                         .arg(fixture.mvBaseUnitPublicKey));
        QTRY_VERIFY(!replyTo(fixture.adminMessages(), QStringLiteral("exchangePublicKeys")).isEmpty());
        int answers = 0;
        for (const QString &message : fixture.adminMessages()) {
            QString command;
            resultOf(message, &command);
            answers += command == QLatin1String("exchangePublicKeys");
        }
        QCOMPARE(answers, 1);
        QVERIFY(replyTo(fixture.adminMessages(), QStringLiteral("exchangePublicKeys"))
                    .contains(fixture.mvBaseUnitPublicKey.left(40)));
        QVERIFY(
            fixture.mvLog->contains(QStringLiteral("Refused a message of %1 characters from the base unit's "
                                                   "admin connection")
                                        .arg(hostile.size())));
    }

    // A key the server cannot encrypt under ends the session before anything is streamed.
    void unusableBaseUnitKeysEndTheSession_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("usable");
        QByteArray noise(300, Qt::Uninitialized);
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 131 + 7) ^ (i >> 2));
        QTest::newRow("random bytes") << QString::fromLatin1(noise.toBase64()) << false;
        QTest::newRow("not Base64") << QStringLiteral("this is no key at all!") << false;
        QTest::newRow("8200-bit modulus") << publicKeyWithModulusBits(8200) << false;
        QTest::newRow("8192-bit modulus") << publicKeyWithModulusBits(8192) << true;
        QTest::newRow("the Base Unit's key") << QString() << true;
    }
    void unusableBaseUnitKeysEndTheSession()
    {
        QFETCH(QString, key);
        QFETCH(bool, usable);
        ServerFixture fixture;
        QSignalSpy removed(fixture.server(), &TVKServerP::sgConnectionRemoved);
        QVERIFY(fixture.start());
        StreamCapture quiet;
        // In one piece: the admin connection may be gone once the authentication is handled.
        const QByteArray exchange =
            QStringLiteral("<Kavro><Action command='exchangePublicKeys' publicKey='%1'/></Kavro>")
                .arg(key.isEmpty() ? fixture.mvBaseUnitPublicKey : key)
                .toUtf8();
        const QByteArray bytes =
            framed(exchange) + framed("<Kavro><Action command='authenticate' version='1.1.0'/></Kavro>") +
            framed("<Kavro><Action command='requestDataConnection' sessionID='R1'/></Kavro>");
        PipeConnection *admin = fixture.admin();
        runIn(admin, [admin, bytes] { admin->feed(bytes); });
        if (usable) {
            QTRY_VERIFY(!replyTo(fixture.adminMessages(), QStringLiteral("authenticate")).isEmpty());
            const QDomElement result =
                resultOf(replyTo(fixture.adminMessages(), QStringLiteral("authenticate")));
            QCOMPARE(result.attribute(QStringLiteral("actionExecuted")), QStringLiteral("true"));
            QVERIFY(!result.attribute(QStringLiteral("encryptedSessionID")).isEmpty());
            QTRY_COMPARE(fixture.mvClient.mvMade.size(), 2);
            return;
        }
        QTRY_COMPARE(removed.count(), 1);
        QVERIFY(fixture.mvLog->contains(QStringLiteral("cannot be used. Closing the admin connection.")));
        for (const PipeClient::Made &made : fixture.mvClient.mvMade)
            QVERIFY(!made.descriptor.startsWith(QLatin1String("<DataConnection")));
    }

    void inputAndDataRequestsWaitForAuthentication()
    {
        ServerFixture fixture;
        QVERIFY(fixture.start());
        fixture.send(QStringLiteral("<Kavro><Action command='exchangePublicKeys' publicKey='%1'/></Kavro>")
                         .arg(fixture.mvBaseUnitPublicKey));
        QTRY_VERIFY(!fixture.adminMessages().isEmpty());
        const QString keyEvent =
            QStringLiteral("<Kavro><Action command='keyEvent' encryptedKeyData='%1'/></Kavro>")
                .arg(fixture.encryptForServer(QStringLiteral("<d k='65' t='A' m='0' p='false'/>")));
        const QString combination =
            QStringLiteral("<Kavro><Action command='keyCombinationEvent' encryptedKeyData='%1'/></Kavro>")
                .arg(fixture.encryptForServer(QStringLiteral("<d k='CtrlAltDel'/>")));
        fixture.send(keyEvent);
        fixture.send(combination);
        fixture.send(
            QStringLiteral("<Kavro><Action command='requestDataConnection' sessionID='R1'/></Kavro>"));
        QTRY_VERIFY(fixture.mvLog->contains(
            QStringLiteral("Dropping requestDataConnection received before authentication.")));
        QVERIFY(fixture.mvLog->contains(QStringLiteral("Dropping keyEvent received before authentication.")));
        QVERIFY(fixture.mvInput.mvLines.isEmpty());
        QCOMPARE(fixture.mvClient.mvMade.size(), 1);

        QVERIFY(fixture.authenticate());
        fixture.send(keyEvent);
        fixture.send(combination);
        QTRY_COMPARE(fixture.mvInput.mvLines, (QStringList{QStringLiteral("key 65 0 'A' 0"),
                                                           QStringLiteral("combination CtrlAltDel")}));
    }

    void statusUpdateNeedsBothHalves()
    {
        ServerFixture fixture;
        QVERIFY(fixture.start());
        fixture.send(QStringLiteral("<Kavro><Action command='statusUpdate' targetWidth='1280'/></Kavro>"));
        fixture.send(QStringLiteral(
            "<Kavro><Action command='statusUpdate' nativeWidth='1920' nativeHeight='1080'/></Kavro>"));
        QTRY_VERIFY(fixture.mvLog->contains(QStringLiteral("Native resolution has changed to 1920x1080.")));
        QVERIFY(!fixture.mvLog->contains(QStringLiteral("Target resolution has changed")));
        QCOMPARE(fixture.session()->mpGetTargetResolution(), qMakePair(-1, -1));
        QCOMPARE(fixture.handler()->mpGetNativeResolution(), QSize(1920, 1080));
    }

    void silenceIsReportedWithinAboutThreeSeconds()
    {
        ServerFixture fixture;
        QSignalSpy removed(fixture.server(), &TVKServerP::sgConnectionRemoved);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(fixture.start());
        QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 30000);
        QVERIFY2(clock.elapsed() >= 2000, QByteArray::number(clock.elapsed()).constData());
    }

    void emptyBlocksWithoutXmlAreClosedAtTheTenSecondCheck()
    {
        ServerFixture fixture;
        QSignalSpy removed(fixture.server(), &TVKServerP::sgConnectionRemoved);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(fixture.start());
        PipeConnection *admin = fixture.admin();
        while (removed.isEmpty() && clock.elapsed() < 12000) {
            if (fixture.admin() == admin)
                runIn(admin, [admin] { admin->feed(framed(QByteArray())); });
            QTest::qWait(400);
        }
        QCOMPARE(removed.count(), 1);
        QVERIFY2(clock.elapsed() >= 9500, QByteArray::number(clock.elapsed()).constData());
        QVERIFY(
            fixture.mvLog->contains(QStringLiteral("No 'Alive' message received on admin connection for")));
    }
};

SERVER_TEST(AdminTest, "admin")
#include "tst_Admin.moc"
