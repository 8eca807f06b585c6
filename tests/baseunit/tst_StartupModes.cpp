/*
 * Starts connections over USB, in hybrid mode and over the network, and checks which device paths
 * are tried, which driver is made and with which address. A temporary directory stands in for
 * sysfs, and a replaced USB layer factory notes each path and decides from mvOpenable whether it
 * opens. Most tests go through startWithButton(), which returns once the Button has been asked for
 * its configuration; the test then sends the answer and looks at the driver's recorded setup. The
 * makers, the factory and the search root must be in place before a create call, because the
 * search and the opening run inside it.
 */
#include "BaseUnitConnection.h"
#include "CapturingLogSink.h"
#include "EmulatedButtonDevice.h"
#include "FakeProtocol.h"
#include "TVKThread.h"
#include "TVKUSBConnectionClient.h"
#include "TempDir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// The connection's start-up in each mode: the Button search over a sysfs tree of our own, the
// emulated Button behind a HID layer that opens only the chosen device paths, the configuration
// list and the announced address, and recording drivers for all three protocols.

using Type = BaseUnitConnection::ProtocolType;
using Entries = QList<QPair<QString, QString>>;

namespace {

// Written as HID_ID into the uevent files. Devices with kOtherId are there to be passed over by
// the search.
const QByteArray kButtonId = "0003:00000600:0000009F";
const QByteArray kOtherId = "0003:0000046D:0000C077";

// The Button's configuration-list answer: acknowledgement, 16-bit count, then each name and value
// with a 16-bit length.
std::string configAnswer(const Entries &entries)
{
    // The length counts UTF-8 bytes, not characters, high byte first: "application.protocol" has
    // 20 bytes and gets 0, 20 in front. The braces matter, since they make a string of two bytes;
    // round brackets would mean a repeat count and a character.
    const auto field = [](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        return std::string{char(bytes.size() >> 8), char(bytes.size())} + bytes.toStdString();
    };
    // One entry gives the bytes 1, 0, 1 ahead of the first name.
    std::string body{char(1), char(entries.size() >> 8), char(entries.size())};
    for (const auto &entry : entries)
        body += field(entry.first) + field(entry.second);
    return body;
}

} // namespace

// A Prismlet driver that notes the thread it connects in and the thread it is deleted in.
class ThreadNotingProtocol : public FakeProtocol
{
    Q_OBJECT
public:
    using FakeProtocol::FakeProtocol;
    // A destructor runs in the thread that deletes the object, so noting the current thread here
    // tells where the driver was deleted.
    ~ThreadNotingProtocol() override { note(&deletedIn); }
    void mpConnect() override { note(&connectedIn); }

    // The names are static because deletedIn is read after the object is gone. They are written in
    // one thread and read in another, so access goes through the mutex.
    static QMutex mutex;
    static QString connectedIn, deletedIn;

private:
    static void note(QString *where)
    {
        // The cast gives null for a thread that is not a TVKThread, such as the test's main
        // thread, and the fixed text is noted instead.
        auto *thread = dynamic_cast<TVKThread *>(QThread::currentThread());
        QMutexLocker lock(&mutex);
        *where = thread ? thread->mpGetName() : QStringLiteral("another thread");
    }
};
QMutex ThreadNotingProtocol::mutex;
QString ThreadNotingProtocol::connectedIn, ThreadNotingProtocol::deletedIn;

class StartupModesTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test calls init() and cleanup() around each data row, so a row gets its own directory
        // and makers. With a maker per protocol, a test can also see that a driver was not made.
        mvLog = CapturingLogSink::attach(0);
        mvSysfs = std::make_unique<TempDir>();
        mvClassic = std::make_unique<FakeProtocolMaker>(BaseUnitConnection::ProtocolClassic);
        mvPrismlet = std::make_unique<FakeProtocolMaker>(BaseUnitConnection::ProtocolPrismlet);
        mvUnified = std::make_unique<FakeProtocolMaker>(BaseUnitConnection::ProtocolUnified);
    }
    void cleanup()
    {
        // The connection goes first, while the Button, the makers and the directory it may use
        // still exist.
        mvConnection.reset();
        mvDevice.reset();
        mvClassic.reset();
        mvPrismlet.reset();
        mvUnified.reset();
        mvSysfs.reset();
        mvLog->detach();
        // The test object lives on across the rows, so the lists have to be emptied by hand.
        mvOpenable.clear();
        mvTried.clear();
    }

    void buttonSearch_data()
    {
        QTest::addColumn<QStringList>("buttons");  // hidraw nodes that are Buttons
        QTest::addColumn<QStringList>("openable"); // device paths the HID layer opens
        QTest::addColumn<QStringList>("tried");    // device paths the connection tried, in order
        QTest::addColumn<bool>("established");     // a Button was opened
        QTest::addColumn<bool>("popup");           // "buttoninuse" was shown
        // Without a Button there is no popup: the message is for Buttons that were found but could
        // not be opened.
        QTest::newRow("no Button") << QStringList() << QStringList() << QStringList() << false << false;
        // The nodes are created as 4, 1 but must be tried as 1, 4, so the order comes from the
        // search and not from the creation.
        QTest::newRow("none opens") << QStringList{"hidraw4", "hidraw1"} << QStringList()
                                    << QStringList{"/dev/hidraw1", "/dev/hidraw4"} << false << true;
        // The order is by number: hidraw3 comes before hidraw12, where a plain text sort would put
        // hidraw12 first. Once a path opens, the search stops.
        QTest::newRow("first of two wins")
            << QStringList{"hidraw12", "hidraw3"} << QStringList{"/dev/hidraw3", "/dev/hidraw12"}
            << QStringList{"/dev/hidraw3"} << true << false;
        QTest::newRow("busy first, second opens")
            << QStringList{"hidraw12", "hidraw3"} << QStringList{"/dev/hidraw12"}
            << QStringList{"/dev/hidraw3", "/dev/hidraw12"} << true << false;
    }
    void buttonSearch()
    {
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, openable);
        QFETCH(QStringList, tried);
        QFETCH(bool, established);
        QFETCH(bool, popup);
        // Present in each row and missing from each tried list, which shows that the search goes
        // by the HID id.
        addDevice(QStringLiteral("hidraw0"), kOtherId);
        for (const QString &node : buttons)
            addDevice(node, kButtonId);
        // The factory must be set before the create call below, which opens the devices through
        // it.
        plugIn();
        mvOpenable = openable;
        makeConnection();
        QSignalSpy opened(mvConnection.get(), &BaseUnitConnection::sgDongleConnectionEstablished);
        QSignalSpy messages(mvConnection.get(), &BaseUnitConnection::sgUserMessage);
        QSignalSpy disconnected(mvConnection.get(), &BaseUnitConnection::sgDisconnected);

        mvConnection->mpCreateUSBConnectionClient();
        // Compared straight after the call, without running the event loop: the search, the
        // opening and the popup are finished when it returns.
        QCOMPARE(mvTried, tried);
        QCOMPARE(opened.size(), established ? 1 : 0);
        QCOMPARE(messages.size(), popup ? 1 : 0);
        if (popup)
            QCOMPARE(messages.at(0),
                     (QVariantList{"All Buttons are in use by another application.", "buttoninuse", 10000}));
        // The failure is reported from the event loop, not from inside the creation call.
        QCOMPARE(disconnected.size(), 0);
        if (established) {
            // plugIn() was called with its default, so the emulated Button answers the
            // configuration request itself and a driver follows.
            QTRY_VERIFY(mvClassic->last());
            QCOMPARE(mvClassic->last()->setup.baseUnitAddress, QStringLiteral("0.0.0.0:9876"));
        } else {
            QTRY_COMPARE(disconnected.size(), 1);
        }
    }

    // What the Button's configuration chooses, with the address text the driver is built with.
    void configurationChoosesTheDriver_data()
    {
        QTest::addColumn<bool>("hybrid");
        QTest::addColumn<Entries>("entries");
        // The numbers are ProtocolType values: 1 goes with the classic driver, 2 with Prismlet, 3
        // with Unified.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("address");
        const QString ip = QStringLiteral("network.baseIP"),
                      protocol = QStringLiteral("application.protocol");
        QTest::newRow("no protocol entry") << false << Entries{{ip, "10.0.0.9"}} << 1 << "0.0.0.0:9876";
        // The value is compared with its case, so "Unified" is not recognised and the classic
        // driver is used.
        QTest::newRow("Unified in capitals")
            << false << Entries{{protocol, "Unified"}} << 1 << "0.0.0.0:9876";
        // Spaces around name and value and the quotes around the value are dropped before the
        // comparison.
        QTest::newRow("quoted unified with spaces")
            << false << Entries{{" application.protocol ", " \"unified\" "}} << 3 << "0.0.0.0:6542";
        QTest::newRow("prismlet") << false << Entries{{protocol, "prismlet"}} << 2 << "0.0.0.0:3268";
        // Both entries are valid, and the last one decides.
        QTest::newRow("later entry wins")
            << false << Entries{{protocol, "unified"}, {protocol, "classic"}} << 1 << "0.0.0.0:9876";
        // "auto" leaves the address as it is and adds a log line, which the test looks for in this
        // row.
        QTest::newRow("auto address")
            << false << Entries{{ip, "auto"}, {protocol, "unified"}} << 3 << "0.0.0.0:6542";
        // The address and port are those that startWithButton() passes to the hybrid create call.
        // The list still chooses the protocol, but not the port.
        QTest::newRow("hybrid keeps its port")
            << true << Entries{{protocol, "unified"}} << 3 << "127.0.0.1:4711";
    }
    void configurationChoosesTheDriver()
    {
        QFETCH(bool, hybrid);
        QFETCH(Entries, entries);
        QFETCH(int, type);
        QFETCH(QString, address);
        QSignalSpy *types = startWithButton(hybrid);
        // Created before the answer is sent, so that the version signal cannot be missed. Each
        // row's list gets the version entry added to it.
        QSignalSpy pairing(mvConnection.get(), &BaseUnitConnection::sgVersionOfButtonPairingDeviceChanged);
        mvDevice->button->sendMessage(12,
                                      configAnswer(entries + Entries{{"pairingdevice.version", "2.0.1"}}));

        QTRY_COMPARE(types->size(), 1);
        QCOMPARE(types->at(0).at(0).toInt(), type);
        FakeProtocol *driver = lastOf(Type(type));
        QVERIFY(driver);
        QCOMPARE(driver->setup.baseUnitAddress, address);
        QVERIFY(driver->setup.controlConnection);
        QCOMPARE(pairing.size(), 1);
        QCOMPARE(pairing.at(0).at(0).toString(), QStringLiteral("2.0.1"));
        // Compares two booleans, so the log line must be there in the "auto address" row and
        // absent in the others.
        QCOMPARE(mvLog->contains(QStringLiteral("'network.baseIP' set to 'auto'")),
                 QByteArray(QTest::currentDataTag()) == "auto address");
    }

    // After the driver exists, neither a second answer nor an announced address makes another.
    void oneDriverPerConnection_data()
    {
        QTest::addColumn<QStringList>("answers"); // "list:<protocol>" or "address:<ip>" or "refused"
        QTest::addColumn<int>("type");
        QTest::newRow("second list") << QStringList{"list:unified", "list:classic"} << 3;
        QTest::newRow("address then list") << QStringList{"address:10.0.0.5", "list:unified"} << 1;
        QTest::newRow("refused address then list") << QStringList{"refused", "list:unified"} << 1;
        QTest::newRow("list then address") << QStringList{"list:unified", "address:10.0.0.5"} << 3;
    }
    void oneDriverPerConnection()
    {
        // The answers are sent one after the other to the same connection; type is the driver that
        // the first of them leads to.
        QFETCH(QStringList, answers);
        QFETCH(int, type);
        QSignalSpy *types = startWithButton(false);
        for (const QString &answer : answers) {
            // Takes what follows the first colon; "refused" has none and gives an empty value.
            const QString value = answer.section(QLatin1Char(':'), 1);
            if (answer.startsWith(QLatin1String("list")))
                mvDevice->button->sendMessage(12, configAnswer({{"application.protocol", value}}));
            else if (answer.startsWith(QLatin1String("address")))
                mvDevice->button->sendMessage(42, value.toStdString());
            else
                mvDevice->button->sendMessage(13, std::string(1, char(42)));
            // After the first answer this waits for the driver. After the second it passes at
            // once, as the count is already 1.
            QTRY_COMPARE(types->size(), 1);
        }
        // Gives a wrongly made second driver time to show up, since the wait in the loop would not
        // notice it.
        QTest::qWait(200);
        QCOMPARE(types->size(), 1);
        QCOMPARE(types->at(0).at(0).toInt(), type);
        QCOMPARE(lastOf(Type(type))->setup.baseUnitAddress,
                 type == 3 ? QStringLiteral("0.0.0.0:6542") : QStringLiteral("0.0.0.0:9876"));
        // Adds two conditions as 0 or 1. The expected driver's own maker is left out of the sum.
        const int others = (type != 1 && mvClassic->last()) + (type != 3 && mvUnified->last());
        QCOMPARE(others, 0);
    }

    // The Button has 4000 ms to answer; an announced address is an answer too.
    void informationTimeout_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("silence") << QString() << true;
        QTest::newRow("address") << QStringLiteral("10.0.0.5") << false;
    }
    void informationTimeout()
    {
        QFETCH(QString, answer);
        QFETCH(bool, dropped);
        // Starting early makes the measured time a little too long, never too short, so the lower
        // bound below cannot fail because of the set-up.
        QElapsedTimer sinceRequest; // starts before the request goes out
        sinceRequest.start();
        startWithButton(false);
        QSignalSpy disconnected(mvConnection.get(), &BaseUnitConnection::sgDisconnected);
        if (!answer.isEmpty())
            mvDevice->button->sendMessage(42, answer.toStdString());
        if (dropped) {
            QVERIFY(disconnected.wait(6000));
            // The bound is 200 ms below the limit, that is 5 %, the inaccuracy Qt allows a coarse
            // timer.
            QVERIFY2(sinceRequest.elapsed() >= 3800,
                     qPrintable(QStringLiteral("after %1 ms").arg(sinceRequest.elapsed())));
            QVERIFY(mvLog->contains(QStringLiteral("No information from Button received within 5 seconds.")));
        } else {
            QTRY_VERIFY(mvClassic->last());
            // Waits until 600 ms after the limit, so a timeout still running would have fired by
            // then.
            QTest::qWait(int(qMax<qint64>(0, 4600 - sinceRequest.elapsed())));
            QCOMPARE(disconnected.size(), 0);
        }
    }

    // What the Button is asked, in order, up to the driver's start.
    void buttonRequestsInOrder()
    {
        startWithButton(false);
        mvDevice->button->sendMessage(12, configAnswer({{"application.protocol", "classic"}}));
        QTRY_VERIFY(mvClassic->last());
        // Waits for five requests before comparing, since those after the list go out over time.
        // Later ones are cut off by mid().
        QTRY_VERIFY(requestTypes().size() >= 5);
        QCOMPARE(requestTypes().mid(0, 5), (QList<int>{12, 15, 26, 29, 28}));
        // A copy in a local variable, so that begin() and end() belong to the same container.
        const auto requests = mvDevice->button->requests();
        const auto list =
            std::find_if(requests.begin(), requests.end(), [](const auto &r) { return r.type == 12; });
        QVERIFY(list != requests.end());
        // The count 3 comes first, then each name with its length: 14, 21 and 20 bytes. Unlike the
        // answer, the request has no acknowledgement byte. The braces keep the zero bytes, at
        // which a C string would end.
        QCOMPARE(QByteArray::fromStdString(list->body),
                 QByteArray::fromStdString(std::string{0, 3, 0, 14} + "network.baseIP" + std::string{0, 21} +
                                           "pairingdevice.version" + std::string{0, 20} +
                                           "application.protocol"));
    }

    void networkModeStartsUnifiedWithoutAList()
    {
        // There is no plugIn() here, and the driver is checked without waiting: in network mode it
        // is made inside the create call.
        makeConnection();
        QSignalSpy types(mvConnection.get(), &BaseUnitConnection::sgProtocolTypeChanged);
        mvConnection->mpCreateNetworkConnectionClient(QStringLiteral("192.0.2.7"), 6600,
                                                      QStringLiteral("videotestsrc"));
        QCOMPARE(types.size(), 1);
        QCOMPARE(types.at(0).at(0).toInt(), 3);
        FakeProtocol *driver = mvUnified->last();
        QVERIFY(driver);
        QCOMPARE(driver->setup.baseUnitAddress, QStringLiteral("192.0.2.7:6600"));
        QCOMPARE(driver->setup.gstreamerSource, QStringLiteral("videotestsrc"));
        // Without a Button there is no control connection, but the driver still gets a connection
        // client.
        QVERIFY(!driver->setup.controlConnection);
        QVERIFY(driver->setup.connectionClient);
        // The user name must be set before the driver connects. mpSetTimestampProvider is in the
        // filter to show that it is not called in this mode.
        QCOMPARE(driver->callsNamed({"mpSetUserName", "mpConnect", "mpSetTimestampProvider"}),
                 (QStringList{"mpSetUserName(alice)", "mpConnect()"}));
        QCOMPARE(mvConnection->mpGetConnectionMode(), 2);
    }

    void hybridWithoutButtonFails()
    {
        plugIn();
        mvOpenable.clear(); // the HID layer opens nothing
        makeConnection();
        QSignalSpy disconnected(mvConnection.get(), &BaseUnitConnection::sgDisconnected);
        mvConnection->mpCreateHybridConnectionClient(QStringLiteral("127.0.0.1"), 4711);
        // Hybrid mode passes no path filter, which the factory notes as "any", so no sysfs search
        // takes place.
        QCOMPARE(mvTried, QStringList{"any"});
        // Zero right after the call and one later: the failure has to come from the event loop,
        // when the caller has returned.
        QCOMPARE(disconnected.size(), 0);
        QTRY_COMPARE(disconnected.size(), 1);
        QVERIFY(mvLog->contains(QStringLiteral("Could not connect with Lumicaster Button.")));
    }

    // The Prismlet driver connects in its set-up thread and is deleted there when the connection
    // ends; the thread is gone by then.
    void prismletDriverLivesInItsSetupThread()
    {
        // Registered after init(), so that this creator takes the place of the one from
        // mvPrismlet.
        ProtocolFactory::mpRegister(BaseUnitConnection::ProtocolPrismlet, [](const ProtocolSetup &setup) {
            return new ThreadNotingProtocol(setup);
        });
        startWithButton(false);
        mvDevice->button->sendMessage(12, configAnswer({{"application.protocol", "prismlet"}}));
        QTRY_VERIFY(mvConnection->mpGetProtocolThread());
        // A QPointer turns null when its object is deleted, so it can be asked about the thread
        // after the connection has gone.
        QPointer<QThread> thread = mvConnection->mpGetProtocolThread();
        QTRY_COMPARE(noted(&ThreadNotingProtocol::connectedIn), QStringLiteral("mpProtocolSetupThread"));
        QVERIFY(thread->isRunning());
        // Nothing waits after this line: the connection's destructor must itself see to it that
        // the driver is deleted in its thread and the thread object is gone.
        mvConnection.reset();
        QVERIFY(thread.isNull());
        QCOMPARE(noted(&ThreadNotingProtocol::deletedIn), QStringLiteral("mpProtocolSetupThread"));
    }

