// The receiver's commands and their automatic acknowledgements, oversized commands, and the alive
// exchange that keeps the connection or ends it.
#include "QlpTestKit.h"

#include <QTest>

using namespace qlptest;

namespace {

std::string forwardCommand(uint32_t size, bool noReply, const std::string &data)
{
    std::string header(32, '\0');
    header[4] = char(size >> 24);
    header[5] = char(size >> 16);
    header[6] = char(size >> 8);
    header[7] = char(size);
    header[8] = noReply ? 1 : 0;
    return command(0xC0, header + data);
}

int count(const std::string &haystack, const std::string &needle)
{
    int found = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++found;
    return found;
}

} // namespace

class TestQlpReceiverCommands : public QObject
{
    Q_OBJECT
private slots:
    void commandsAreAcknowledged_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<QByteArray>("ack");
        auto bytes = [](const std::string &s) { return QByteArray(s.data(), int(s.size())); };
        QTest::newRow("start") << bytes(command(0x86, "\x05")) << bytes(command(0x87, "\x05"));
        QTest::newRow("stop") << bytes(command(0x88, "\x80")) << bytes(command(0x89, "\x01"));
        QTest::newRow("pause") << bytes(command(0x94, "\x07")) << bytes(command(0x95, "\x07"));
        QTest::newRow("refresh") << bytes(command(0x70, std::string(15, '\x09')))
                                 << bytes(command(0x71, "\x01" + std::string(14, '\0')));
        QTest::newRow("notice") << bytes(command(0x9A, "\xB6")) << bytes(command(0x9B, "\x01"));
        QTest::newRow("forward") << bytes(forwardCommand(3, false, "abc"))
                                 << bytes(command(0xC1, std::string(16, '\0')));
    }

    void commandsAreAcknowledged()
    {
        QFETCH(QByteArray, received);
        QFETCH(QByteArray, ack);
        const auto owned = std::make_unique<MemoryConnection>();
        MemoryConnection &c = *owned;
        c.channel.feed(received.toStdString());
        QVERIFY(c.channel.waitForSent(size_t(ack.size()), 5000));
        QCOMPARE(QByteArray::fromStdString(c.channel.commands()), ack);
    }

    void commandsWithoutAnswerSendNothing()
    {
        const auto owned = std::make_unique<MemoryConnection>();
        MemoryConnection &c = *owned;
        c.client.startAnswer = -1;
        // Refused start, no-reply forward, relay, sidebar; the stop after them is the only ack.
        c.channel.feed(command(0x86, "\x05") + forwardCommand(2, true, "{}") +
                       command(0xF0, std::string(7, '\0')) + command(0xC3, "\x01") + command(0x88, "\x80"));
        QVERIFY(c.channel.waitForSent(10, 5000));
        QCOMPARE(c.channel.commands(), command(0x89, "\x01"));
    }

    void oversizedForwardEndsTheConnection()
    {
        const auto owned = std::make_unique<MemoryConnection>();
        MemoryConnection &c = *owned;
        c.channel.feed(forwardCommand((1 << 20) + 1, false, "x"));
        QVERIFY(waitUntil([&] { return c.client.disconnects.load() == 1; }, 5000));
        QCOMPARE(c.client.GetErrorCode(), -6527003);
        QVERIFY(!c.channel.IsConnected());
        QVERIFY(c.channel.sent().find(std::string("qlpcmd\0\0\xC1", 9)) == std::string::npos);
    }

    void rollKeepsTheConnectionSilenceEndsIt()
    {
        const auto owned = std::make_unique<MemoryConnection>(false);
        MemoryConnection &c = *owned;
        c.client.SetAliveTimeout(3);
        QCOMPARE(c.client.OpenConnect(false), 0);
        const int64_t start = nowMs();
        while (nowMs() - start < 4500) {
            c.channel.feed("qlpaliveROLL");
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        QVERIFY(c.client.IsConnected());
        QCOMPARE(c.client.disconnects.load(), 0);
        QVERIFY(c.log.contains("<== Got ROLL"));
        // The client's own alive message went out every three seconds or so.
        const int rocks = count(c.channel.sent(), "qlpaliveROCK");
        QVERIFY2(rocks >= 1 && rocks <= 2, qPrintable(QString::number(rocks)));

        const int64_t silent = nowMs();
        QVERIFY(waitUntil([&] { return c.client.disconnects.load() == 1; }, 8000));
        const int64_t waited = nowMs() - silent;
        QVERIFY2(waited >= 2000, qPrintable(QString::number(waited)));
        QCOMPARE(c.client.GetErrorCode(), -6528102);
        QVERIFY(QString::fromStdWString(c.client.GetErrorString())
                    .startsWith("Device ROLL aliveness message timeout."));
        QVERIFY(!c.client.IsConnected());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QCOMPARE(c.client.disconnects.load(), 1);
    }

    void anAliveWithoutRollIsSkipped()
    {
        const auto owned = std::make_unique<MemoryConnection>();
        MemoryConnection &c = *owned;
        c.channel.feed("qlpaliveRALL" + command(0x88, "\x80"));
        QVERIFY(c.channel.waitForSent(10, 5000));
        QCOMPARE(c.channel.commands(), command(0x89, "\x01"));
        QVERIFY(c.log.contains("OnCustCommand not ROLL 52414C4C"));
    }

    void theInlineReaderHandlesAStream()
    {
        const auto owned = std::make_unique<MemoryConnection>(false);
        MemoryConnection &c = *owned;
        QCOMPARE(c.channel.Open(), 0);
        c.channel.feed("zz" + command(0x86, "\x03") + "qlpaliveROLL" + command(0x42, "") +
                       command(0x88, "\x80"));
        c.channel.endInput();
        int steps = 0;
        while (c.client.ReceiveOne() > 0)
            ++steps;
        QCOMPARE(c.channel.commands(), command(0x87, "\x03") + command(0x89, "\x01"));
        QCOMPARE(c.client.GetErrorCode(), -6528002);
        QVERIFY(steps >= 5);
    }
};

QObject *makeReceiverCommandsTest()
{
    return new TestQlpReceiverCommands;
}

#include "tst_ReceiverCommands.moc"
