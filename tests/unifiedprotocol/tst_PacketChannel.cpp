#include "ByteOrder.h"
#include "DefaultPacketChannel.h"
#include "FakePlatform.h"
#include "MemoryChannel.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace unifiedprotocol;

namespace {

QByteArray header(uint32_t textLength, uint32_t binaryLength, uint16_t version = 1, char reserved = 0)
{
    QByteArray bytes(16, reserved);
    auto *data = reinterpret_cast<unsigned char *>(bytes.data());
    writeUInt16BE(data, version);
    writeUInt32BE(data + 2, textLength);
    writeUInt32BE(data + 6, binaryLength);
    return bytes;
}

QByteArray packet(const QByteArray &text, const QByteArray &binary = QByteArray())
{
    return header(uint32_t(text.size()), uint32_t(binary.size())) + text + binary;
}

// Short parts as themselves, long ones by size and digest, absent ones as "-".
QString describePart(const char *data, uint32_t length)
{
    if (!data)
        return length == 0 ? QStringLiteral("-") : QStringLiteral("null with length %1").arg(length);
    const QByteArray bytes(data, int(length));
    if (bytes.size() <= 32)
        return QString::fromLatin1(bytes.constData(), bytes.size());
    return QStringLiteral("%1:%2")
        .arg(bytes.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(8)));
}

QString describe(const QByteArray &text, const QByteArray &binary)
{
    return describePart(text.isEmpty() ? nullptr : text.constData(), uint32_t(text.size())) + "/" +
           describePart(binary.isEmpty() ? nullptr : binary.constData(), uint32_t(binary.size()));
}

struct RecordingListener : PacketChannelEventListener
{
    QStringList packets;
    int connected = 0;
    QStringList disconnects;
    void packetReceived(Packet *packet) override
    {
        packets << describePart(packet->text, packet->textLength) + "/" +
                       describePart(packet->binary, packet->binaryLength);
    }
    void connectedEvent() override { ++connected; }
    void disconnectedEvent(const std::string &reason) override
    {
        disconnects << QString::fromStdString(reason);
    }
};

struct Fixture
{
    FakePlatform platform;
    MemoryChannel *peer;
    MemoryChannel *end;
    std::unique_ptr<DefaultPacketChannel> channel;
    RecordingListener listener;

    Fixture()
    {
        auto pair = MemoryChannel::createPair();
        peer = pair.first;
        end = pair.second;
        channel = std::make_unique<DefaultPacketChannel>(&platform, end);
        channel->setListener(&listener);
    }
    ~Fixture()
    {
        channel.reset();
        delete peer;
    }
};

