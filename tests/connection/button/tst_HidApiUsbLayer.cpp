#include "CapturingLogSink.h"
#include "HIDApiUsbLayer.h"
#include "ICLoggerModel.h"

#include <QTest>
#include <deque>

// A scripted HID device library: which products exist, whether they open, their lengths and reads.
struct HidDeviceHandle
{
    uint16_t productId;
};

namespace {

struct Script
{
    QList<int> present; // product ids found
    QList<int> busy;    // found but cannot be opened (error code 1)
    int inputLength = 1024;
    int outputLength = 4096;
    std::deque<int> reads; // byte counts or -1
    int writeResult = 4096;
    QList<int> attempts;
    QByteArray lastFilter;
    int closes = 0;
} script;

HidDeviceHandle *fakeOpen(uint16_t, uint16_t productId, const char *filter, int *errorCode)
{
    script.attempts << productId;
    script.lastFilter = filter ? QByteArray(filter) : QByteArray("<none>");
    if (script.busy.contains(productId)) {
        *errorCode = 1;
        return nullptr;
    }
    return script.present.contains(productId) ? new HidDeviceHandle{productId} : nullptr;
}
void fakeClose(HidDeviceHandle *device)
{
    ++script.closes;
    delete device;
}
int fakeRead(HidDeviceHandle *, unsigned char *buffer, size_t length)
{
    int n = script.reads.empty() ? 0 : script.reads.front();
    if (!script.reads.empty())
        script.reads.pop_front();
    if (n > 0)
        memset(buffer, 0xAB, std::min<size_t>(length, size_t(n)));
    return n;
}
int fakeWrite(HidDeviceHandle *, const unsigned char *, size_t)
{
    return script.writeResult;
}
int fakeNonblocking(HidDeviceHandle *, int)
{
    return 0;
}
int fakeInput(HidDeviceHandle *)
{
    return script.inputLength;
}
int fakeOutput(HidDeviceHandle *)
{
    return script.outputLength;
}

const HidDeviceFunctions kFake{fakeOpen,        fakeClose, fakeRead,  fakeWrite,
                               fakeNonblocking, fakeInput, fakeOutput};

} // namespace

class TestHidApiUsbLayer : public QObject
{
    Q_OBJECT
private slots:
    void init() { script = Script(); }
    void cleanup() { ICLoggerModel::mpGetInstance()->mpRemoveObserver(nullptr); }

    void opensTheOlderThenTheNewerButton_data()
    {
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QList<int>>("busy");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("errorState");
        QTest::addColumn<QString>("productId");
        QTest::addColumn<QString>("logged");
        QTest::newRow("older model") << QList<int>{0x70} << QList<int>{} << true << 0 << "0x0070"
                                     << QString();
        QTest::newRow("only the newer model")
            << QList<int>{0x9F} << QList<int>{} << true << 0 << "0x009F"
            << QStringLiteral("impossible to open connection for device PID 112 - 1 - 2 - errorCode: 0");
        QTest::newRow("none")
            << QList<int>{} << QList<int>{} << false << 1 << "0"
            << QStringLiteral("impossible to open connection for device PID 159 - 1 - 2 - errorCode: 0");
        QTest::newRow("held by another process") << QList<int>{} << QList<int>{0x9F} << false << 2 << "0"
                                                 << QStringLiteral("PID 159 - 1 - 2 - errorCode: 1");
        // Finding no newer model leaves the older one's code: the Button is still in use.
        QTest::newRow("busy older, absent newer") << QList<int>{} << QList<int>{0x70} << false << 2 << "0"
                                                  << QStringLiteral("PID 159 - 1 - 2 - errorCode: 1");
    }
    void opensTheOlderThenTheNewerButton()
    {
        QFETCH(QList<int>, present);
        QFETCH(QList<int>, busy);
        QFETCH(bool, open);
        QFETCH(int, errorState);
        QFETCH(QString, productId);
        QFETCH(QString, logged);
        script.present = present;
        script.busy = busy;
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        HIDApiUsbLayer layer(1, 2, nullptr, kFake);
        QCOMPARE(layer.mpIsOpen(), open);
        QCOMPARE(layer.mpGetErrorState(), errorState);
        QCOMPARE(layer.mpGetProductId(), productId);
        QCOMPARE(layer.mpGetVendorId(), QString(open ? "0x0600" : "0"));
        if (!logged.isEmpty())
            QVERIFY2(sink->contains(logged), qPrintable(sink->messages().join('\n')));
        QCOMPARE(script.lastFilter, QByteArray("<none>"));
    }

