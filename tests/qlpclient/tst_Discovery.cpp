// Receiver discovery with real UDP sockets on loopback; the adapter layer offers only what each
// case needs, so no query leaves the machine.
#include "PrismletReceiver.h"
#include "QlpTestKit.h"
#include "platform/fake/FakeNetworkAdapters.h"

#include <QTest>
#include <arpa/inet.h>
#include <list>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qlptest;

namespace {

struct Discovery
{
    QlpLogCapture log;
    CmdClient client;
    platform::FakeNetworkAdapters loopbackOnly;
    std::list<DevAnnounce> found;

    explicit Discovery(const platform::NetworkAdapters *adapters = nullptr)
    {
        client.SetLogger(&log.sink);
        client.SetNetworkAdapters(adapters ? adapters : &loopbackOnly);
    }
    ~Discovery() { client.SetLogger(nullptr); }
};

// Holds a UDP port without address reuse, so nobody else can bind it.
struct BlockedPort
{
    int fd;
    explicit BlockedPort(uint16_t port) : fd(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(port);
        ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    }
    ~BlockedPort() { ::close(fd); }
};

} // namespace

class TestQlpDiscovery : public QObject
{
    Q_OBJECT
private slots:
    void findsTheReceiverOnce()
    {
        const uint16_t port = freeUdpPort();
        PrismletDiscoveryResponder receiver(port, PrismletReceiver::announcement(298, 5000, "Room 4.12"));
        QVERIFY(receiver.start());
        Discovery d;
        QCOMPARE(d.client.DeviceDiscover(d.found, nullptr, false, port, port, 2), 0);
        QCOMPARE(d.found.size(), size_t(1));
        QCOMPARE(int(d.found.front().DataPort()), 5000);
        QCOMPARE(d.found.front().Name(), std::string("Room 4.12"));
        QVERIFY(receiver.queries() >= 2);
        QCOMPARE(d.log.count("DeviceDiscover got new IP 127.0.0.1"), 1);
        QVERIFY(d.log.contains("DeviceDiscover got duplicate IP 127.0.0.1"));
        // Our own query comes back to our socket: ignored, not a mismatch.
        QCOMPARE(d.log.count("DeviceDiscover header mismatch"), 0);
        QVERIFY(d.log.contains("DeviceDiscover candidate broadcast subnet: 127.255.255.255"));
    }

    void stopAtFirstReturnsAtOnce()
    {
        const uint16_t port = freeUdpPort();
        PrismletDiscoveryResponder receiver(port, PrismletReceiver::announcement(298, 5000, "Room 4.12"));
        QVERIFY(receiver.start());
        Discovery d;
        const int64_t start = nowMs();
        QCOMPARE(d.client.DeviceDiscover(d.found, nullptr, true, port, port, 10), 0);
        QVERIFY(nowMs() - start < 8000); // the search would go on for ten seconds
        QCOMPARE(d.found.size(), size_t(1));
    }

    void aSenderOutsideEverySubnetIsNotReturned()
    {
        const uint16_t port = freeUdpPort();
        PrismletDiscoveryResponder receiver(port, PrismletReceiver::announcement(298, 5000, "Room 4.12"),
                                            "127.0.0.2");
        QVERIFY(receiver.start());
        const platform::FakeNetworkAdapters hostOnly({{0x7F000001u, 0xFFFFFFFFu}}, 0x7FFFFFFFu);
        Discovery d(&hostOnly);
        QCOMPARE(d.client.DeviceDiscover(d.found, nullptr, false, port, port, 1), 0);
        QVERIFY(receiver.queries() >= 1);
        QVERIFY(d.found.empty());
        QVERIFY(d.log.contains("DeviceDiscover got out of subnet IP: 127.0.0.2"));
    }

    void theStopFlagEndsTheSearch()
    {
        Discovery d;
        std::atomic<bool> stop{true};
        const uint16_t port = freeUdpPort();
        const int64_t start = nowMs();
        QCOMPARE(d.client.DeviceDiscover(d.found, &stop, false, port, port, 10), 0);
        QVERIFY(nowMs() - start < 8000); // the search would go on for ten seconds
    }

    void noBoundPortIsAnError()
    {
        const uint16_t first = freeUdpPort();
        BlockedPort a(first);
        BlockedPort b(uint16_t(first + 1));
        Discovery d;
        QCOMPARE(d.client.DeviceDiscover(d.found, nullptr, false, first, uint16_t(first + 1), 1), -6528104);
        const QString expected =
            QStringLiteral("Can't init any UDP broadcast socket between this port range: [%1, %2]")
                .arg(first)
                .arg(first + 1);
        QCOMPARE(QString::fromStdWString(d.client.GetErrorString()).section(" [DeviceDiscover", 0, 0),
                 expected);
    }
};

QObject *makeDiscoveryTest()
{
    return new TestQlpDiscovery;
}

#include "tst_Discovery.moc"
