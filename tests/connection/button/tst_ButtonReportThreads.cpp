/*
 * Runs the client's input and output threads against the emulated Button and checks the reset
 * exchange, the data flow and the point at which a link counts as broken. Bytes written to out
 * pass through the output thread and the pipe to a pump thread, which feeds the Button; its
 * reports return through the pipe and the input thread into in. Tests set their switches and
 * connect their observers before start(), so that nothing early is missed. The last two tests call
 * plain functions and need no threads.
 */
#include "ButtonLink.h"
#include "CapturingLogSink.h"
#include "FakeUsbLayer.h"
#include "ICLoggerModel.h"
#include "MultiplexingLayer.h"
#include "ReportLayer.h"
#include "TVKUSBConnectionClientThreads.h"

#include <QTest>
#include <thread>

namespace {

// The client's stack and link threads against the emulated Button behind the fake HID layer.
struct Link
{
    Link()
    {
        // Channel 1 here and stream 1 on the Button are the two ends of the same path, so the
        // numbers must agree. Everything is wired up before the pump thread starts.
        mux.addChannel(1, &in, &out, 1);
        button.openStream(1);
        layer.init(1024, 4096, &mux, nullptr);
        layer.setReportTimeout(30);
        layer.setWaitForReset(true);
        pump = std::thread([this] {
            buttonemu::Report report;
            while (!stopPump) {
                // The short wait keeps the loop turning when nothing arrives, so stopPump is
                // noticed and the Button's own reports still go out.
                if (pipe.toButton.pop(report, std::chrono::milliseconds(1))) {
                    // Byte 1 of a report is its type. Only the very first one is kept; -1 means
                    // that none has come yet.
                    if (firstType < 0)
                        firstType = report[1];
                    if (report[1] == 0xFF && resetsSeen == 0)
                        dataBeforeReset = true;
                    if (report[1] == 0xFE)
                        ++resetsSeen;
                    // With answerResets off, a 0xFE report is counted but withheld from the
                    // Button, so no answer can come back. Other types still pass.
                    if (answerResets || report[1] != 0xFE)
                        button.receiveReport(report);
                }
                while (button.composeReport(report))
                    pipe.toClient.push(report);
            }
        });
    }
    // The client threads stop while the pump still serves the pipe. The join is required, since
    // destroying a joinable std::thread ends the process. This also runs after a test has stopped
    // both threads itself, so a second stop has to be harmless.
    ~Link()
    {
        input.mpStopWithTimeout();
        output.mpStopWithTimeout();
        stopPump = true;
        pump.join();
    }
    void start()
    {
        input.start();
        output.start();
        // Each thread has 5 s to signal that it is running. A failure here returns from start()
        // only, not from the test.
        QVERIFY(input.mpStartSemaphore().tryAcquire(1, 5000));
        QVERIFY(output.mpStartSemaphore().tryAcquire(1, 5000));
    }

    // The order of these members matters: later ones hold references or pointers to earlier ones,
    // and destruction runs backwards, so both client threads go before the layers, buffers and
    // flag they use.
    buttonemu::ReportPipe pipe;
    buttonemu::ButtonLink button{4096, 1024};
    FakeUsbLayer usb{pipe};
    CBlockCircularBuffer in{65536, "in"}, out{65536, "out"};
    MultiplexingLayer mux;
    ReportLayer layer;
    std::atomic<bool> initialized{false};
    TVKUSBConnectionClientInputThread input{&layer, &usb, &mux, &initialized, 1, 2};
    TVKUSBConnectionClientOutputThread output{&layer, &usb, &mux, &initialized, 1, 2};
    std::atomic<bool> stopPump{false}, answerResets{true}, dataBeforeReset{false};
    std::atomic<int> firstType{-1}, resetsSeen{0};
    std::thread pump;
};

} // namespace