    void lengthsAndTheirDefaults_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("output");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("inputLength");
        QTest::addColumn<int>("outputLength");
        QTest::newRow("reported") << 1023 << 4096 << true << 1023 << 4096;
        QTest::newRow("0 means the defaults") << 0 << 0 << true << 1024 << 4096;
        QTest::newRow("output too small for a packet") << 1024 << 78 << false << 0 << 0;
        QTest::newRow("smallest usable") << 6 << 79 << true << 6 << 79;
        QTest::newRow("input beyond the slots") << 4098 << 4096 << false << 0 << 0;
        QTest::newRow("output beyond the slots") << 1024 << 4098 << false << 0 << 0;
    }
    void lengthsAndTheirDefaults()
    {
        QFETCH(int, input);
        QFETCH(int, output);
        QFETCH(bool, open);
        QFETCH(int, inputLength);
        QFETCH(int, outputLength);
        script.present = {0x70};
        script.inputLength = input;
        script.outputLength = output;
        HIDApiUsbLayer layer(0, 0, nullptr, kFake);
        QCOMPARE(layer.mpIsOpen(), open);
        QCOMPARE(int(layer.mpGetInputReportLength()), inputLength);
        QCOMPARE(int(layer.mpGetOutputReportLength()), outputLength);
        QCOMPARE(script.closes, open ? 0 : 1);
    }

    void hidrawWithoutAButtonStaysClosed()
    {
        // No Button is attached to the machines that run the tests.
        HIDApiUsbLayer layer(0, 0);
        QVERIFY(!layer.mpIsOpen());
        QCOMPARE(layer.mpGetErrorState(), 1);
        QCOMPARE(int(layer.mpGetInputReportLength()), 0);
    }

    void readsAndWrites()
    {
        script.present = {0x9F};
        script.reads = {1024, 0, -1};
        const QString filter = QStringLiteral("/dev/hidraw3");
        HIDApiUsbLayer layer(0, 0, &filter, kFake);
        QCOMPARE(script.lastFilter, QByteArray("/dev/hidraw3"));
        char buffer[4097];
        uint16_t length = 4097;
        QCOMPARE(int(layer.mfReceiveReport(buffer, length)), 0);
        QCOMPARE(int(length), 1024);
        length = 4097;
        QCOMPARE(int(layer.mfReceiveReport(buffer, length)), 1);
        QCOMPARE(int(length), 0);
        CapturingLogSink *sink = CapturingLogSink::attach(0);
        length = 4097;
        QCOMPARE(int(layer.mfReceiveReport(buffer, length)), 2);
        QVERIFY(sink->contains(QStringLiteral("hid_read returned error flag: -1")));

        bool sent = false;
        layer.mfSendReport(buffer, 4096);
        QVERIFY(layer.mpGetLastSendResult(sent));
        QVERIFY(sent);
        script.writeResult = -1;
        layer.mfSendReport(buffer, 4096);
        layer.mpGetLastSendResult(sent);
        QVERIFY(!sent);

        QVERIFY(layer.mpClose());
        QVERIFY(!layer.mpIsOpen());
        QVERIFY(!layer.mpClose());
        length = 4097;
        QCOMPARE(int(layer.mfReceiveReport(buffer, length)), 2);
        QVERIFY(sink->contains(QStringLiteral("handle to usb device is null")));
        layer.mfSendReport(buffer, 4096);
        layer.mpGetLastSendResult(sent);
        QVERIFY(!sent);
        QCOMPARE(int(layer.mpGetOutputReportLength()), 0);
    }
};

QTEST_GUILESS_MAIN(TestHidApiUsbLayer)
#include "tst_HidApiUsbLayer.moc"
