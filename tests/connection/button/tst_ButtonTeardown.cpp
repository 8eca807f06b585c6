#include "ButtonFixture.h"
#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "TVKUSBConnection.h"
#include "TVKUSBConnectionClient.h"
#include "TVKUSBDongleConnection.h"

#include <QElapsedTimer>
#include <QTest>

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
        QTest::addColumn<bool>("stallRead");
        QTest::addColumn<bool>("deleteDuringStall");
        QTest::addColumn<QString>("lateThread");
        QTest::newRow("input read, during") << true << true << QStringLiteral("input");
        QTest::newRow("input read, just after") << true << false << QString();
        QTest::newRow("output write, during") << false << true << QStringLiteral("output");
        QTest::newRow("output write, just after") << false << false << QString();
    }
    // The thread that stalls outlives the client: what it uses stays alive until it ends, the
    // destructor returns within the stop limits, and the log names the late thread.
    void stalledLinkThread()
    {
        QFETCH(bool, stallRead);
        QFETCH(bool, deleteDuringStall);
        QFETCH(QString, lateThread);
        constexpr int kStallMs = 2000;
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        ButtonFixture f;
        auto client = f.makeClient();
        QVERIFY(client);
        FakeUsbLayer *layer = f.layer;
        std::atomic<bool> layerGone{false};
        layer->destroyed = &layerGone;
        (stallRead ? layer->stallNextReadMs : layer->stallNextWriteMs) = kStallMs;
        QTRY_VERIFY_WITH_TIMEOUT(layer->stalling, 2000);
        if (!deleteDuringStall)
            QTRY_VERIFY_WITH_TIMEOUT(!layer->stalling, kStallMs + 1000);

        QElapsedTimer timer;
        timer.start();
        client.reset();
        QVERIFY2(timer.elapsed() < 2 * 1000 + 500, qPrintable(QString::number(timer.elapsed())));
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
