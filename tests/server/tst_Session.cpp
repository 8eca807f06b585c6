#include "ServerFixture.h"
#include "ServerTestRegistry.h"
#include "TVKServerSideDataConnection.h"

#include <QDomDocument>
#include <QSemaphore>

namespace {
QImage image(QRgb colour)
{
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

TVKCursor cursor(quint32 handle, bool visible = true)
{
    TVKCursor record;
    record.mvVisible = visible;
    record.mvHandle = handle;
    record.mvColorImage = image(0xff00ff00);
    record.mvAndMask = image(0xffffffff);
    record.mvHotSpotX = 1;
    record.mvHotSpotY = 2;
    return record;
}
} // namespace

class SessionTest : public QObject
{
    Q_OBJECT

private slots:
    void staleFramesGoAtTheCheckAndLateAcksStillCount()
    {
        ServerFixture fixture;
        QVERIFY(fixture.establish());
        TVKClientConnection *session = fixture.session();
        Frame a("a"), b("b"), c("c");
        for (const Frame *frame : {&a, &b, &c})
            fixture.server()->mpOnVideoDataAvailable(frame->wrapper());
        QCOMPARE(session->mpGetNumberOfFramesInFlight(), 3);
        QVERIFY(a.item->mpIsInUse());
        QVERIFY(a.item->mvPayload.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(session->mpGetNumberOfFramesInFlight(), 0, 7000);
        QVERIFY(!a.item->mpIsInUse());
        QCOMPARE(session->mpGetNumberOfUnprocessedFrames(), 3);
        QCOMPARE(fixture.mvLog->messages().filter(QStringLiteral("Removing unacknowledged frame.")).size(),
                 3);
        for (int ack = 0; ack < 3; ++ack)
            fixture.send(QStringLiteral("<Kavro><Action command='frameProcessed'/></Kavro>"));
        QTRY_COMPARE(session->mpGetNumberOfUnprocessedFrames(), 0);
        QCOMPARE(fixture.mvLog->messages().filter(QStringLiteral("mvScreenGrabberData is empty.")).size(), 3);
        QCOMPARE(session->mpGetClientFrameRate(), 25.0f);
    }

    void videoOffAndOnStartsClean()
    {
        ServerFixture fixture;
        QVERIFY(fixture.establish());
        TVKClientConnection *session = fixture.session();
        Frame a("a");
        fixture.server()->mpOnVideoDataAvailable(a.wrapper());
        QCOMPARE(session->mpGetNumberOfUnprocessedFrames(), 1);
        fixture.send(QStringLiteral("<Kavro><Action command='setRequestsVideo' value='false'/></Kavro>"));
        fixture.send(QStringLiteral("<Kavro><Action command='setRequestsVideo' value='true'/></Kavro>"));
        QTRY_VERIFY(fixture.mvLog->contains(QStringLiteral("requests video data.")));
        QCOMPARE(session->mpGetNumberOfFramesInFlight(), 0);
        QCOMPARE(session->mpGetNumberOfUnprocessedFrames(), 0);
        QVERIFY(!a.item->mpIsInUse());
    }

    void cursorImagesGoOncePerHandle()
    {
        ServerFixture fixture;
        QVERIFY(fixture.establish());
        TVKClientConnection *session = fixture.session();
        fixture.clearWritten(fixture.admin());
        session->mpSendMouseMessage(5, 6, cursor(7));
        session->mpSendMouseMessage(8, 9, cursor(7));
        session->mpResetMouseCursors();
        session->mpSendMouseMessage(1, 1, cursor(7));
        session->mpSendMouseMessage(2, 3, cursor(7, false));
        QTRY_COMPARE(fixture.adminMessages().filter(QStringLiteral("<Mouse")).size(), 4);
        const QStringList messages = fixture.adminMessages();
        QStringList mice = messages.filter(QStringLiteral("<Mouse"));
        QVERIFY(mice[0].contains(QLatin1String("colorComponent=")) &&
                mice[0].contains(QLatin1String("ANDComponent=")));
        QVERIFY(!mice[0].contains(QLatin1String("XORComponent=")));
        QVERIFY(mice[0].contains(QLatin1String("hotSpotY=\"2\"")) &&
                mice[0].contains(QLatin1String("handle=\"7\"")));
        QVERIFY(!mice[1].contains(QLatin1String("colorComponent")) &&
                mice[1].contains(QLatin1String("handle=\"7\"")));
        QVERIFY(messages.contains(QStringLiteral("<Kavro><Action command='resetMouseCursors'/></Kavro>")));
        QVERIFY(mice[2].contains(QLatin1String("colorComponent")));
        QDomDocument document;
        QVERIFY(document.setContent(mice[3]));
        const QDomNamedNodeMap attributes = document.documentElement().firstChildElement().attributes();
        QCOMPARE(attributes.count(), 4);
        QCOMPARE(attributes.namedItem(QStringLiteral("visible")).nodeValue(), QStringLiteral("false"));
        QVERIFY(attributes.contains(QStringLiteral("hideShadow")));
    }

    void paddingChangeAnnouncesMetaDataFirst()
    {
        ServerFixture fixture;
        QVERIFY(fixture.establish());
        fixture.clearWritten(fixture.data());
        Frame padded("padded", 10);
        fixture.server()->mpOnVideoDataAvailable(padded.wrapper());
        QTRY_COMPARE(fixture.dataBlocks().size(), 2);
        const QList<Block> blocks = fixture.dataBlocks();
        QCOMPARE(blocks[0].type, 4);
        QCOMPARE(blocks[1].type, 1);
        QByteArray plain;
        QVERIFY(gfSymmetricEncryption_DecryptData(blocks[0].payload, fixture.session()->mpGetSymmetricKey(),
                                                  plain));
        QVERIFY(plain.contains("horizontalPadding=\"10\""));
        QVERIFY(plain.contains("<VideoMetaData"));
    }

    void settingsChangedIsByteExact()
    {
        ServerFixture fixture;
        QVERIFY(fixture.establish());
        fixture.clearWritten(fixture.admin());
        fixture.session()->mpSendSettingsChanged();
        QTRY_VERIFY(!fixture.adminMessages().filter(QStringLiteral("settingsChanged")).isEmpty());
        const QString expected =
            QStringLiteral(
                "<Kavro><Notify><Action command='settingsChanged'/><Result frameRate='20' "
                "imageQuality='%1'\t\t\t\t\t\t"
                "blanking='false' blankingPolicy='neverBlank' ctrlAltDeleteAvailable='false' "
                "lockDesktopAvailable='false'"
                "                         keyboardMouseControlAllowed='true' contentChangeAllowed='true' "
                "offersVideo='true' offersAudio='false'/></Notify></Kavro>")
                .arg(75);
        QCOMPARE(fixture.adminMessages().filter(QStringLiteral("settingsChanged")).first(), expected);
    }

    void secondDataRequestReplacesTheChannel()
    {
        ServerFixture fixture;
        QVERIFY(fixture.establish());
        QPointer<PipeConnection> first = fixture.data();
        fixture.send(
            QStringLiteral("<Kavro><Action command='requestDataConnection' sessionID='R2'/></Kavro>"));
        QTRY_COMPARE(fixture.mvClient.mvMade.size(), 3);
        QTRY_VERIFY(first.isNull());
        QCOMPARE(fixture.mvClient.mvMade[2].descriptor, QStringLiteral("<DataConnection sessionID=\"R2\"/>"));
        QCOMPARE(fixture.session()->mpGetRemoteSessionID(), QStringLiteral("R2"));
        QCOMPARE(fixture.handler()->mpGetRemoteSessionIDs(), QStringList{QStringLiteral("R2")});
    }

    // A channel whose thread does not end in time is not deleted under it: it is cut off from the
    // session, which goes on with its new channel, and goes once its thread has ended.
    void aStuckChannelIsDeletedOnceItsThreadEnds()
    {
        ServerFixture fixture;
        QVERIFY(fixture.establish());
        QPointer<TVKServerSideDataConnection> stuck = fixture.session()->mpGetDataConnection();
        QPointer<PipeConnection> stuckPipe = fixture.data();
        stuck->mpSetStopLimit(300);
        // The keep-alive would wait for the stuck thread.
        fixture.mvKeepAlive.stop();
        QSemaphore entered;
        QSemaphore leave;
        // Queued from inside the channel's thread, where the call is made, so that its hand-over is seen.
        PipeConnection *pipe = stuckPipe.data();
        runIn(pipe, [&, pipe] {
            QTimer::singleShot(0, pipe, [&] {
                entered.release();
                leave.acquire();
            });
        });
        entered.acquire();
        fixture.send(
            QStringLiteral("<Kavro><Action command='requestDataConnection' sessionID='R2'/></Kavro>"));
        QTRY_COMPARE(fixture.mvClient.mvMade.size(), 3);
        QTRY_VERIFY(fixture.mvLog->contains(
            QStringLiteral("[TVKServerSideDataConnection::mpStop] Not able to exit thread.")));
        QVERIFY(stuck);
        QVERIFY(stuck->isRunning());
        QVERIFY(fixture.session()->mpGetDataConnection() != stuck.data());

        leave.release();
        QTRY_VERIFY(stuck.isNull());
        QVERIFY(stuckPipe.isNull());
        // The stuck channel's late end is not the session's.
        QCOMPARE(fixture.handler()->mpGetConnections().size(), 1);
        fixture.connect(fixture.data());
        QTRY_VERIFY(fixture.dataBlocks().size() >= 1);
    }
};

SERVER_TEST(SessionTest, "session")
#include "tst_Session.moc"
