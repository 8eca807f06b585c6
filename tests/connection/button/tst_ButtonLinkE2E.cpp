/*
 * Drives one test through the whole client link to the emulated Button: configuration query,
 * tunnelled echo, press times, clock sync, a refused request and unplugging. The stages share one
 * fixture, and the first client serves all of them up to the refusal. Their order matters, because
 * the refusal leaves request 44 marked unsupported for the second client, and unplugging ends the
 * link for good. Results arrive as signals, so each stage sets up its spy before the action and
 * then waits in the event loop.
 */
#include "ButtonFixture.h"
#include "TVKAbstractConnection.h"
#include "TVKUSBConnectionClient.h"
#include "TVKUSBDongleConnection.h"
#include "TimestampSync.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

class TestButtonLinkE2E : public QObject
{
    Q_OBJECT
private slots:
    void wholeLinkAgainstTheEmulatedButton()
    {
        ButtonFixture f;
        f.button->setConfig("network.baseIP", "192.168.5.1");
        f.button->setConfig("pairingdevice.version", "2.4");
        f.button->setConfig("application.protocol", "unified");
        std::unique_ptr<TVKUSBConnectionClient> client = f.makeClient();
        QVERIFY(client);
        TVKUSBDongleConnection *control = client->mpGetDongleConnection();
        QVERIFY(control);
        QTRY_COMPARE(QString::fromStdString(f.button->announcement()),
                     QStringLiteral("lumicaster_usb_to_button_connection"));

        // Configuration keys.
        QSignalSpy config(control, &TVKUSBDongleConnection::sgCtrlCmdReturnGetConfigListReceived);
        // The checks below index the answer by position, so the reply has to keep the order of the
        // names asked for here.
        control->mpRequestConfigList({"network.baseIP", "pairingdevice.version", "application.protocol"});
        QVERIFY(config.wait(5000));
        const auto entries = config.at(0).at(0).value<QList<ConfigCommand>>();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].name, QStringLiteral("network.baseIP"));
        QCOMPARE(entries[0].value, QStringLiteral("192.168.5.1"));
        QCOMPARE(entries[1].value, QStringLiteral("2.4"));
        QCOMPARE(entries[2].value, QStringLiteral("unified"));
        QVERIFY(config.at(0).at(1).toBool());

        // A tunnelled connection: descriptor first, then 10 MB echoed intact.
        std::unique_ptr<TVKAbstractConnection> connection(
            client->mpAddConnection(QStringLiteral("coreconnection"), QStringLiteral("0.0.0.0:9876")));
        QVERIFY(connection);
        QSignalSpy connected(connection.get(), &TVKAbstractConnection::sgConnected);
        connection->mpConnect();
        QVERIFY(connected.wait(5000));
        QVERIFY(f.sawRequest(44));
        // The buffer starts uninitialized and is filled completely: 10,000,000 is a multiple of 4,
        // so the last copy starts at 9,999,996 and ends exactly at the end. The fixed seed gives
        // the same bytes on each run.
        QByteArray payload(10 * 1000 * 1000, Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (int i = 0; i < payload.size(); i += 4) {
            const quint32 v = generator.generate();
            memcpy(payload.data() + i, &v, 4);
        }
        QByteArray echoed;
        // The echo comes back in pieces of unknown size, so they are appended in order of arrival
        // and judged only when the total is right.
        QObject::connect(connection.get(), &TVKIODevice::sgReadyRead, connection.get(),
                         [&] { echoed += connection->mpReadAll(); });
        // Each write must be accepted whole. With chunks of 1,048,576 bytes this makes ten writes:
        // nine full ones and a last one of 562,816, which is what qMin yields at the end.
        for (int at = 0; at < payload.size(); at += 1 << 20)
            QCOMPARE(connection->mpWriteData(payload.mid(at, 1 << 20)),
                     qint64(qMin(1 << 20, payload.size() - at)));
        QTRY_COMPARE_WITH_TIMEOUT(echoed.size(), payload.size(), 240000);
        // The descriptor is a two-byte big-endian length, 0x000e = 14, followed by the 14
        // characters of the name. The literal is split because the c of the name would otherwise
        // be read as another hex digit of \x0e, and the length 16 is given because the leading
        // zero byte would end a C string.
        QCOMPARE(f.base.received, QByteArray("\x00\x0e"
                                             "coreconnection",
                                             16));
        QCOMPARE(QCryptographicHash::hash(echoed, QCryptographicHash::Sha256),
                 QCryptographicHash::hash(payload, QCryptographicHash::Sha256));

        // Presses and releases with their times.
        QSignalSpy pressed(client.get(), &TVKUSBConnectionClient::sgButtonPressed);
        QSignalSpy released(client.get(), &TVKUSBConnectionClient::sgButtonReleased);
        // Both times are chosen to show damage: 0x01020304 would change if bytes were swapped, and
        // 0xFFFFFFF0 if the value were cut or taken as signed on the way.
        f.button->press(0x01020304);
        f.button->release(0xFFFFFFF0);
        // Only the release is waited for. It was sent last, so the press must have been delivered
        // by then.
        QTRY_COMPARE(released.size(), 1);
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.at(0).at(0).value<gTime>(), gTime(0x01020304));
        QCOMPARE(released.at(0).at(0).value<gTime>(), gTime(0xFFFFFFF0));

        // One time sync puts the Button's clock within 2 ms of the emulator's shifted clock. An
        // exchange cannot be more exact than half its round trip, which a loaded machine stretches:
        // exchanges are repeated (a few at most) until one is quick, and the bound is 2 ms plus
        // half the round trip of the exchange that counted.
        TimestampSync *sync = TimestampSync::mpGetInstance();
        for (int attempt = 0; attempt < 20; ++attempt) {
            control->mpSendTimestampSync();
            // A real event loop: the answer is stamped when the queued read reaches the parser.
            QElapsedTimer waited;
            waited.start();
            while (sync->state() != TimestampSync::Idle && waited.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCOMPARE(int(sync->state()), int(TimestampSync::Idle));
            if (sync->delay() <= 0.002)
                break;
        }
        // Both clocks are widened to qint64 before the subtraction, so the difference can be
        // negative. delay() is in seconds, so delay() * 500 is half the round trip in ms: a delay
        // of 0.006 allows 2 + 3 = 5 ms.
        const qint64 difference = qint64(sync->mpGetTimestamp(true)) - qint64(f.button->buttonTimeMs());
        QVERIFY2(
            qAbs(difference) <= 2 + sync->delay() * 500,
            qPrintable(
                QStringLiteral("off by %1 ms, round trip %2 ms").arg(difference).arg(sync->delay() * 1000)));

        // A refused request 44 breaks the client; the next one falls back to 39.
        f.button->refuse(44);
        QSignalSpy broken(client.get(), &TVKUSBConnectionClient::sgDongleConnectionBroken);
        std::unique_ptr<TVKAbstractConnection> refused(
            client->mpAddConnection(QStringLiteral("coreconnection"), QStringLiteral("0.0.0.0:9876")));
        QVERIFY(broken.wait(5000));
        // The argument depends on the cause: false for this refusal, true for the unplugging at
        // the end.
        QCOMPARE(broken.at(0).at(0).toBool(), false);
        QVERIFY(!TVKUSBConnectionClient::mpIsRequest44Supported());
        // Connections go before the client that made them, and the old client goes before a new
        // one is made on the same fixture.
        refused.reset();
        connection.reset();
        client.reset();

        client = f.makeClient();
        QVERIFY(client);
        // The Button's request log outlives the client and still holds the earlier requests, so
        // its present size is the index of the next one to arrive.
        const size_t before = f.button->requests().size();
        connection.reset(
            client->mpAddConnection(QStringLiteral("coreconnection"), QStringLiteral("0.0.0.0:9876")));
        QSignalSpy connectedAgain(connection.get(), &TVKAbstractConnection::sgConnected);
        connection->mpConnect();
        QVERIFY(connectedAgain.wait(5000));
        const auto requests = f.button->requests();
        QCOMPARE(int(requests.at(before).type), 39);

        // Unplugging.
        QSignalSpy unplugged(client.get(), &TVKUSBConnectionClient::sgDongleConnectionBroken);
        // Nothing is called on the client here; it has to notice by itself that the layer is no
        // longer open.
        f.layer->open = false;
        QVERIFY(unplugged.wait(5000));
        QCOMPARE(unplugged.at(0).at(0).toBool(), true);
        QVERIFY(!connection->mpIsConnected());
        connection.reset();
        client.reset();
    }
};

QTEST_GUILESS_MAIN(TestButtonLinkE2E)
#include "tst_ButtonLinkE2E.moc"
