#include "ButtonControlCodec.h"
#include "CapturingLogSink.h"
#include "ICLoggerModel.h"

#include <QTest>

using namespace ButtonControlCodec;

namespace {

QList<QPair<int, QByteArray>> flatten(const QList<Message> &messages)
{
    QList<QPair<int, QByteArray>> out;
    for (const Message &m : messages)
        out << qMakePair(int(m.type), m.body);
    return out;
}

} // namespace

class TestButtonControlCodec : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr); }

    void splitReadsGiveTheSameMessages_data()
    {
        QTest::addColumn<QList<int>>("cuts");
        QTest::newRow("one read") << QList<int>{};
        QTest::newRow("inside the first header") << QList<int>{3};
        QTest::newRow("three reads") << QList<int>{2, 7, 12};
        QTest::newRow("at the message border") << QList<int>{9};
        QTest::newRow("byte by byte") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    }
    void splitReadsGiveTheSameMessages()
    {
        QFETCH(QList<int>, cuts);
        const QByteArray stream =
            frame(2, QByteArray::fromHex("00000102")) + frame(9, QByteArray::fromHex("0201")) + frame(36);
        QByteArray buffer;
        QList<Message> got;
        int from = 0;
        for (int cut : cuts + QList<int>{stream.size()}) {
            buffer += stream.mid(from, cut - from);
            got += takeMessages(buffer);
            from = cut;
        }
        QCOMPARE(flatten(got), (QList<QPair<int, QByteArray>>{{2, QByteArray::fromHex("00000102")},
                                                              {9, QByteArray::fromHex("0201")},
                                                              {36, QByteArray()}}));
        QVERIFY(buffer.isEmpty());
    }

    void shortAndOversizedBodies_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("logged");
        QTest::newRow("empty body where a byte is read")
            << frame(13) + frame(36) << QList<int>{36} << 0
            << QStringLiteral("message 13 with 0 bytes is too short");
        QTest::newRow("audio settings need 6")
            << frame(50, QByteArray(5, 1)) << QList<int>{} << 0 << QStringLiteral("message 50 with 5 bytes");
        QTest::newRow("key install of 4 needs its result byte")
            << frame(45, "\x04") + frame(45, "\x03") << QList<int>{45} << 0
            << QStringLiteral("message 45 with 1 bytes is too short");
        QTest::newRow("press with 2 bytes is kept") << frame(2, "ab") << QList<int>{2} << 0 << QString();
        QTest::newRow("incomplete body waits")
            << frame(36) + frame(24, "abc").left(7) << QList<int>{36} << 7 << QString();
        QTest::newRow("length beyond the cap drops the buffer")
            << frame(36) + QByteArray::fromHex("1800100001") + QByteArray(20, 'x') << QList<int>{36} << 0
            << QStringLiteral("announces 1048577 bytes");
        QTest::newRow("length that wraps 32 bits")
            << QByteArray::fromHex("18fffffffe") + QByteArray(8, 'x') << QList<int>{} << 0
            << QStringLiteral("announces 4294967294");
    }
    void shortAndOversizedBodies()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QList<int>, types);
        QFETCH(int, left);
        QFETCH(QString, logged);
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        QByteArray buffer = stream;
        QList<int> got;
        for (const Message &m : takeMessages(buffer))
            got << m.type;
        QCOMPARE(got, types);
        QCOMPARE(buffer.size(), left);
        if (!logged.isEmpty())
            QVERIFY2(sink->contains(logged), qPrintable(sink->messages().join('\n')));
    }

    void requestsHaveTheirByteLayout_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("network change")
            << networkConnectionChange(3, true) << QByteArray::fromHex("08000000020301");
        QTest::newRow("config list") << configListRequest({"ssid", "ab"})
                                     << QByteArray::fromHex("0c0000000c"
                                                            "0002"
                                                            "0004") +
                                            "ssid" + QByteArray::fromHex("0002") + "ab";
        QTest::newRow("to host") << *networkConnectionToHost(2, true, "192.168.2.1:9876")
                                 << QByteArray::fromHex("27000000080201c0a802012694");
        QTest::newRow("name, not an address") << *networkConnectionToHost(2, false, "baseunit.local:6542")
                                              << QByteArray::fromHex("2700000008020000000000198e");
        QTest::newRow("with transport, datagram")
            << *networkConnectionWithTransport(4, true, "0.0.0.0:3268", true, 7)
            << QByteArray::fromHex("2c0000000a040100000000 0cc40107");
        QTest::newRow("led") << setLed(1, true, false) << QByteArray::fromHex("1500000003010100");
        QTest::newRow("audio grabbing") << audioGrabbing(5, true) << QByteArray::fromHex("36000000020501");
        QTest::newRow("parameter request")
            << requestParameter("ssid") << QByteArray::fromHex("0f00000040") + "ssid" + QByteArray(60, 0);
    }
    void requestsHaveTheirByteLayout()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, expected);
        QCOMPARE(message.toHex(), expected.toHex());
    }

    void requestEdges()
    {
        const QByteArray set = setParameter(QString(70, 'n'), "psk");
        QCOMPARE(set.size(), 5 + 192);
        QCOMPARE(set.mid(5, 64), QByteArray(64, 'n')); // cut, no terminator
        QCOMPARE(set.mid(69, 4), QByteArray("psk\0", 4));
        QVERIFY(!networkConnectionToHost(2, true, "192.168.2.1"));
        QVERIFY(!networkConnectionWithTransport(2, true, ":9876", false, 2));
        QVERIFY(ledsForMode(3, true).isEmpty());
        QCOMPARE(ledsForMode(2, true), (QList<QByteArray>{setLed(0, false, false), setLed(1, true, true)}));
        QCOMPARE(ledsForMode(0, true), (QList<QByteArray>{setLed(1, false, false), setLed(0, false, false)}));
    }

    void configListDecodes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("entries");
        const QByteArray two = QByteArray::fromHex("010002") + QByteArray::fromHex("0004") + "ssid" +
                               QByteArray::fromHex("0003") + "net" + QByteArray::fromHex("0003") + "psk" +
                               QByteArray::fromHex("0000");
        QTest::newRow("two entries") << two << 2;
        QTest::newRow("last value cut short")
            << two.left(two.size() - 2) + QByteArray::fromHex("0005") + "ab" << 1;
        QTest::newRow("count larger than the entries") << QByteArray::fromHex("010009") + two.mid(3) << 2;
        QTest::newRow("name length past the end") << QByteArray::fromHex("010001ffff") + "x" << 0;
    }
    void configListDecodes()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, entries);
        ConfigList list = decodeConfigList(body);
        QVERIFY(list.ack);
        QCOMPARE(list.entries.size(), entries);
        if (entries > 0) {
            QCOMPARE(list.entries[0].name, QStringLiteral("ssid"));
            QCOMPARE(list.entries[0].value, QStringLiteral("net"));
        }
        if (entries > 1) {
            QCOMPARE(list.entries[1].name, QStringLiteral("psk"));
            QCOMPARE(list.entries[1].value, QString());
        }
    }

    void answersDecode()
    {
        QByteArray parameter(192, 0);
        parameter.replace(0, 6, QByteArray(" ssid "));
        parameter.replace(64, 7, QByteArray("office\0", 7));
        parameter[72] = 'z'; // after the NUL: not part of the value
        std::optional<ConfigCommand> value = decodeParameter(parameter);
        QVERIFY(value);
        QCOMPARE(value->name, QStringLiteral("ssid"));
        QCOMPARE(value->value, QStringLiteral("office"));
        QVERIFY(!decodeParameter(parameter.left(191)));

        QCOMPARE(text(QByteArray("a\nb\0c", 5)), QStringLiteral("abc"));

        ChunkCollector certificate;
        QByteArray done;
        QVERIFY(!certificate.take(0, QByteArray::fromHex("0010"), &done));
        QVERIFY(!certificate.take(1, "part1", &done));
        QVERIFY(!certificate.take(2, "ignored", &done));
        QVERIFY(!certificate.take(1, "part2", &done));
        QVERIFY(certificate.take(3, QByteArray(), &done));
        QCOMPARE(done, QByteArray("part1part2"));
        QVERIFY(!certificate.take(0, QByteArray::fromHex("0010"), &done));
        QVERIFY(certificate.take(3, QByteArray(), &done));
        QCOMPARE(done, QByteArray()); // a new transfer starts empty
    }

    // A faulty Button streaming chunks past the message cap: the transfer is dropped with one warning,
    // its end completes nothing, and the next transfer works.
    void collectorDropsATransferPastTheCap()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        ChunkCollector collector;
        QByteArray done;
        const QByteArray chunk(64 * 1024, 'c');
        QVERIFY(!collector.take(0, QByteArray(), &done));
        for (int i = 0; i < 3 * int(kMaxBody / chunk.size()); ++i)
            QVERIFY(!collector.take(1, chunk, &done));
        QVERIFY(!collector.take(3, QByteArray(), &done));
        QCOMPARE(done, QByteArray());
        QCOMPARE(sink->messages().filter(QStringLiteral("transfer passes 1048576 bytes")).size(), 1);

        QVERIFY(!collector.take(0, QByteArray(), &done));
        QVERIFY(!collector.take(1, QByteArray(int(kMaxBody), 'm'), &done)); // exactly the cap fits
        QVERIFY(collector.take(3, QByteArray(), &done));
        QCOMPARE(done.size(), int(kMaxBody));
        sink->detach();
    }
};

QTEST_GUILESS_MAIN(TestButtonControlCodec)
#include "tst_ButtonControlCodec.moc"
