// Clears the process-wide request flags: runs in a process of its own.
#include "ButtonFixture.h"
#include "TVKAbstractConnection.h"

#include <QTest>

class TestButtonRequestFallback : public QObject
{
    Q_OBJECT
private slots:
    // The older Button never gets 44; once it refuses 39 too, the next client falls back to 8.
    void olderButtonFallsBackTo39ThenTo8()
    {
        ButtonFixture f;
        f.productId = QStringLiteral("0x0070");
        f.button->refuse(39);
        auto client = f.makeClient();
        QVERIFY(client);
        QSignalSpy broken(client.get(), &TVKUSBConnectionClient::sgDongleConnectionBroken);
        std::unique_ptr<TVKAbstractConnection> c(
            client->mpAddConnection(QStringLiteral("a"), QStringLiteral("0.0.0.0:9876")));
        QVERIFY(broken.wait(5000));
        QCOMPARE(broken.at(0).at(0).toBool(), false);
        QCOMPARE(int(f.button->requests().at(0).type), 39);
        // Both flags are down although the Button refused only 39, so a client that comes later
        // has neither request left to try.
        QVERIFY(!TVKUSBConnectionClient::mpIsRequest44Supported());
        QVERIFY(!TVKUSBConnectionClient::mpIsRequest39Supported());
        c.reset();
        client.reset();

        // The second client gets a different product id, which shows that the flags left by the
        // first one lead to request 8, not the id 0x0070.
        f.productId = QStringLiteral("0x009F");
        client = f.makeClient();
        QVERIFY(client);
        // The log still holds the first client's requests, so its size marks where the new ones
        // begin. No connect call is needed: adding the connection already sends the request.
        const size_t before = f.button->requests().size();
        c.reset(client->mpAddConnection(QStringLiteral("a"), QStringLiteral("0.0.0.0:9876")));
        QTRY_VERIFY(f.button->requests().size() > before);
        QCOMPARE(int(f.button->requests().at(before).type), 8);
    }
};

QTEST_GUILESS_MAIN(TestButtonRequestFallback)
#include "tst_ButtonRequestFallback.moc"
