#include "ServerFixture.h"
#include "ServerTestRegistry.h"
#include "TVKServerEvents.h"

#include <QSignalSpy>

class EventsTest : public QObject
{
    Q_OBJECT

private slots:
    void acknowledgementsArriveInOrder()
    {
        ServerFixture fixture;
        QVERIFY(fixture.establish());
        TVKClientConnection *session = fixture.session();
        Frame frame("first");
        fixture.server()->mpOnVideoDataAvailable(frame.wrapper());
        frame.item->mvPayload = QByteArray("second");
        fixture.server()->mpOnVideoDataAvailable(frame.wrapper());
        QCOMPARE(session->mpGetNumberOfUnprocessedFrames(), 2);
        QCoreApplication::postEvent(session, new TVKFrameProcessedEvent(1, 10.0f));
        QCoreApplication::postEvent(session, new TVKFrameProcessedEvent(1, 12.0f));
        QTRY_COMPARE(session->mpGetNumberOfUnprocessedFrames(), 0);
        QCOMPARE(session->mpGetClientFrameRate(), 12.0f);
        QVERIFY(!frame.item->mpIsInUse());
    }

    void clientMessagesReachTheOwner()
    {
        ServerFixture fixture;
        QSignalSpy received(fixture.mvServer.get(), &TVKServer::sgMessageReceivedFromClient);
        QVERIFY(fixture.establish());
        QByteArray cipher;
        QVERIFY(gfSymmetricEncryption_EncryptData(QByteArray("hello room"),
                                                  fixture.session()->mpGetSymmetricKey(), cipher));
        fixture.send(QStringLiteral("<Kavro><Action command='sendMessage' message='%1'/></Kavro>")
                         .arg(QString::fromLatin1(cipher.toBase64())));
        {
            StreamCapture quiet;
            fixture.send(QStringLiteral(
                "<Kavro><Action command='sendMessage' message='bm90IGVuY3J5cHRlZA=='/></Kavro>"));
            fixture.send(QStringLiteral("<Kavro><Alive/></Kavro>"));
            QTest::qWait(200);
        }
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().at(0).toString(), fixture.session()->mpGetSessionID());
        QCOMPARE(received.first().at(1).toString(), QStringLiteral("hello room"));
    }
};

SERVER_TEST(EventsTest, "events")
#include "tst_Events.moc"