class TestButtonReportThreads : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr); }

    void resetComesFirstThenDataFlows()
    {
        Link link;
        // Counted where they are emitted: Qt's queued delivery is invisible to ThreadSanitizer.
        std::atomic<int> initialized{0};
        QObject::connect(&link.input, &TVKUSBConnectionClientInputThread::sgDongleInitialized,
                         [&] { ++initialized; });
        link.start();
        QTRY_COMPARE_WITH_TIMEOUT(initialized.load(), 1, 5000);
        QCOMPARE(link.firstType.load(), 0xFE);
        QVERIFY(!link.dataBeforeReset);
        link.out.write("through the threads", 19);
        std::string got; // streamRead consumes, so collect across the retries
        QTRY_VERIFY((got += link.button.streamRead(1)).size() >= 19);
        QCOMPARE(QString::fromStdString(got), QStringLiteral("through the threads"));
        link.button.streamWrite(1, "and back");
        QTRY_COMPARE(link.in.getNumBytesForRead(), 8u);
        QVERIFY(link.output.mpStopWithTimeout());
        QVERIFY(link.input.mpStopWithTimeout());
    }

    void unansweredResetIsRepeated()
    {
        Link link;
        // Must be set before start(), or the first reset could already be answered.
        link.answerResets = false;
        link.start();
        // One outstanding at a time, replaced after more than 1000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(link.resetsSeen.load(), 2, 3000);
        QVERIFY(!link.dataBeforeReset);
    }

    // The reset answer can come while the output thread is between its checks of the flag.
    void linkComingUpMidTurnStillSendsData()
    {
        Link link;
        link.answerResets = false;
        link.start();
        QTRY_COMPARE_WITH_TIMEOUT(link.resetsSeen.load(), 1, 5000);
        // Resets stay unanswered in this test, so the flag can only rise through the fake layer,
        // which gets its address here. That places the change in the middle of a turn of the
        // output thread.
        link.usb.raiseOnNextOpenCheck = &link.initialized;
        link.out.write("first request", 13);
        std::string got;
        QTRY_VERIFY_WITH_TIMEOUT((got += link.button.streamRead(1)).size() >= 13, 10000);
        QCOMPARE(QString::fromStdString(got), QStringLiteral("first request"));
        QCOMPARE(link.firstType.load(), 0xFE);
    }

    void failedWritesBreakTheConnection()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        Link link;
        std::atomic<int> broken{0}, brokenWhileInitialized{0};
        QObject::connect(&link.output, &TVKUSBConnectionClientOutputThread::sgDongleConnectionBroken,
                         [&](bool wasInitialized) {
                             ++broken;
                             brokenWhileInitialized += wasInitialized;
                         });
        link.start();
        // Waiting for the flag first makes sure the failures hit a working link, which the signal
        // must report with true.
        QTRY_VERIFY_WITH_TIMEOUT(link.initialized, 5000);
        link.usb.failWrites = true;
        QTRY_COMPARE_WITH_TIMEOUT(broken.load(), 1, 5000);
        QCOMPARE(brokenWhileInitialized.load(), 1);
        QVERIFY(sink->contains(
            QStringLiteral("Too many (6) attempts to send report to USB layer for (deviceBus 1, "
                           "deviceAddress 2). Connection with dongle is considered broken.")));
        // Five failed attempts log this line; the sixth gives the message about too many attempts
        // instead.
        QCOMPARE(sink->messages().filter(QStringLiteral("Packet not sent successfully.")).size(), 5);
    }

    void elevenReceiveErrorsBreakTenDoNot()
    {
        Link link;
        std::atomic<int> broken{0};
        QObject::connect(&link.input, &TVKUSBConnectionClientInputThread::sgDongleConnectionBroken,
                         [&] { ++broken; });
        link.start();
        QTRY_VERIFY_WITH_TIMEOUT(link.initialized, 5000);
        link.usb.failingReads = 10; // then reads with nothing to read reset the count
        QTRY_COMPARE(link.usb.failingReads.load(), 0);
        // The pause gives empty reads time to clear the count, and a wrong signal time to show,
        // before the next batch starts from zero.
        QTest::qWait(50);
        QCOMPARE(broken.load(), 0);
        link.usb.failingReads = 11;
        QTRY_VERIFY_WITH_TIMEOUT(broken.load() >= 1, 5000);
    }

    void statisticsLines_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<qint64>("oldData");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("warning");
        // 1000 reports of 1000 bytes in 3000 ms.
        QTest::newRow("old share exactly 60 %") << 1000 << qint64(600000) << 5 << false;
        QTest::newRow("old share 60.5 %") << 1000 << qint64(605000) << 5 << true;
        // With no reports sent there is nothing to divide by, so neither lines nor a warning are
        // expected.
        QTest::newRow("nothing sent") << 0 << qint64(0) << 0 << false;
    }
    void statisticsLines()
    {
        QFETCH(int, sent);
        QFETCH(qint64, oldData);
        QFETCH(int, lines);
        QFETCH(bool, warning);
        // Total traffic is 1000 * 1000 = 1,000,000 bytes. The 100,000 new bytes give 10.00 %, 1000
        // reports in 3 s give 333.33, and 600,000 old bytes are exactly 60 %, which does not warn
        // yet.
        const TVKUSBOutputStatistics s = gfUSBOutputStatistics(sent, 3000, 1000, 100000, oldData);
        QCOMPARE(s.debugLines.size(), lines);
        QCOMPARE(!s.warning.isEmpty(), warning);
        if (lines) {
            QCOMPARE(s.debugLines[0],
                     QStringLiteral("USB stats: Average number of outgoing USB reports per second: 333.33"));
            QCOMPARE(s.debugLines[2], QStringLiteral("USB stats: New data: 10.00 %"));
        }
        if (warning)
            QCOMPARE(s.warning,
                     QStringLiteral("USB stats: Old data too high (60.5) - instabilities expected"));
    }

    void resetTimeIsLocalWallClock()
    {
        const QDateTime local = QDateTime::currentDateTime();
        // The local date and time are relabelled as UTC, not converted. At 14:00 in a zone two
        // hours ahead, the expected value is 7200 s more than the true epoch time. The tolerance
        // of 2 s covers the gap between the two clock readings.
        const qint64 expected = QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
        QVERIFY(qAbs(qint64(gfUSBResetTimeValue()) - expected) <= 2);
    }
};

QTEST_GUILESS_MAIN(TestButtonReportThreads)
#include "tst_ButtonReportThreads.moc"
