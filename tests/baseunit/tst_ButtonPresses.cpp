/*
 * Runs scripted press sequences through a connection and checks what it asks of the driver, which
 * display state and LED it ends in and what it logs. sequences() splits a row's script at spaces
 * and turns each step into a slot call, a driver signal or a move of the fake clock, then lets the
 * rig settle. The "=" steps compare the requests in mid-script, while state, LED and log are
 * compared once after the last step. The real waits are short and just give the hold timer a
 * chance to read the new clock value.
 */
#include "CapturingLogSink.h"
#include "ConnectionRig.h"
#include "FakeTransportClock.h"

#include <QSignalSpy>
#include <QTest>

// Press sequences on a manual clock. A script is a list of steps:
//   P<t> / R<t>  the Button's press / release message with Button time t (0: none)
//   +<ms>        the local clock moves on; the 5 ms hold timer gets to tick
//   ON / OFF     the driver reports the image on / not on the display
//   LOCK         the workstation is locked
//   UNPLUG       the Button's link breaks
//   BUSY<t>      this thread is busy for 2 s: the release with Button time t waits in the queue when
//                the hold timer gets its turn
//   LATE<t>      this thread is busy for 2 s: the hold timer gets its turn before the release with
//                Button time t arrives
//   =<list>      the add and remove requests so far ("add(0)", "add(1)", "remove"; empty for none)
class ButtonPressesTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { mvLog = CapturingLogSink::attach(0); }
    void cleanup() { mvLog->detach(); }

    void sequences_data()
    {
        // state and led are the values after the last step. logged is a piece of text to look for
        // in the log; if it is empty, the log is not checked.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("led");
        QTest::addColumn<QString>("logged");

        QTest::newRow("100 ms click while not shown") << "P1000 +100 R1100 =add(0)"
                                                      << "ADDINGTODISPLAY"
                                                      << "red steady"
                                                      << "SINGLE CLICK! Add me";
        // Tests the hold limit on both sides: 1499 ms after the press there is no request, 1 ms
        // later there is add(1). The release at 3000, after 2000 ms, must not add a second
        // request.
        QTest::newRow("2 s hold while shown: only me at 1500 ms")
            << "ON P1000 +1499 = +1 =add(1) +500 R3000 =add(1)"
            << "ADDINGTODISPLAY"
            << "red steady"
            << "LONG CLICK! Only me on display.";
        QTest::newRow("presses 600 ms apart: the second is ignored")
            << "P1000 +100 R1100 +500 P1600 +100 R1700 =add(0)"
            << "ADDINGTODISPLAY"
            << "red steady"
            << "";
        // The clock jumps by 2000 ms, past the hold limit, but the Button times give 1100 - 1000 =
        // 100 ms. The waiting release has to win over the local clock.
        QTest::newRow("a click whose release waits behind a busy thread stays a click")
            << "P1000 BUSY1100 =add(0)"
            << "ADDINGTODISPLAY"
            << "red steady"
            << "SINGLE CLICK! Add me";
        QTest::newRow("a hold whose release waits behind a busy thread stays a hold")
            << "P1000 BUSY2600 =add(1)"
            << "ADDINGTODISPLAY"
            << "red steady"
            << "LONG CLICK! Only me on display.";
        QTest::newRow("a hold whose release comes after the late hold tick")
            << "P1000 LATE2600 =add(1)"
            << "ADDINGTODISPLAY"
            << "red steady"
            << "LONG CLICK! Only me on display.";
        // No clock step lies between the two messages, so the hold timer sees no time pass. The
        // Button times give 2600 - 1000 = 1600 ms, which makes it a long click.
        QTest::newRow("a press and its release handled together: a hold by their times")
            << "P1000 R2600 =add(1)"
            << "ADDINGTODISPLAY"
            << "red steady"
            << "LONG CLICK! Only me on display.";
        QTest::newRow("a press and its release handled together: a click by their times")
            << "ON P1000 R1400 =remove"
            << "REMOVINGFROMDISPLAY"
            << "white steady"
            << "SINGLE CLICK! Remove me";
        // The second press comes 600 ms after the first, where a short click would be ignored, but
        // 3200 - 1600 = 1600 ms still counts as a hold.
        QTest::newRow("a quick re-press held long by its times")
            << "P1000 +100 R1100 +500 P1600 R3200 =add(0),add(1)"
            << "ADDINGTODISPLAY"
            << "red steady"
            << "LONG CLICK! Only me on display.";
        QTest::newRow("a stray release, then a click") << "R500 = P2000 +100 R2100 =add(0)"
                                                       << "ADDINGTODISPLAY"
                                                       << "red steady"
                                                       << "BUTTON RELEASED: already released?!!";
        QTest::newRow("a double press, then one release") << "P1000 +100 P1200 +100 R1300 ="
                                                          << "NOTONDISPLAY"
                                                          << "white steady"
                                                          << "BUTTON PRESSED: already pressed?!!";
        // At the first "=" the first press is 2000 ms old and the second 1000 ms, and nothing is
        // requested. 500 ms later the second reaches 1500 ms and add(1) follows.
        QTest::newRow("a second press restarts the hold")
            << "P1000 +1000 P1200 +1000 = +500 =add(1) R3000 =add(1)"
            << "ADDINGTODISPLAY"
            << "red steady"
            << "";
        QTest::newRow("a click while locked is dropped") << "LOCK P1000 +100 R1100 ="
                                                         << "NOTONDISPLAY"
                                                         << "white blinking"
                                                         << "";
        QTest::newRow("locking while shown removes") << "ON LOCK =remove"
                                                     << "REMOVINGFROMDISPLAY"
                                                     << "white blinking"
                                                     << "System is locked";
        // No OFF step answers the remove, so the second click finds the connection still waiting
        // for the image to go and must ask for add(0).
        QTest::newRow("an unanswered remove, then a click adds again")
            << "ON P1000 +100 R1100 =remove +3000 P4200 +100 R4300 =remove,add(0)"
            << "ADDINGTODISPLAY"
            << "red steady"
            << "";
        // By the local clock the presses are 100 + 200 = 300 ms apart, so the second is ignored as
        // too quick.
        QTest::newRow("no Button time: the local clock stands in")
            << "P0 +100 R0 =add(0) +200 P0 +100 R0 =add(0)"
            << "ADDINGTODISPLAY"
            << "red steady"
            << "";
        // The wrap is at 2^32 = 4294967296: 296 ms before it and 1000 ms after it put the presses
        // 1296 ms apart, so the second one counts. A plain comparison would place it in the past.
        QTest::newRow("Button time wraps")
            << "P4294967000 +100 R4294967100 +1100 P1000 +100 R1100 =add(0),remove"
            << "REMOVINGFROMDISPLAY"
            << "white steady"
            << "";
        // Here the distance over the wrap is 296 + 300 = 596 ms, so the second click is ignored.
        QTest::newRow("Button time wraps within a quick re-press")
            << "P4294967000 +100 R4294967100 +500 P300 +100 R400 =add(0)"
            << "ADDINGTODISPLAY"
            << "red steady"
            << "";
        // The break must end the pending hold, so the next 2000 ms give no request. The image is
        // still shown, so the later click asks for a remove.
        QTest::newRow("unplugged mid-press: no long click")
            << "ON P1000 +100 UNPLUG +2000 = P9000 +100 R9100 =remove"
            << "REMOVINGFROMDISPLAY"
            << "white steady"
            << "";
    }
    void sequences()
    {
        QFETCH(QString, script);
        QFETCH(QString, state);
        QFETCH(QString, led);
        QFETCH(QString, logged);
        // The clock is declared before the rig, so it is there when the connection is built and,
        // as locals go in reverse order, still there when the rig is destroyed.
        FakeTransportClock clock;
        ConnectionRig rig;
        rig.start();
        QSignalSpy broken(rig.connection.get(), &BaseUnitConnection::sgDongleConnectionBroken);
        for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Looks at the first letter alone and comes before the other branches, so a new step
            // word must not begin with P or R.
            if (step.startsWith(QLatin1Char('P')) || step.startsWith(QLatin1Char('R'))) {
                const gTime time = gTime(step.mid(1).toULongLong());
                // The slots are called by name at run time. A renamed slot or a changed argument
                // type has to be followed here, as the compiler does not check it.
                QMetaObject::invokeMethod(rig.connection.get(),
                                          step[0] == QLatin1Char('P') ? "mpOnDongleButtonPressed"
                                                                      : "mpOnDongleButtonReleased",
                                          Q_ARG(gTime, time));
            } else if (step.startsWith(QLatin1Char('+'))) {
                // The clock moves before the wait, so that the ticks during the wait read the new
                // time.
                clock.advance(step.mid(1).toUInt());
                waitForTicks();
            } else if (step.startsWith(QLatin1String("BUSY")) || step.startsWith(QLatin1String("LATE"))) {
                clock.advance(2000);
                const bool tickFirst = step.startsWith(QLatin1String("LATE"));
                if (tickFirst)
                    QMetaObject::invokeMethod(rig.connection.get(), "mpOnDongleButtonPressTimeout");
                // The queued release is delivered once the event loop runs, while the timeout slot
                // is called directly. With BUSY the release is already posted when the tick runs;
                // with LATE it is posted after the tick.
                QMetaObject::invokeMethod(rig.connection.get(), "mpOnDongleButtonReleased",
                                          Qt::QueuedConnection,
                                          Q_ARG(gTime, gTime(step.mid(4).toULongLong())));
                if (!tickFirst)
                    QMetaObject::invokeMethod(rig.connection.get(), "mpOnDongleButtonPressTimeout");
            } else if (step == QLatin1String("ON")) {
                emit rig.fake()->sgIsOnDisplay();
            } else if (step == QLatin1String("OFF")) {
                emit rig.fake()->sgIsNotOnDisplay();
            } else if (step == QLatin1String("LOCK")) {
                rig.connection->mpSetSystemIsLocked(true);
            } else if (step == QLatin1String("UNPLUG")) {
                QMetaObject::invokeMethod(rig.connection.get(), "mpOnDongleConnectionBroken",
                                          Q_ARG(bool, true));
            } else if (step.startsWith(QLatin1Char('='))) {
                rig.settle();
                QCOMPARE(rig.requests().join(QLatin1Char(',')), step.mid(1));
            } else {
                // QFAIL leaves the function, so a mistyped step ends the row instead of being
                // skipped.
                QFAIL(qPrintable("bad step " + step));
            }
            // Settling after each step lets a queued release be handled before the next step or
            // the final checks.
            rig.settle();
        }
        QCOMPARE(BaseUnitConnection::mfOnDisplayStateName(rig.connection->mpGetOnDisplayState()), state);
        QCOMPARE(rig.led(), led);
        if (!logged.isEmpty())
            QVERIFY2(mvLog->contains(logged), qPrintable(mvLog->messages().join(QLatin1Char('\n'))));
        // The break must be reported once, with the same flag that the UNPLUG step passed in.
        if (script.contains(QLatin1String("UNPLUG"))) {
            QCOMPARE(broken.size(), 1);
            QCOMPARE(broken.at(0).at(0).toBool(), true);
        }
    }

private:
    // Lets the 5 ms timer tick a few times at the clock's current value.
    static void waitForTicks() { QTest::qWait(20); }

    CapturingLogSink *mvLog = nullptr;
};

QTEST_GUILESS_MAIN(ButtonPressesTest)
#include "tst_ButtonPresses.moc"
