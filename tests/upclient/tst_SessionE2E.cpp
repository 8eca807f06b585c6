/*
 * Runs the complete client session with a Button taking part, from authentication to sharing and
 * resuming, against a Base Unit on the local machine. ButtonSession brings the server object, the
 * Base Unit site and the Button together, and its requests() tells how many requests of a given
 * type were made. One test follows a good session across a dropped link, the other a Base Unit of
 * foreign origin that must never be accepted. Both use the captured log as evidence, for the
 * attempts as well as for what must not be written there.
 */
#include "ButtonSession.h"
#include "CapturingLogSink.h"
#include "FakeDesktop.h"
#include "UPMouseGrabber.h"
#include "UPScreenGrabberThread.h"
#include "UPServer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestSessionE2E : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        installDesktop(1366, 768);
        mvSink = CapturingLogSink::attach(0);
    }
    void cleanup()
    {
        // The session's log tells what went wrong.
        if (QTest::currentTestFailed()) {
            for (const QString &line : mvSink->messages())
                qInfo().noquote() << line;
        }
        mvSink->detach();
        TVKDesktop::mpResetDesktopConfig(nullptr);
    }

    // The steps build on each other: the share needs the authenticated session, and the resume has
    // to keep the session id that the share was made under.
    void dcaThroughTheButtonSharesAndResumes()
    {
        ButtonSession s;
        QSignalSpy connected(s.server.get(), &UPServer::sgConnected);
        QSignalSpy room(s.server.get(), &UPServer::sgMeetingRoomNameChanged);
        QVERIFY(s.server->connectToBaseUnit());
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 20000);
        QCOMPARE(room.at(0).at(0).toString(), QStringLiteral("Harbour"));
        UnifiedBaseUnit *unit = s.site.connected();
        QVERIFY(unit);
        QCOMPARE(unit->chosenBoxType(), unifiedprotocol::AUTHENTICATION_DCA);
        QVERIFY(unit->authenticated());
        // Authentication must have gone through the Button, so each of these request types has to
        // show up; repeats are allowed.
        for (uint8_t type : {46, 47, 51, 53})
            QVERIFY2(s.requests(type) >= 1, qPrintable(QString::number(type)));

        // Sharing: the stream size of the 1366 x 768 desktop, the keys and the pipeline's calls.
        QSignalSpy onDisplay(s.server.get(), &UPServer::sgIsOnDisplay);
        s.server->addToDisplay(false);
        QTRY_COMPARE_WITH_TIMEOUT(onDisplay.count(), 1, 5000);
        QCOMPARE(unit->lastSetup().width, 1376);
        QCOMPARE(unit->lastSetup().height, 768);
        QCOMPARE(unit->lastSetup().horPadding, 10);
        QCOMPARE(unit->lastSetup().verPadding, 0);
        // Kept for the comparison after the link has been dropped.
        const QString sessionID = s.server->sessionID();
        const QStringList calls = s.server->screenGrabberThread()->calls();
        QVERIFY(calls.contains(QStringLiteral("descriptor %1/1/1/video").arg(sessionID)));
        QVERIFY(calls.contains(QStringLiteral("start")));
        QVERIFY(calls.contains(QStringLiteral("resume")));
        QCOMPARE(s.server->grabberParameters().encryptionKey.toStdString(), s.site.encryptionKey);

        // The Button opens the audio connection once per session id.
        QTRY_COMPARE(s.requests(19), 1);
        // Reports the display state a second time for the same session id; the count must stay at
        // 1 after a short wait for a stray request.
        s.server->onIsOnDisplay();
        QTest::qWait(200);
        QCOMPARE(s.requests(19), 1);

        // A dropped link resumes the same session.
        QSignalSpy sessions(s.server.get(), &UPServer::sgSessionIDChanged);
        QElapsedTimer clock;
        clock.start();
        SslSocketChannel *control = s.site.connectedSocket();
        QVERIFY(control);
        // Cuts the link without an orderly goodbye, which the client has to treat as a loss and
        // not as the end of the session.
        control->abort();
        QTRY_COMPARE_WITH_TIMEOUT(s.server->state(), UPServer::Resuming, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(s.server->state(), UPServer::Connected, 30000);
        // The new attempt waits its interval first (a coarse timer may fire up to 5% early).
        QVERIFY2(clock.elapsed() >= UPServer::kConnectionAttemptIntervalMs * 95 / 100,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(s.server->sessionID(), sessionID);
        // The id is announced once more after resuming, with its old value.
        QCOMPARE(sessions.count(), 1);
        QCOMPARE(sessions.at(0).at(0).toString(), sessionID);
        QVERIFY(mvSink->contains(QStringLiteral("Resume: 1")));

        // No key, keyed code or Button answer reaches the log.
        const QRegularExpression longBase64(QStringLiteral("[A-Za-z0-9+/]{40,}={0,2}"));
        for (const QString &line : mvSink->messages()) {
            QVERIFY2(!line.contains(QString::fromStdString(s.site.encryptionKey)), qPrintable(line));
            QVERIFY2(!line.contains(QString::fromStdString(s.site.authenticationKey)), qPrintable(line));
            QVERIFY2(!longBase64.match(line).hasMatch(), qPrintable(line));
        }
    }

    void foreignBaseUnitEndsAfterSixAttempts()
    {
        ButtonSession s("foreign_baseunit");
        QSignalSpy disconnected(s.server.get(), &UPServer::sgDisconnected);
        QSignalSpy connected(s.server.get(), &UPServer::sgConnected);
        s.server->connectToBaseUnit();
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, 30000);
        QCOMPARE(mvSink->messages().filter(QStringLiteral("Attempt 6/6")).size(), 1);
        QCOMPARE(mvSink->messages().filter(QStringLiteral("Attempt 7/6")).size(), 0);
        // Leaves time for a late second signal after the last attempt.
        QTest::qWait(1500);
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(connected.count(), 0);
        // The Base Unit's side agrees that no client got through.
        QVERIFY(!s.site.connected());
    }

private:
    CapturingLogSink *mvSink = nullptr;
};

QTEST_GUILESS_MAIN(TestSessionE2E)
#include "tst_SessionE2E.moc"
