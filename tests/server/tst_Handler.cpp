#include "ServerFixture.h"
#include "ServerTestRegistry.h"

#include <QSignalSpy>

class HandlerTest : public QObject
{
    Q_OBJECT

private slots:
    void aggregatesWithoutSessions()
    {
        TVKServerP server(false);
        TVKServerSideConnectionHandler *handler = server.mfGetConnectionHandler();
        QCOMPARE(handler->mpGetLowestClientFrameRate(), 1000.0f);
        QCOMPARE(handler->mpGetTargetResolution(), QSize(-1, -1));
        QCOMPARE(handler->mpGetNativeResolution(), QSize(-1, -1));
        QCOMPARE(handler->mpGetNumberOfEstablishedConnections(), 0);
        QVERIFY(!handler->mpIsAnyConnectionEstablished());
        QVERIFY(!handler->mpIsVideoRequested() && !handler->mpIsAudioRequested());
        QVERIFY(handler->mpGetRemoteSessionIDs().isEmpty());
        QVERIFY(server.mpGetRemoteSessionIDs().isEmpty());
    }

    void listChangesKeepEqualEntriesAndTheirSessions()
    {
        ServerFixture fixture;
        const auto a = qMakePair(QStringLiteral("10.0.0.1:1"), QString());
        const auto b = qMakePair(QStringLiteral("10.0.0.2:1"), QString());
        const auto c = qMakePair(QStringLiteral("10.0.0.3:1"), QString());
        fixture.mvServer->mpSetOutgoingConnections({a, b});
        QVERIFY(fixture.mvServer->mpStart());
        QVERIFY(fixture.mvServer->mpStart());
        QCOMPARE(fixture.mvClient.mvMade.size(), 2);
        const QList<TVKClientConnection *> before = fixture.handler()->mpGetConnections();

        fixture.mvServer->mpSetOutgoingConnections({a, b});
        QCOMPARE(fixture.handler()->mpGetConnections(), before);
        QCOMPARE(fixture.mvClient.mvMade.size(), 2);

        QSignalSpy removed(fixture.server(), &TVKServerP::sgConnectionRemoved);
        fixture.mvServer->mpSetOutgoingConnections({b, c});
        QCOMPARE(removed.count(), 1);
        QCOMPARE(fixture.handler()->mpGetConnections(), QList<TVKClientConnection *>{before[1]});
        QTRY_COMPARE(fixture.mvClient.mvMade.size(), 3);
        QCOMPARE(fixture.mvClient.mvMade[2].address, c.first);
        // The dropped entry went with its session: nothing is left to retry.
        QVERIFY(!fixture.mvLog->contains(
            QStringLiteral("Connection removed for outgoing connection (10.0.0.1:1).")));
    }

    void removalReleasesModifiersAndRetriesWithANewID()
    {
        ServerFixture fixture;
        QVERIFY(fixture.start());
        TVKServerSideConnectionHandler *handler = fixture.handler();
        QStringList order;
        QObject::connect(handler, &TVKServerSideConnectionHandler::sgConnectionRemoved,
                         [&](const QString &id) { order << QStringLiteral("removed ") + id; });
        QObject::connect(handler, &TVKServerSideConnectionHandler::sgRemoteSessionIDChanged,
                         [&] { order << QStringLiteral("remote-ID-changed"); });
        const QString id = fixture.session()->mpGetSessionID();
        QElapsedTimer clock;
        clock.start();
        handler->mpRemoveConnection(fixture.session());
        const QStringList releases{QStringLiteral("key %1 0 '' 0").arg(Qt::Key_Shift),
                                   QStringLiteral("key %1 0 '' 0").arg(Qt::Key_Alt),
                                   QStringLiteral("key %1 0 '' 0").arg(Qt::Key_Control),
                                   QStringLiteral("key %1 0 '' 0").arg(Qt::Key_Meta)};
        QCOMPARE(fixture.mvInput.mvLines, releases);
        QCOMPARE(order, (QStringList{QStringLiteral("removed ") + id, QStringLiteral("remote-ID-changed")}));
        QVERIFY(fixture.mvLog->contains(QStringLiteral("Re-trying outgoing connection after 3000 ms.")));
        QTRY_COMPARE_WITH_TIMEOUT(handler->mpGetConnections().size(), 1, 5000);
        QVERIFY(clock.elapsed() >= 3000);
        QVERIFY(fixture.session()->mpGetSessionID() != id);

        fixture.mvServer->mpStop();
        QVERIFY(handler->mpGetConnections().isEmpty());
        QTest::qWait(3300);
        QVERIFY(handler->mpGetConnections().isEmpty());
    }

    void bandwidthIsTheSumOfTheSessions()
    {
        ServerFixture fixture;
        fixture.mvServer->mpSetOutgoingConnections({qMakePair(QStringLiteral("10.0.0.1:1"), QString()),
                                                    qMakePair(QStringLiteral("10.0.0.2:1"), QString())});
        QVERIFY(fixture.mvServer->mpStart());
        const QList<TVKClientConnection *> sessions = fixture.handler()->mpGetConnections();
        QCOMPARE(sessions.size(), 2);
        QSignalSpy spy(fixture.mvServer.get(), &TVKServer::sgBandwidthMeasurementDone);
        sessions[0]->mpOnBandwidthMeasurementDone(1.5f, 0.25f);
        sessions[1]->mpOnBandwidthMeasurementDone(2.0f, 0.5f);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.last().at(0).toFloat(), 3.5f);
        QCOMPARE(spy.last().at(1).toFloat(), 0.75f);
        QVERIFY(sessions[0]->mpGetSessionID() != sessions[1]->mpGetSessionID());
    }
};

SERVER_TEST(HandlerTest, "handler")
#include "tst_Handler.moc"
