/*
 * Runs a connection against an emulated Button in real time, so that presses, LED requests, time
 * synchronisation and identity data pass through the real client code. init() hands the connection
 * a client and returns once the fake driver exists and the LED is white, and each test starts from
 * there. Presses enter at the emulated Button and come out as calls recorded by the fake driver;
 * the way back is read from the requests that the Button received. Display changes are played by
 * emitting the driver's signals by hand.
 */
#include "BaseUnitConnection.h"
#include "ButtonFixture.h"
#include "ControlProbe.h"
#include "FakeProtocol.h"
#include "TVKTimestampProvider.h"
#include "TimestampSync.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

// The connection on the emulated Button, with a fake driver that reports itself connected.
class ConnectionOverButtonTest : public QObject
{
    Q_OBJECT

private slots:
    // The Button gets its data before the client exists, and the driver maker is in place before
    // the connection needs a driver. If a check fails in here, Qt Test skips the test function.
    void init()
    {
        mvButton = std::make_unique<ButtonFixture>();
        mvButton->button->setManufacturerInfo(26, "SN-0042");
        mvButton->button->setManufacturerInfo(28, "00:11:22:33:44:55");
        mvButton->button->setManufacturerInfo(29, "3.1.4");
        mvButton->button->setParameter("ssid", "MeetingRoom7");
        mvMaker = std::make_unique<FakeProtocolMaker>(BaseUnitConnection::ProtocolClassic, true);
        mvConnection = std::make_unique<BaseUnitConnection>(false, QStringLiteral("alice"), 25, 60, true);
        // Both spies are set up before the client is handed over, so they also count what arrives
        // during start-up; buttonIdentityAndNetworkNameArrive() relies on this.
        mvSSID = std::make_unique<QSignalSpy>(mvConnection.get(), &BaseUnitConnection::sgSSIDChanged);
        mvSerial = std::make_unique<QSignalSpy>(mvConnection.get(),
                                                &BaseUnitConnection::sgSerialNumberOfButtonReceived);

        auto *client = new TVKUSBConnectionClient(nullptr, QString(), QString(), 0, 0, QString());
        QVERIFY(client->mpIsUSBLayerOpen());
        mvConnection->mfAdoptButtonClient(client);
        mvConnection->mfAdoptConnectionClient(client);
        QSignalSpy ready(mvConnection.get(), &BaseUnitConnection::sgCloseUserMessage);
        QVERIFY(ready.wait(5000));
        // Reference point for the time-sync test, which counts messages from here and not from its
        // own start.
        mvReadyAt.start();
        QVERIFY(mvConnection->mpGetControlConnection());
        // The Button's configuration names no protocol: the classic driver.
        QTRY_VERIFY(fake());
        QTRY_COMPARE(lastLed(), QStringLiteral("white steady"));
    }
    // Takes things down in reverse order: the spies go before the connection they watch, and the
    // connection before the maker and the Button it works with.
    void cleanup()
    {
        mvSSID.reset();
        mvSerial.reset();
        mvConnection.reset();
        mvMaker.reset();
        mvButton.reset();
    }

    void clickAddsAndLightsRed()
    {
        QSignalSpy states(mvConnection.get(), &BaseUnitConnection::sgDisplayStateChanged);
        // The real wait and the Button times agree on 100 ms, so the press is a click by either
        // clock.
        mvButton->button->press(50000);
        QTest::qWait(100);
        mvButton->button->release(50100);
        QTRY_COMPARE(fake()->callsNamed({"mpAddToDisplay"}), QStringList{"mpAddToDisplay(0)"});
        QCOMPARE(mvConnection->mpGetOnDisplayState(), BaseUnitConnection::ADDINGTODISPLAY);
        QTRY_COMPARE(lastLed(), QStringLiteral("red steady"));
        qInfo("press of 100 ms: %s, LED at the Button %s",
              qPrintable(fake()->callsNamed({"mpAddToDisplay"}).join(',')), qPrintable(lastLed()));
        emit fake()->sgIsOnDisplay();
        QTRY_COMPARE(mvConnection->mpGetOnDisplayState(), BaseUnitConnection::ONDISPLAY);
        // One change to ADDINGTODISPLAY for the click and one to ONDISPLAY for the driver's
        // answer.
        QCOMPARE(states.size(), 2);
    }

    void holdGivesTheLongClickAt1500ms()
    {
        QElapsedTimer held;
        mvButton->button->press(70000);
        held.start();
        // The 20 s limit merely keeps a missing long click from hanging the test. Polling every 2
        // ms keeps the measured time close to the real one.
        while (fake()->callsNamed({"mpAddToDisplay"}).isEmpty() && held.elapsed() < 20000)
            QTest::qWait(2);
        const qint64 at = held.elapsed();
        QCOMPARE(fake()->callsNamed({"mpAddToDisplay"}), QStringList{"mpAddToDisplay(1)"});
        QVERIFY2(at >= 1500, qPrintable(QStringLiteral("long click after %1 ms").arg(at)));
        qInfo("long click after %lld ms", at);
        // Keeps the Button down for 2000 ms in all, to match the release time 72000. qMax avoids a
        // negative wait if the long click came later than that.
        QTest::qWait(int(qMax<qint64>(0, 2000 - held.elapsed())));
        mvButton->button->release(72000);
        QTest::qWait(200);
        // Still one request: the release after a long click must not act as a click as well.
        QCOMPARE(fake()->callsNamed({"mpAddToDisplay", "mpRemoveFromDisplay"}).size(), 1);
    }