private:
    // Builds <node>/device/uevent below the search root, with the HID_ID line among others as in a
    // real sysfs entry.
    void addDevice(const QString &node, const QByteArray &hidId)
    {
        QDir().mkpath(mvSysfs->file(node + QStringLiteral("/device")));
        mvSysfs->write(node + QStringLiteral("/device/uevent"),
                       "DRIVER=hid-generic\nHID_ID=" + hidId + "\nHID_NAME=Button\n");
    }
    // The emulated Button, reached only through the device paths in mvOpenable (any path when
    // the client names none and "any" is openable).
    // With answerList false the tests send the configuration answers themselves.
    void plugIn(bool answerList = true)
    {
        mvDevice = std::make_unique<EmulatedButtonDevice>();
        buttonemu::EmulatedButton::Options options;
        mvDevice->plugIn(options);
        // Makes the Button refuse the configuration request, so that its own answer does not get
        // ahead of the one a test sends.
        if (!answerList)
            mvDevice->button->refuse(12);
        TVKUSBConnectionClient::mpSetUsbLayerFactory([this](uint8_t, uint8_t, const QString *filter) {
            const QString path = filter ? *filter : QStringLiteral("any");
            // Noted before it is decided whether the path opens, so mvTried also holds the failed
            // attempts.
            mvTried << path;
            auto *layer = new FakeUsbLayer(mvDevice->pipe);
            // mvOpenable is read when a layer is made, not when the factory is set, so a test may
            // fill it after plugIn(). Whichever path opens, the same emulated Button is behind it.
            layer->open = mvOpenable.contains(path);
            return layer;
        });
    }
    void makeConnection()
    {
        mvConnection = std::make_unique<BaseUnitConnection>(false, QStringLiteral("alice"), 25, 60, true);
        // Must come before the create call, or the search would look at the machine's own devices.
        mvConnection->mfSetButtonSearchRoot(mvSysfs->path());
    }
    // A connection whose Button is initialised and asked for its configuration.
    QSignalSpy *startWithButton(bool hybrid)
    {
        addDevice(QStringLiteral("hidraw2"), kButtonId);
        plugIn(false);
        // "/dev/hidraw2" serves the USB search and "any" the hybrid mode, which names no path.
        mvOpenable = QStringList{"/dev/hidraw2", "any"};
        makeConnection();
        // Kept in a member because the caller goes on using the returned pointer. It is set up
        // before the create call, so a driver made early is counted too.
        mvTypes =
            std::make_unique<QSignalSpy>(mvConnection.get(), &BaseUnitConnection::sgProtocolTypeChanged);
        QSignalSpy ready(mvConnection.get(), &BaseUnitConnection::sgCloseUserMessage);
        if (hybrid)
            mvConnection->mpCreateHybridConnectionClient(QStringLiteral("127.0.0.1"), 4711);
        else
            mvConnection->mpCreateUSBConnectionClient();
        // QVERIFY needs a function without a return value, so a failure here is a warning and
        // shows up in the caller's checks.
        if (!ready.wait(5000))
            qWarning("the Button did not initialise");
        QElapsedTimer waited;
        waited.start();
        // An answer should follow its request, so this waits up to 2 s until the Button has
        // received request 12.
        while (!requestTypes().contains(12) && waited.elapsed() < 2000)
            QTest::qWait(5);
        return mvTypes.get();
    }
    FakeProtocol *lastOf(Type type) const
    {
        return type == BaseUnitConnection::ProtocolPrismlet  ? mvPrismlet->last()
               : type == BaseUnitConnection::ProtocolUnified ? mvUnified->last()
                                                             : mvClassic->last();
    }
    // The Button's requests, without time synchronisation and LEDs.
    QList<int> requestTypes() const
    {
        // Types 32 and 21 depend on timers and on the display state and would turn up at changing
        // places in the order.
        QList<int> types;
        for (const auto &r : mvDevice->button->requests())
            if (r.type != 32 && r.type != 21)
                types << r.type;
        return types;
    }
    static QString noted(QString *where)
    {
        // The string is copied into the return value while the lock is still held.
        QMutexLocker lock(&ThreadNotingProtocol::mutex);
        return *where;
    }

    CapturingLogSink *mvLog = nullptr;
    std::unique_ptr<TempDir> mvSysfs;
    std::unique_ptr<EmulatedButtonDevice> mvDevice;
    QStringList mvOpenable;
    QStringList mvTried;
    std::unique_ptr<FakeProtocolMaker> mvClassic, mvPrismlet, mvUnified;
    std::unique_ptr<BaseUnitConnection> mvConnection;
    std::unique_ptr<QSignalSpy> mvTypes;
};

QTEST_GUILESS_MAIN(StartupModesTest)
#include "tst_StartupModes.moc"
