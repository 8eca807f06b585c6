/*
 * Checks that the emulated HID library can stand in for the hidraw build without changes to the
 * code above it. The first test compares the exported symbols of both builds; the others go
 * through HIDApiUsbLayer, then TVKUSBConnectionClient and its dongle connection, down to the
 * emulated Button. Answers arrive asynchronously, so those tests wait on signal spies with long
 * limits. The order of the tests matters: the last one unplugs the Button for the rest of the
 * process, so a test that needs it must come earlier.
 */
#include "HIDApiUsbLayer.h"
#include "TVKUSBConnectionClient.h"
#include "TVKUSBDongleConnection.h"
#include "platform/hid/LumiHid.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <dlfcn.h>
#include <memory>

// Runs with LD_LIBRARY_PATH naming the emulated build of the HID device library, while the program
// itself is linked against the hidraw build.
class TestHidEmulatedLibrary : public QObject
{
    Q_OBJECT
private slots:
    void bothBuildsExportTheSameCallsAndNoHidNames_data()
    {
        QTest::addColumn<QString>("library");
        QTest::newRow("hidraw") << QStringLiteral(LUMI_HID_LIBRARY);
        QTest::newRow("emulated") << QStringLiteral(LUMI_HID_EMULATED_LIBRARY);
    }
    // Runs nm on the library file instead of loading it, so both builds can be examined whichever
    // one this process has loaded.
    void bothBuildsExportTheSameCallsAndNoHidNames()
    {
        QFETCH(QString, library);
        QProcess nm;
        nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), library});
        // Also fails when nm cannot be started, so a missing tool does not pass as an empty symbol
        // list.
        QVERIFY(nm.waitForFinished(30000));
        QCOMPARE(nm.exitCode(), 0);
        QStringList exported;
        for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // A defined symbol prints as address, type and name; the blank last line has fewer
            // fields and drops out. T and W are global and weak functions, so exported data is not
            // compared. A versioned "name@@VER" is cut to "name".
            if (fields.size() == 3 && (fields[1] == "T" || fields[1] == "W"))
                exported << QString::fromLatin1(fields[2]).section('@', 0, 0);
        }
        // The comparison is by position, so a call added to the expected list must go in at its
        // alphabetical place.
        exported.sort();
        const QStringList expected{
            "lumihid_close",
            "lumihid_enumerate",
            "lumihid_error",
            "lumihid_exit",
            "lumihid_free_enumeration",
            "lumihid_get_feature_report",
            "lumihid_get_indexed_string",
            "lumihid_get_manufacturer_string",
            "lumihid_get_max_input_report_length",
            "lumihid_get_max_output_report_length",
            "lumihid_get_product_string",
            "lumihid_get_serial_number_string",
            "lumihid_init",
            "lumihid_open",
            "lumihid_open_path",
            "lumihid_read",
            "lumihid_read_timeout",
            "lumihid_send_feature_report",
            "lumihid_set_nonblocking",
            "lumihid_write",
        };
        QCOMPARE(exported, expected);
    }

    void theUnchangedLayerOpensTheEmulatedButton()
    {
        // dladdr() names the file that the linked symbol was actually resolved to. Without this
        // check a missing LD_LIBRARY_PATH would leave the test talking to the hidraw build.
        Dl_info info{};
        QVERIFY(dladdr(reinterpret_cast<void *>(&lumihid_open), &info));
        QVERIFY2(QByteArray(info.dli_fname).contains("emulated-hid"), info.dli_fname);

        {
            // The block destroys this layer, so the filtered one below does not overlap with it.
            HIDApiUsbLayer layer(0, 0);
            QVERIFY(layer.mpIsOpen());
            QCOMPARE(layer.mpGetErrorState(), 0);
            QCOMPARE(layer.mpGetProductId(), QStringLiteral("0x009F"));
            QCOMPARE(layer.mpGetVendorId(), QStringLiteral("0x0600"));
            QCOMPARE(layer.mpGetInputReportLength(), uint16_t(1024));
            QCOMPARE(layer.mpGetOutputReportLength(), uint16_t(4096));
        }
        // A filter naming another node leaves the Button unopened.
        const QString otherNode = QStringLiteral("/dev/hidraw1");
        HIDApiUsbLayer filtered(0, 0, &otherNode);
        QVERIFY(!filtered.mpIsOpen());
        QCOMPARE(filtered.mpGetErrorState(), 1);
    }

    void theUnchangedClientRunsItsControlProtocolThroughIt()
    {
        // The waits are generous: both answers cross the report threads, which a loaded machine slows.
        TVKUSBConnectionClient client(nullptr, QString(), QString(), 0, 0, QString());
        // wait() returns true only for a signal that arrives while it waits, so the test relies on
        // the client reporting from the event loop and not from its constructor.
        QSignalSpy initialized(&client, &TVKUSBConnectionClient::sgInitialized);
        QVERIFY(initialized.wait(10000));
        TVKUSBDongleConnection *control = client.mpGetDongleConnection();
        QVERIFY(control);
        QSignalSpy config(control, &TVKUSBDongleConnection::sgCtrlCmdReturnGetConfigListReceived);
        control->mpRequestConfigList({QStringLiteral("network.baseIP")});
        QVERIFY(config.wait(10000));
    }

    // Set up by the environment the way a whole-program run does it: the configuration list, and
    // the control FIFO's press, release and unplug. Unplugging is the last case: it lasts for the process.
    void configurationAndControlFromTheEnvironment()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fifo = dir.filePath(QStringLiteral("control"));
        // The third entry has no "=": it must not disturb the two well-formed ones, which are
        // asked for below.
        qputenv("LUMI_EMULATED_BUTTON_CONFIG", "network.baseIP=10.1.2.3;application.protocol=classic;broken");
        qputenv("LUMI_EMULATED_BUTTON_CONTROL", QFile::encodeName(fifo));
        // Both variables are set before the library is initialised and before the client exists,
        // so the setup finds them in place.
        QCOMPARE(lumihid_init(), 0);

        {
            TVKUSBConnectionClient client(nullptr, QString(), QString(), 0, 0, QString());
            QSignalSpy initialized(&client, &TVKUSBConnectionClient::sgInitialized);
            QVERIFY(initialized.wait(10000));
            TVKUSBDongleConnection *control = client.mpGetDongleConnection();
            QSignalSpy config(control, &TVKUSBDongleConnection::sgCtrlCmdReturnGetConfigListReceived);
            control->mpRequestConfigList({QStringLiteral("network.baseIP"), QStringLiteral("application.protocol")});
            QVERIFY(config.wait(10000));
            QStringList answer;
            for (const ConfigCommand &entry : config.at(0).at(0).value<QList<ConfigCommand>>())
                answer << entry.name + QLatin1Char('=') + entry.value;
            QCOMPARE(answer, QStringList({"network.baseIP=10.1.2.3", "application.protocol=classic"}));

            QSignalSpy pressed(control, &TVKUSBDongleConnection::sgButtonPressed);
            QSignalSpy released(control, &TVKUSBDongleConnection::sgButtonReleased);
            QFile writer(fifo);
            // Opening a FIFO for writing blocks until something has it open for reading.
            // Unbuffered makes each write() below reach the FIFO on its own.
            QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            // The unknown word must be skipped, and "release" is split over two writes, so the
            // reader has to keep a partial line until its newline comes. The result is exactly one
            // press and one release.
            writer.write("press\nnonsense\nrel");
            writer.write("ease\n");
            // The release is sent last, so once it has arrived the press count can be checked
            // without another wait.
            QTRY_COMPARE_WITH_TIMEOUT(released.count(), 1, 10000);
            QCOMPARE(pressed.count(), 1);
            QVERIFY(released.at(0).at(0).value<gTime>() >= pressed.at(0).at(0).value<gTime>());

            writer.write("unplug\n");
            // The list is freed before the return; the pointer is then only compared with null,
            // not followed.
            const auto enumerates = [] {
                lumihid_device_info *devices = lumihid_enumerate(0, 0);
                lumihid_free_enumeration(devices);
                return devices != nullptr;
            };
            // Polled, because the command takes effect some time after write() returns.
            QTRY_VERIFY_WITH_TIMEOUT(!enumerates(), 10000);
        }
        // Opening by path skips enumeration, so it is checked separately that an unplugged Button
        // cannot be opened this way either.
        QCOMPARE(lumihid_open_path("/dev/hidraw0", nullptr), nullptr);
        QCOMPARE(lumihid_exit(), 0);
        qunsetenv("LUMI_EMULATED_BUTTON_CONFIG");
        qunsetenv("LUMI_EMULATED_BUTTON_CONTROL");
    }
};

// Provides a QCoreApplication without a GUI; the spies' waits need its event loop.
QTEST_GUILESS_MAIN(TestHidEmulatedLibrary)
#include "tst_HidEmulatedLibrary.moc"