QString python(const QString &script)
{
    QProcess process;
    process.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("python3 failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

} // namespace

class TestPacketChannel : public QObject
{
    Q_OBJECT
private slots:
    void reassembly_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<int>>("chunks"); // -1: all that is left
        QTest::addColumn<QList<int>>("deliveredAfterChunk");
        QTest::addColumn<QStringList>("packets"); // after the read timers have run
        QTest::addColumn<bool>("closed");

        const QByteArray big(0x100000, 'a');
        const QByteArray bigBinary(0x100000, '\x5a');
        QTest::newRow("header 15 then 16th byte")
            << packet("{}") << QList<int>{15, 1, -1} << QList<int>{0, 0, 1} << QStringList{"{}/-"} << false;
        QTest::newRow("byte by byte")
            << packet("ab", "\x01") << QVector<int>(19, 1).toList() << (QVector<int>(18, 0).toList() << 1)
            << QStringList{"ab/\x01"} << false;
        QTest::newRow("keep-alive") << header(0, 0) << QList<int>{-1} << QList<int>{1} << QStringList{"-/-"}
                                    << false;
        QTest::newRow("two packets in one arrival")
            << packet("first") + packet("second", "bin") << QList<int>{-1} << QList<int>{1}
            << QStringList{"first/-", "second/bin"} << false;
        QTest::newRow("keep-alive then packet in one arrival")
            << header(0, 0) + packet("next") << QList<int>{-1} << QList<int>{1}
            << QStringList{"-/-", "next/-"} << false;
        QTest::newRow("packet and a half") << packet("one") + packet("two").left(10) << QList<int>{-1, 0}
                                           << QList<int>{1, 1} << QStringList{"one/-"} << false;
        QTest::newRow("text only") << packet("{\"a\":1}") << QList<int>{-1} << QList<int>{1}
                                   << QStringList{"{\"a\":1}/-"} << false;
        QTest::newRow("binary only") << packet(QByteArray(), QByteArray("\x00\xff\x00", 3)) << QList<int>{-1}
                                     << QList<int>{1}
                                     << QStringList{"-/" + QString::fromLatin1("\x00\xff\x00", 3)} << false;
        QTest::newRow("any version and reserved bytes")
            << header(2, 0, 0xbeef, '\xff') + "{}" << QList<int>{-1} << QList<int>{1} << QStringList{"{}/-"}
            << false;
        QTest::newRow("body of exactly 0x200000") << packet(big, bigBinary) << QList<int>{-1} << QList<int>{1}
                                                  << QStringList{describe(big, bigBinary)} << false;
        QTest::newRow("body of 0x200001 closes") << header(0x100001, 0x100000) + packet("behind")
                                                 << QList<int>{-1} << QList<int>{0} << QStringList{} << true;
        QTest::newRow("lengths overflowing 32 bits close")
            << header(0xffffffffu, 2) + "{}" + packet("behind") << QList<int>{-1} << QList<int>{0}
            << QStringList{} << true;
    }

    void reassembly()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QList<int>, chunks);
        QFETCH(QList<int>, deliveredAfterChunk);
        QFETCH(QStringList, packets);
        QFETCH(bool, closed);

        Fixture f;
        f.end->inject(stream.toStdString());
        for (int i = 0; i < chunks.size(); ++i) {
            f.end->deliver(chunks[i] < 0 ? INT_MAX : chunks[i]);
            QCOMPARE(f.listener.packets.size(), deliveredAfterChunk[i]);
        }
        // Each further waiting packet follows 1 ms later.
        for (int i = deliveredAfterChunk.last(); i < packets.size(); ++i) {
            f.platform.advance(1);
            QCOMPARE(f.listener.packets.size(), i + 1);
        }
        f.platform.advance(10);
        QCOMPARE(f.listener.packets, packets);
        QCOMPARE(f.end->disconnectCalls(), closed ? 1 : 0);
        QCOMPARE(f.platform.logContains("[DefaultPacketChannel::readyReadEvent]", Platform::Error), closed);
        QCOMPARE(f.platform.activeTimerCount(), 0);
    }

    void keepAliveIsLoggedAtDebugLevel()
    {
        Fixture f;
        f.end->inject(header(0, 0).toStdString());
        f.end->deliver();
        QVERIFY(f.platform.logContains("KEEPALIVE MESSAGE RECEIVED", Platform::Debug));
    }

    void connectingDeliversWhatIsAlreadyThere()
    {
        FakePlatform platform;
        auto pair = MemoryChannel::createPair();
        std::unique_ptr<MemoryChannel> peer(pair.first);
        pair.second->inject(packet("early").toStdString());
        pair.second->deliver();
        DefaultPacketChannel channel(&platform, pair.second);
        RecordingListener listener;
        channel.setListener(&listener);
        QVERIFY(!channel.isClient());
        channel.open();
        QCOMPARE(listener.connected, 1);
        QCOMPARE(listener.packets, QStringList{"early/-"});

        peer->disconnect();
        QCOMPARE(listener.disconnects, QStringList{"closed by peer"});
    }

    void deletionCancelsPendingReadTimer()
    {
        auto f = std::make_unique<Fixture>();
        f->end->inject((packet("a") + packet("b")).toStdString());
        f->end->deliver();
        QCOMPARE(f->platform.activeTimerCount(), 1);
        f->channel.reset();
        QCOMPARE(f->platform.activeTimerCount(), 0);
        f->platform.advance(5);
    }

    void sendWritesOneFramedBuffer_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("binary");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("keep-alive") << QByteArray() << QByteArray()
                                    << QByteArray::fromHex("0001" + QByteArray(28, '0'));
        QTest::newRow("{}") << QByteArray("{}") << QByteArray()
                            << QByteArray::fromHex("00010000000200000000000000000000") + "{}";
        QTest::newRow("text and binary")
            << QByteArray("xy") << QByteArray("\x01\x02\x03")
            << QByteArray::fromHex("00010000000200000003000000000000") + "xy\x01\x02\x03";
        QTest::newRow("binary only") << QByteArray() << QByteArray("zz")
                                     << QByteArray::fromHex("00010000000000000002000000000000") + "zz";
    }

    void sendWritesOneFramedBuffer()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, binary);
        QFETCH(QByteArray, wire);
        Fixture f;
        Packet out;
        out.text = text.isEmpty() ? nullptr : text.data();
        out.textLength = uint32_t(text.size());
        out.binary = binary.isEmpty() ? nullptr : binary.data();
        out.binaryLength = uint32_t(binary.size());
        QCOMPARE(f.channel->sendPacket(out), int64_t(wire.size()));
        QCOMPARE(QByteArray::fromStdString(f.end->written()).toHex(), wire.toHex());
    }

    void sentHeadersMatchPythonStruct()
    {
        const QList<QPair<uint32_t, uint32_t>> lengths{{0, 0}, {2, 0}, {0, 3}, {300, 70000}, {65537, 1}};
        QStringList ours;
        QStringList packs;
        for (const auto &l : lengths) {
            Fixture f;
            const QByteArray text(int(l.first), 't');
            const QByteArray binary(int(l.second), 'b');
            Packet out;
            out.text = const_cast<char *>(text.constData());
            out.textLength = l.first;
            out.binary = const_cast<char *>(binary.constData());
            out.binaryLength = l.second;
            f.channel->sendPacket(out);
            ours << QString::fromLatin1(QByteArray::fromStdString(f.end->written()).left(16).toHex());
            packs << QStringLiteral("struct.pack('>HII6x', 1, %1, %2).hex()").arg(l.first).arg(l.second);
        }
        const QString script = QStringLiteral("import struct\nfor h in [%1]: print(h)").arg(packs.join(','));
        QCOMPARE(python(script), ours.join('\n'));
    }

    void sendOnClosedChannelReportsFailure()
    {
        Fixture f;
        f.peer->disconnect();
        Packet keepAlive;
        QVERIFY(f.channel->sendPacket(keepAlive) < 0);
    }
};

QTEST_APPLESS_MAIN(TestPacketChannel)
#include "tst_PacketChannel.moc"
