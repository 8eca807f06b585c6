#include "ButtonFixture.h"
#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "TVKUSBConnection.h"
#include "TVKUSBConnectionClient.h"
#include "TVKUSBDongleConnection.h"
#include "TransportBase.h"

#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <thread>

namespace {

// The transport's pause while a report waits for channel data, which only the report generation
// thread takes: the next pause can be made to stall (composition stuck behind a slow channel).
struct StallingTransportSleep
{
    static std::atomic<int> &stallNextMs()
    {
        static std::atomic<int> value{0};
        return value;
    }
    static std::atomic<bool> &stalling()
    {
        static std::atomic<bool> value{false};
        return value;
    }
    StallingTransportSleep() { gfSetTransportClock(nullptr, &sleep); }
    ~StallingTransportSleep() { gfSetTransportClock(nullptr, nullptr); }
    static void sleep(uint32_t ms)
    {
        const int stall = stallNextMs().exchange(0);
        if (stall > 0)
            stalling() = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(stall > 0 ? stall : int(ms)));
        stalling() = false;
    }
};

} // namespace

// Tearing the Button client down while the HID layer stalls, and its tunnelled connections while
// their movers run. Run under ASan (freed memory) and ThreadSanitizer (the object's type changing
// under a running mover).
class TestButtonTeardown : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr); }

    void stalledLinkThread_data()
    {
        QTest::addColumn<QString>("stall");
        QTest::addColumn<bool>("deleteDuringStall");
        QTest::addColumn<QString>("lateThread");
        QTest::newRow("input read, during") << "read" << true << QStringLiteral("input");
        QTest::newRow("input read, just after") << "read" << false << QString();
        QTest::newRow("output write, during") << "write" << true << QStringLiteral("output");
        QTest::newRow("output write, just after") << "write" << false << QString();
        // The output thread owns the generation thread and waits for it, so it is the one late.
        QTest::newRow("report generation, during") << "generation" << true << QStringLiteral("output");
        QTest::newRow("report generation, just after") << "generation" << false << QString();
    }
    // The thread that stalls outlives the client: what it uses stays alive until it ends, the
    // destructor returns within the stop limits, and the log names the late thread.
    void stalledLinkThread()
    {
        QFETCH(QString, stall);
        QFETCH(bool, deleteDuringStall);
        QFETCH(QString, lateThread);
        constexpr int kStallMs = 2000;
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        StallingTransportSleep transportSleep;
        ButtonFixture f;
        auto client = f.makeClient();
        QVERIFY(client);
        FakeUsbLayer *layer = f.layer;
        std::atomic<bool> layerGone{false};
        layer->destroyed = &layerGone;
        const auto stalling = [&] {
            return stall == QLatin1String("generation") ? StallingTransportSleep::stalling().load()
                                                        : layer->stalling.load();
        };
        if (stall == QLatin1String("read"))
            layer->stallNextReadMs = kStallMs;
        else if (stall == QLatin1String("write"))
            layer->stallNextWriteMs = kStallMs;
        else
            StallingTransportSleep::stallNextMs() = kStallMs;
        QTRY_VERIFY_WITH_TIMEOUT(stalling(), 2000);
        if (!deleteDuringStall)
            QTRY_VERIFY_WITH_TIMEOUT(!stalling(), kStallMs + 1000);

        QElapsedTimer timer;
        timer.start();
        client.reset();
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed()))); // a hang guard
        const QStringList late =
            sink->messages().filter(QStringLiteral("thread did not stop within its time limit"));
        if (lateThread.isEmpty()) {
            QVERIFY(late.isEmpty());
            QVERIFY(layerGone);
        } else {
            QCOMPARE(late.size(), 1);
            QVERIFY(late.first().contains(QStringLiteral("USB communication %1 thread").arg(lateThread)));
            // The stalled thread still holds the layer; once it ends, everything goes.
            QVERIFY(!layerGone);
            QTRY_VERIFY_WITH_TIMEOUT(layerGone, kStallMs + 2000);
        }
    }

    // The movers call virtual functions of the connection: deleting a connection (the control
    // connection with the client, a tunnel on its own) while they run must not race with the
    // destructors of the derived parts.
    void connectionsDeletedWhileMoversRun()
    {
        ButtonFixture f;
        for (int round = 0; round < 3; ++round) {
            auto client = f.makeClient();
            QVERIFY(client);
            auto *tunnel = client->mpAddConnection(QStringLiteral("teardown"), QString());
            QVERIFY(tunnel);
            auto *usb = qobject_cast<TVKUSBConnection *>(tunnel);
            QVERIFY(usb);
            usb->mpHandleNetworkOn();
            QTest::qWait(30 + 100 * round);
            delete tunnel;
            QTest::qWait(20);
            client.reset();
        }
    }
};

QTEST_GUILESS_MAIN(TestButtonTeardown)
#include "tst_ButtonTeardown.moc"