    void lockRemovesAndBlinksWhite()
    {
        emit fake()->sgIsOnDisplay();
        QTRY_COMPARE(lastLed(), QStringLiteral("red steady"));
        mvConnection->mpSetSystemIsLocked(true);
        // Compared without waiting, so the remove has to be requested inside the lock call itself.
        // The state then stays REMOVINGFROMDISPLAY until the driver answers.
        QCOMPARE(fake()->callsNamed({"mpRemoveFromDisplay"}), QStringList{"mpRemoveFromDisplay()"});
        QCOMPARE(mvConnection->mpGetOnDisplayState(), BaseUnitConnection::REMOVINGFROMDISPLAY);
        emit fake()->sgIsNotOnDisplay();
        QTRY_COMPARE(mvConnection->mpGetOnDisplayState(), BaseUnitConnection::NOTONDISPLAY);
        QTRY_COMPARE(lastLed(), QStringLiteral("white blinking"));
    }

    void timeSyncRunsEveryTwoSecondsAndFeedsTheClock()
    {
        QCOMPARE(fake()->callsNamed({"mpSetTimestampProvider"}),
                 QStringList{"mpSetTimestampProvider(clock)"});
        // Waits for what is left of 6.5 s since the Button was ready. Messages at about 0, 2, 4
        // and 6 s make four, and the next is not due before 8 s.
        QTest::qWait(int(qMax<qint64>(0, 6500 - mvReadyAt.elapsed())));
        QCOMPARE(countRequests(32), 4);
        qInfo("time-sync messages in 6.5 s: %d", countRequests(32));

        // The connection's reset leaves the Button clock unusable until the Button starts its
        // audio; that answer's exchange makes it valid.
        TimestampSync *sync = TimestampSync::mpGetInstance();
        QCOMPARE(fake()->clock->mpGetTimestamp(), 0u);
        mvButton->button->sendMessage(34, std::string());
        QTRY_VERIFY(fake()->clock->mpGetTimestamp() != 0);
        QTRY_COMPARE(int(sync->state()), int(TimestampSync::Idle));
        // Both times are widened to signed 64 bits first, so a clock that is behind gives a small
        // negative number and not a huge unsigned one.
        const qint64 difference =
            qint64(fake()->clock->mpGetTimestamp()) - qint64(mvButton->button->buttonTimeMs());
        // delay() is in seconds, so delay() * 500 is half the round trip in ms. A round trip of
        // 0.010 s allows 2 + 5 = 7 ms.
        QVERIFY2(
            qAbs(difference) <= 2 + sync->delay() * 500,
            qPrintable(
                QStringLiteral("off by %1 ms, round trip %2 ms").arg(difference).arg(sync->delay() * 1000)));
    }

    void buttonIdentityAndNetworkNameArrive()
    {
        // The driver gets the values set in init() in the order 28, 26, 29.
        QTRY_COMPARE(fake()->callsNamed({"mpSetDongleProperties"}),
                     QStringList{"mpSetDongleProperties(00:11:22:33:44:55,SN-0042,3.1.4)"});
        QTRY_COMPARE(mvSSID->size(), 1);
        QCOMPARE(mvSSID->at(0).at(0).toString(), QStringLiteral("MeetingRoom7"));
        QCOMPARE(mvSerial->size(), 1);
        QCOMPARE(mvSerial->at(0).at(0).toString(), QStringLiteral("SN-0042"));
    }

private:
    FakeProtocol *fake() const { return mvMaker->last(); }
    int countRequests(uint8_t type) const
    {
        int n = 0;
        for (const auto &r : mvButton->button->requests())
            n += r.type == type;
        return n;
    }
    // The lit LED after the LED requests the emulated Button received so far.
    QString lastLed() const
    {
        // The bodies keep the order in which the Button received them, as the result depends on
        // the requests so far and not on the last one alone.
        QList<QByteArray> bodies;
        for (const auto &r : mvButton->button->requests())
            if (r.type == 21)
                bodies << QByteArray::fromStdString(r.body);
        return gfLitLed(bodies);
    }

    std::unique_ptr<ButtonFixture> mvButton;
    std::unique_ptr<FakeProtocolMaker> mvMaker;
    std::unique_ptr<BaseUnitConnection> mvConnection;
    std::unique_ptr<QSignalSpy> mvSSID, mvSerial;
    QElapsedTimer mvReadyAt;
};

QTEST_GUILESS_MAIN(ConnectionOverButtonTest)
#include "tst_ConnectionOverButton.moc"
