#include "BaseUnitConnectionThread.h"
#include "CapturingLogSink.h"
#include "ClassicBaseUnitEmulator.h"
#include "EmulatedButtonDevice.h"

#include "PrismletReceiver.h"
#include "UnifiedPeer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

// The connection thread in hybrid mode with the emulated Button: the Button's configuration chooses
// the protocol, and the driver reaches its peer on loopback at the command-line port.
class ThreadE2ETest : public QObject
{
    Q_OBJECT

private slots:
    void init() { mvLog = CapturingLogSink::attach(0); }
    void cleanup()
    {
        // What the connection and the driver did, for the reader of a failure.
        if (QTest::currentTestFailed())
            for (const QString &line : mvLog->messages())
                qInfo("log: %s", qPrintable(line.left(300)));
        mvLog->detach();
        mvLog = nullptr;
    }

    void reachesThePeerTheButtonNames_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<int>("type");
        QTest::newRow("classic") << QStringLiteral("classic") << int(BaseUnitConnection::ProtocolClassic);
        QTest::newRow("prismlet") << QStringLiteral(" \"prismlet\" ")
                                  << int(BaseUnitConnection::ProtocolPrismlet);
        QTest::newRow("unified") << QStringLiteral("unified") << int(BaseUnitConnection::ProtocolUnified);
    }
    void reachesThePeerTheButtonNames()
    {
        QFETCH(QString, protocol);
        QFETCH(int, type);

        // The peer, on a port of its own; reached is true once it saw what the driver must send.
        std::unique_ptr<ClassicBaseUnitEmulator> classic;
        std::function<bool()> reached;
        quint16 port = 0;
        buttonemu::EmulatedButton::Options options;
        std::unique_ptr<PrismletReceiver> prismlet;
        std::unique_ptr<UnifiedPeer> unified;
        if (type == BaseUnitConnection::ProtocolClassic) {
            classic = std::make_unique<ClassicBaseUnitEmulator>();
            port = classic->port();
            reached = [&] { return classic->coreDescriptors().contains(QStringLiteral("coreconnection")); };
        }
        if (type == BaseUnitConnection::ProtocolPrismlet) {
            prismlet = std::make_unique<PrismletReceiver>();
            prismlet->setExpectGreeting(true);
            QVERIFY(prismlet->start());
            port = prismlet->port();
            reached = [&] {
                return prismlet->greeted() &&
                       !(prismlet->messages(0x84).empty() && prismlet->messages(0x92).empty());
            };
        }
        if (type == BaseUnitConnection::ProtocolUnified) {
            unified = std::make_unique<UnifiedPeer>();
            options.deviceCrypto = unified->deviceCrypto();
            port = unified->port();
            reached = [&] { return unified->connectRequests() > 0; };
        }
        QVERIFY(port != 0);

        EmulatedButtonDevice button;
        button.plugIn(options);
        button.button->setConfig("application.protocol", protocol.toStdString());

        QPointer<BaseUnitConnectionThread> facade = new BaseUnitConnectionThread(
            3, QStringLiteral("127.0.0.1"), port, false, QStringLiteral("alice"), 25, 60, false, QString());
        QSignalSpy types(facade.data(), &BaseUnitConnectionThread::sgProtocolTypeChanged);
        QSignalSpy connected(facade.data(), &BaseUnitConnectionThread::sgConnected);
        QThread *const here = QThread::currentThread();
        bool elsewhere = false;
        connect(
            facade.data(), &BaseUnitConnectionThread::sgProtocolTypeChanged, this,
            [&](BaseUnitConnection::ProtocolType) { elsewhere |= QThread::currentThread() != here; },
            Qt::DirectConnection);

        QVERIFY(types.wait(10000));
        QCOMPARE(int(types.at(0).at(0).value<BaseUnitConnection::ProtocolType>()), type);
        QVERIFY(!elsewhere);
        QTRY_VERIFY_WITH_TIMEOUT(reached(), 15000);
        if (classic) {
            // The classic driver calls the link up only with the status, which follows the prefix reply.
            QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 10000);
            QVERIFY(classic->prefixReplyChecked());
        }

        QElapsedTimer clock;
        clock.start();
        facade->mpShutdown(true);
        const qint64 tookMs = clock.elapsed();
        qInfo("%s: shut down in %lld ms", qPrintable(protocol.trimmed()), tookMs);
        QVERIFY(facade->isFinished());
        QVERIFY(tookMs < 30000); // a hang guard
        QTRY_VERIFY(facade.isNull());
    }

private:
    CapturingLogSink *mvLog = nullptr;
};

QTEST_GUILESS_MAIN(ThreadE2ETest)
#include "tst_ThreadE2E.moc"
