#include "ButtonControlCodec.h"
#include "CapturingLogSink.h"
#include "TVKUSBDongleConnection.h"
#include "TimestampSync.h"

#include <QMetaMethod>
#include <QTest>

namespace {

// The control connection without a client: received bytes go straight to the parser, requests
// land in the output buffer.
struct ProbeBuffers
{
    CBlockCircularBuffer in{65536, "in"}, out{65536, "out"};
};

class Probe : private ProbeBuffers, public TVKUSBDongleConnection
{
public:
    Probe()
        : TVKUSBDongleConnection(nullptr, &in, &out, QStringLiteral("lumicaster_usb_to_button_connection"),
                                 false, QString(), QString())
    {
    }
    void receive(const QByteArray &bytes) { mfTakeReceived(bytes); }
    QByteArray sent()
    {
        QByteArray bytes(int(out.getNumBytesForRead()), '\0');
        out.read(bytes.data(), uint32_t(bytes.size()), true);
        return bytes;
    }
};

QString render(const QVariant &v)
{
    if (v.userType() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray().toHex());
    if (v.userType() == qMetaTypeId<QList<ConfigCommand>>()) {
        QStringList parts;
        for (const ConfigCommand &c : v.value<QList<ConfigCommand>>())
            parts << c.name + QLatin1Char('=') + c.value;
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    if (v.userType() == qMetaTypeId<gu8>())
        return QString::number(v.value<gu8>());
    return v.toString();
}

// Every signal the connection emits, in order, as "name(arg,arg)".
class Recorder : public QObject
{
public:
    explicit Recorder(QObject *source)
    {
        const QMetaObject *meta = source->metaObject();
        for (int i = TVKUSBDongleConnection::staticMetaObject.methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            QMetaObject::connect(source, i, this, metaObject()->methodCount() + int(mNames.size()),
                                 Qt::DirectConnection);
            mNames.push_back(method);
        }
    }
    int qt_metacall(QMetaObject::Call call, int id, void **args) override
    {
        id = QObject::qt_metacall(call, id, args);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        const QMetaMethod &method = mNames[size_t(id)];
        QStringList values;
        for (int p = 0; p < method.parameterCount(); ++p)
            values << render(QVariant(method.parameterType(p), args[p + 1]));
        calls << QString::fromLatin1(method.name()) + QLatin1Char('(') + values.join(QLatin1Char(',')) +
                     QLatin1Char(')');
        return -1;
    }
    QStringList calls;

private:
    std::vector<QMetaMethod> mNames;
};

QByteArray msg(uint8_t type, const QByteArray &body = QByteArray())
{
    return ButtonControlCodec::frame(type, body);
}

} // namespace

class TestButtonControlConnection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<gu8>("gu8");
        qRegisterMetaType<gu32>("gu32");
    }

    void answersBecomeSignals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        const QByteArray chunk = QByteArray::fromHex("0102");
        QTest::newRow("release with time")
            << msg(1, QByteArray::fromHex("0000012c")) << QStringList{"sgButtonReleased(300)"};
        QTest::newRow("press, 2-byte body") << msg(2, "ab") << QStringList{"sgButtonPressed(0)"};
        QTest::newRow("network on") << msg(9, QByteArray::fromHex("0301")) << QStringList{"sgNetworkOn(3)"};
        QTest::newRow("network off") << msg(9, QByteArray::fromHex("0300")) << QStringList{"sgNetworkOff(3)"};
        QTest::newRow("network, 3 bytes") << msg(9, QByteArray::fromHex("030100")) << QStringList{};
        QTest::newRow("refused 42") << msg(13, QByteArray::fromHex("2a"))
                                    << QStringList{"sgGetUnSupportedCmd(42)", "sgGetBaseIPReceived(0.0.0.0)"};
        QTest::newRow("refused 44") << msg(13, QByteArray::fromHex("2c"))
                                    << QStringList{"sgGetUnSupportedCmd(44)"};
        QTest::newRow("parameter") << msg(14, QByteArray("ssid").leftJustified(64, '\0') +
                                                  QByteArray(" room 1 ").leftJustified(128, '\0'))
                                   << QStringList{"sgParameterValueRetreived(ssid,room 1)"};
        QTest::newRow("output line, end") << msg(17, "ls\n") + msg(17)
                                          << QStringList{"sgCtrlCmdReturnExecCmdReceived(ls\n,false)",
                                                         "sgCtrlCmdReturnExecCmdReceived(,true)"};
        QTest::newRow("serial") << msg(26, QByteArray("SN\n1\0", 5))
                                << QStringList{"sgGetMfctInfoReceived(GetSerial,SN1)"};
        QTest::newRow("config list truncated")
            << msg(12, QByteArray::fromHex("010002") + QByteArray::fromHex("0001") + "k" +
                           QByteArray::fromHex("0001") + "v" + QByteArray::fromHex("0005") + "ab")
            << QStringList{"sgCtrlCmdReturnGetConfigListReceived([k=v],true)"};
        QTest::newRow("error status")
            << msg(43, "\x05oops") << QStringList{"sgGetButtonErrorStatusUpdate(5)"};
        QTest::newRow("key install") << msg(45, QByteArray::fromHex("0401")) +
                                            msg(45, QByteArray::fromHex("0301"))
                                     << QStringList{"sgGetKeyInstallResponse(true)",
                                                    "sgGetKeyInstallResponse(false)"};
        QTest::newRow("key install, one byte")
            << msg(45, QByteArray::fromHex("03")) + msg(45, QByteArray::fromHex("04")) + msg(45) +
                   msg(45, QByteArray::fromHex("0401"))
            << QStringList{"sgGetKeyInstallResponse(false)", "sgGetKeyInstallResponse(true)"};
        QTest::newRow("certificate chunks")
            << msg(47, QByteArray::fromHex("000004") + "ab") + msg(47, QByteArray::fromHex("01") + "cd") +
                   msg(47, QByteArray::fromHex("02") + "xx") + msg(47, QByteArray::fromHex("01") + "ef") +
                   msg(47, QByteArray::fromHex("03"))
            << QStringList{"sgGetCertificate(63646566)"};
        QTest::newRow("audio settings") << msg(50, QByteArray::fromHex("020000bb8010"))
                                        << QStringList{"sgGetCaptureAudioSettingsResponse(2,48000,16)"};
        QTest::newRow("unknown type") << msg(99, "zz") << QStringList{"sgCtrlCmdReceived(99,7a7a)"};
        QTest::newRow("short bodies dropped")
            << msg(50, "abc") + msg(24) + msg(2, "") << QStringList{"sgButtonPressed(0)"};
    }
    void answersBecomeSignals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        Probe probe;
        Recorder recorder(&probe);
        probe.receive(bytes);
        QCOMPARE(recorder.calls, expected);
    }

    void manufacturerSubTypes_data()
    {
        QTest::addColumn<int>("subType");
        QTest::addColumn<QString>("signal");
        const char *names[] = {"GetSerial",      "GetMACAddress",       "GetVersionNumber", nullptr,
                               "CheckDongleISO", "GetISOVersionNumber", "GetButtonUUID"};
        for (int s = 0; s < 7; ++s)
            QTest::addRow("%d", s) << s
                                   << (names[s] ? QStringLiteral("sgGetMfctInfoReceived(%1,v1)").arg(names[s])
                                                : QString());
        QTest::newRow("7") << 7 << QStringLiteral("sgGetMfctInfoReceived(GetUnknwonMfctInfo,)");
        QTest::newRow("8") << 8 << QString();
        QTest::newRow("255") << 255 << QString();
    }
    void manufacturerSubTypes()
    {
        QFETCH(int, subType);
        QFETCH(QString, signal);
        Probe probe;
        Recorder recorder(&probe);
        probe.receive(msg(24, QByteArray(1, char(subType)) + "v\n1"));
        QCOMPARE(recorder.calls, signal.isEmpty() ? QStringList() : QStringList{signal});
    }

    void splitReadsGiveTheSameSignals()
    {
        const QByteArray stream =
            msg(2, QByteArray::fromHex("00000007")) + msg(9, QByteArray::fromHex("0201")) +
            msg(12, QByteArray::fromHex("0100010001") + "a" + QByteArray::fromHex("0001") + "b");
        Probe whole, pieces;
        Recorder all(&whole), split(&pieces);
        whole.receive(stream);
        pieces.receive(stream.left(3));
        pieces.receive(stream.mid(3, 9));
        pieces.receive(stream.mid(12));
        QCOMPARE(all.calls.size(), 3);
        QCOMPARE(split.calls, all.calls);
    }

    void oversizedLengthDropsTheBuffer()
    {
        Probe probe;
        Recorder recorder(&probe);
        CapturingLogSink *log = CapturingLogSink::attach(0);
        probe.receive(QByteArray::fromHex("01ffffffff") + QByteArray(100, 'x'));
        probe.receive(msg(2, QByteArray::fromHex("00000001")));
        QCOMPARE(recorder.calls, QStringList{"sgButtonPressed(1)"});
        log->detach();
    }

    void requestsLeaveAsWholeMessages()
    {
        Probe probe;
        probe.mpSetLEDs(3, true);
        QVERIFY(probe.sent().isEmpty());
        probe.mpSetLEDs(2, true);
        QCOMPARE(probe.sent().toHex(), QByteArray("15000000030000001500000003010101"));
        probe.mpSetParameter(QString(70, QLatin1Char('n')), QStringLiteral("v"));
        const QByteArray set = probe.sent();
        QCOMPARE(set.size(), 5 + 192);
        QCOMPARE(set.mid(5, 64), QByteArray(64, 'n'));
        QCOMPARE(set.at(5 + 64), 'v');
        probe.mpSendCommand(29);
        QCOMPARE(probe.sent().toHex(), QByteArray("1d00000000"));
    }

    void busySyncResetsAndSendsAgain()
    {
        TimestampSync *sync = TimestampSync::mpGetInstance();
        sync->mpResetSync(true);
        sync->mpSetClockValid(true);
        Probe probe;
        probe.mpSendTimestampSync();
        QCOMPARE(probe.sent().size(), 65);
        CapturingLogSink *log = CapturingLogSink::attach(0);
        probe.mpSendTimestampSync(); // the first answer never came
        const QByteArray second = probe.sent();
        QCOMPARE(second.left(5).toHex(), QByteArray("200000003c"));
        QVERIFY(log->contains(QStringLiteral("TimestampSync is busy. Did not send time sync message")));
        QVERIFY(!sync->mpIsClockValid());
        // The answer to the resent message makes the clock valid again.
        QByteArray answer = second.mid(5);
        probe.receive(msg(32, answer));
        QVERIFY(log->contains(QStringLiteral("############ TIMESTAMP RESYNCED ############")));
        QVERIFY(sync->mpIsClockValid());
        QCOMPARE(int(sync->state()), int(TimestampSync::Idle));
        log->detach();
    }
};

QTEST_GUILESS_MAIN(TestButtonControlConnection)
#include "tst_ButtonControlConnection.moc"
