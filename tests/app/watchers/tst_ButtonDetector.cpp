/*
 * Runs the Button detector's own thread against a made-up system tree and checks which signals it
 * sends. Tests insert and remove a volume in the tree or change the fake session, then wait for
 * the texts a Recorder collects. CountingLookup and CountingProbe pass the detector's questions on
 * and count them, so a test can tell how far the thread has got before it takes the next step. The
 * detector owns the probe and shares the lookup, and both are used from two threads at once.
 */
#include "ButtonDetector.h"
#include "ButtonVolume.h"
#include "CapturingLogSink.h"
#include "ICLoggerModel.h"
#include "TempDir.h"
#include "platform/fake/FakeSessionProbe.h"
#include "platform/linux/SysfsVolumeLookup.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <atomic>
#include <mutex>

namespace {

// The fixture's tables, with the calls counted and optionally slowed down.
class CountingLookup : public platform::VolumeLookup
{
public:
    explicit CountingLookup(const QString &root) : mvLookup(root) {}

    QString findVolume(const QString &vendor, const QString &product) const override
    {
        // The call is counted before the delay, so a test can see that a lookup has begun while
        // the detector is still held in it; stuckLookupIsWaitedFor() relies on this.
        ++mvFindCalls;
        if (mvDelayMs > 0)
            QThread::msleep(mvDelayMs);
        return mvLookup.findVolume(vendor, product);
    }
    bool isUsbDevicePresent(const QString &vendorId, const QString &productId) const override
    {
        {
            // The detector's thread appends while the test thread copies the list in
            // askedProducts(). The inner block frees the lock before the real lookup runs.
            std::lock_guard<std::mutex> lock(mvMutex);
            mvAskedProducts << productId;
        }
        return mvLookup.isUsbDevicePresent(vendorId, productId);
    }

    int findCalls() const { return mvFindCalls; }
    QStringList askedProducts() const
    {
        std::lock_guard<std::mutex> lock(mvMutex);
        return mvAskedProducts;
    }
    void setDelay(int milliseconds) { mvDelayMs = milliseconds; }

private:
    platform::SysfsVolumeLookup mvLookup;
    mutable std::atomic<int> mvFindCalls{0};
    std::atomic<int> mvDelayMs{0};
    mutable std::mutex mvMutex;
    mutable QStringList mvAskedProducts;
};

// Counts the detector's passes (each asks whether the session is active).
class CountingProbe : public platform::FakeSessionProbe
{
public:
    bool isOwnSessionActive() override
    {
        ++mvPasses;
        return FakeSessionProbe::isOwnSessionActive();
    }
    int passes() const { return mvPasses; }

private:
    std::atomic<int> mvPasses{0};
};

// Receives the detector's signals in the test thread, in order.
class Recorder : public QObject
{
    Q_OBJECT
public:
    explicit Recorder(ButtonDetector *detector)
    {
        // With this as the context object, Qt queues signals raised in the detector's thread to
        // the test thread. mvEvents therefore needs no lock, but it fills up only while the test
        // runs the event loop, as the QTRY macros do.
        connect(detector, &ButtonDetector::sgButtonInserted, this, [this](const QString &path) {
            mvInsertedAfterMs = mvSinceInsert.isValid() ? mvSinceInsert.elapsed() : -1;
            mvEvents << QStringLiteral("inserted ") + path;
        });
        // The bool is formatted as a number, so a removal with kill false reads "removed 0".
        connect(detector, &ButtonDetector::sgButtonRemoved, this,
                [this](bool kill) { mvEvents << QStringLiteral("removed %1").arg(kill); });
        connect(detector, &ButtonDetector::sgNoLongerOnOriginalDesktop, this,
                [this] { mvEvents << QStringLiteral("off"); });
        connect(detector, &ButtonDetector::sgBackToOriginalDeskop, this,
                [this] { mvEvents << QStringLiteral("back"); });
    }

    QStringList mvEvents;
    QElapsedTimer mvSinceInsert;
    qint64 mvInsertedAfterMs = -1;
};

constexpr int kPollMs = 100;

} // namespace

class ButtonDetectorTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        mvRoot = std::make_unique<TempDir>();
        mvVolume = std::make_unique<ButtonVolume>(mvRoot->path());
        QVERIFY(mvVolume->remove());
        mvLookup = std::make_shared<CountingLookup>(mvRoot->path());
        auto probe = std::make_unique<CountingProbe>();
        // The pointer is taken before the probe moves into the detector. It stays valid only as
        // long as that detector, which is why cleanup() clears it.
        mvProbe = probe.get();
        mvDetector = std::make_unique<ButtonDetector>(true, mvLookup, std::move(probe));
        mvDetector->mpSetPollInterval(kPollMs);
        mvRecorder = std::make_unique<Recorder>(mvDetector.get());
    }

    void cleanup()
    {
        mvRecorder.reset();
        mvDetector.reset();
        mvProbe = nullptr;
    }

    // Absent at the start: no removal; then inserted and removed.
    void insertionAndRemoval()
    {
        mvDetector->mpStart();
        // A pass without a Button looks up two product ids, so a third call means that the first
        // pass is over and a second has begun. By then a wrong removal would have been signalled.
        QTRY_VERIFY(mvLookup->findCalls() >= 3);
        QCOMPARE(mvRecorder->mvEvents, QStringList{QStringLiteral("back")});

        // Started before the insertion, so the signal cannot arrive while the timer is still
        // invalid and be recorded as -1.
        mvRecorder->mvSinceInsert.start();
        QVERIFY(mvVolume->insert());
        QTRY_COMPARE_WITH_TIMEOUT(mvRecorder->mvEvents.size(), 2, 20000);
        QCOMPARE(mvRecorder->mvEvents.last(), QStringLiteral("inserted ") + mvVolume->programPath());
        qInfo("Inserted %s, signalled %lld ms after the volume appeared", qPrintable(mvVolume->programPath()),
              mvRecorder->mvInsertedAfterMs);

        QVERIFY(mvVolume->remove());
        QTRY_COMPARE(mvRecorder->mvEvents.size(), 3);
        QCOMPARE(mvRecorder->mvEvents.last(), QStringLiteral("removed 0"));
    }

    // Off the session no lookup runs; a Button pulled meanwhile is reported after the return.
    void offTheDesktop_data()
    {
        QTest::addColumn<int>("reason");
        QTest::newRow("session inactive or locked") << 0;
        QTest::newRow("screen saver") << 1;
        QTest::newRow("another session on the console") << 2;
    }

    void offTheDesktop()
    {
        QFETCH(int, reason);
        QVERIFY(mvVolume->insert());
        mvDetector->mpStart();
        QTRY_COMPARE(mvRecorder->mvEvents.size(), 2);

        setOff(reason, true);
        QTRY_COMPARE(mvRecorder->mvEvents.size(), 3);
        QCOMPARE(mvRecorder->mvEvents.last(), QStringLiteral("off"));
        const int lookups = mvLookup->findCalls();
        const int passes = mvProbe->passes();
        QVERIFY(mvVolume->remove());
        // One more pass after the removal shows that the detector woke up, found itself still off
        // the desktop and left the lookup alone. The limit leaves room for the 2000 ms it sleeps
        // there.
        QTRY_VERIFY_WITH_TIMEOUT(mvProbe->passes() >= passes + 1, 5000);
        QCOMPARE(mvLookup->findCalls(), lookups);
        QCOMPARE(mvRecorder->mvEvents.size(), 3);

        setOff(reason, false);
        // Events 0 to 2 are back, inserted and off; the return adds back as number 3 and the
        // removal as number 4.
        QTRY_COMPARE_WITH_TIMEOUT(mvRecorder->mvEvents.size(), 5, 5000);
        QCOMPARE(mvRecorder->mvEvents.mid(3),
                 (QStringList{QStringLiteral("back"), QStringLiteral("removed 0")}));
    }

    // With the program not required and no volume, the USB ids decide: the second id is asked only
    // when the first finds nothing.
    void productIds_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QStringList>("asked");
        // The first two questions: two passes for 0070, one pass with both ids for 009f.
        QTest::newRow("0070") << "0070" << QStringList{"0070", "0070"};
        QTest::newRow("009f") << "009f" << QStringList{"0070", "009f"};
    }

    void productIds()
    {
        QFETCH(QString, product);
        QFETCH(QStringList, asked);
        auto probe = std::make_unique<CountingProbe>();
        mvProbe = probe.get();
        mvRecorder.reset();
        // The assignment destroys the detector from init(), which was never started. Its recorder
        // is already gone and mvProbe already points to the new probe.
        mvDetector = std::make_unique<ButtonDetector>(false, mvLookup, std::move(probe));
        mvDetector->mpSetPollInterval(kPollMs);
        mvRecorder = std::make_unique<Recorder>(mvDetector.get());
        ButtonVolume::Options options;
        options.productId = product;
        // Without a mounted volume findVolume() has nothing to return, so the detector goes on to
        // isUsbDevicePresent(), whose questions are recorded.
        options.mounted = false;
        options.program = false;
        QVERIFY(mvVolume->insert(options));
        mvDetector->mpStart();
        // The path after "inserted " is empty because no volume was found.
        QTRY_COMPARE(mvRecorder->mvEvents,
                     (QStringList{QStringLiteral("back"), QStringLiteral("inserted ")}));
        QTRY_VERIFY(mvLookup->askedProducts().size() >= 2);
        QCOMPARE(mvLookup->askedProducts().mid(0, 2), asked);
    }

    // Two calls of 600 ms each: neither alone is slow, together they are.
    void slowLookupIsLogged()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(gLogWarn);
        mvLookup->setDelay(600);
        mvDetector->mpStart();
        QTRY_VERIFY_WITH_TIMEOUT(sink->contains(QStringLiteral("[ButtonDetector::run] gpDetectDevice took ")),
                                 5000);
        sink->detach();
    }

    // A stop wakes the detector from either sleep.
    void stopWakesTheSleep_data()
    {
        QTest::addColumn<bool>("offDesktop");
        QTest::newRow("off-desktop sleep") << true;
        QTest::newRow("poll sleep") << false;
    }

    void stopWakesTheSleep()
    {
        QFETCH(bool, offDesktop);
        mvDetector->mpSetPollInterval(60000);
        mvProbe->setOwnSessionActive(!offDesktop);
        mvDetector->mpStart();
        // A detector that starts off the desktop sends nothing, not even "off"; one that starts on
        // it sends "back" first.
        QTRY_COMPARE(mvRecorder->mvEvents.size(), offDesktop ? 0 : 1);
        // Wait until the thread has done its work before the sleep under test: one session
        // question off the desktop, or the lookups for both ids on it.
        QTRY_VERIFY(offDesktop ? mvProbe->passes() >= 1 : mvLookup->findCalls() >= 2);
        QElapsedTimer timer;
        timer.start();
        // Destroying the detector stops its thread and waits for it, so the timer measures the
        // whole shutdown.
        mvDetector.reset();
        qInfo("The detector ended %lld ms after the stop", timer.elapsed());
        // Far below either sleep (2000 ms off the desktop, 60000 ms between polls).
        QVERIFY(timer.elapsed() < 1000);
    }

    // A detector stuck in a lookup is waited for, with a warning naming the thread.
    void stuckLookupIsWaitedFor()
    {
        CapturingLogSink *sink = CapturingLogSink::attach(gLogWarn);
        // 6000 ms outlasts the 5000 ms after which the waiting side logs its warning.
        mvLookup->setDelay(6000);
        mvDetector->mpStart();
        QTRY_VERIFY(mvLookup->findCalls() >= 1);
        mvDetector.reset();
        QTRY_VERIFY(sink->contains(QStringLiteral("Thread <<ButtonDetector>> has not ended after 5000 ms")));
        sink->detach();
    }

    // The program's own wiring (the system's lookup and session) on a tree below
    // LUMICASTER_SYSTEM_ROOT, driven by the fixture's command-line form as a shell would.
    void systemRootAndCommandLineFixture()
    {
        TempDir root;
        // The variable is set before the detector is built, since this constructor is given no
        // lookup and no probe to lead it to the tree.
        qputenv("LUMICASTER_SYSTEM_ROOT", root.path().toLocal8Bit());
        // An empty result checks two things: the tool succeeded and it printed nothing. A failure
        // would give "exit <code>" instead.
        QCOMPARE(runTool({root.path(), QStringLiteral("remove")}), QString());
        ButtonDetector detector(true);
        detector.mpSetPollInterval(kPollMs);
        Recorder recorder(&detector);
        detector.mpStart();
        QTRY_COMPARE(recorder.mvEvents, QStringList{QStringLiteral("back")});

        const QString path =
            runTool({root.path(), QStringLiteral("insert"), QStringLiteral("--product"),
                     QStringLiteral("009f"), QStringLiteral("--version"), QStringLiteral("02.07.02.0002")});
        QCOMPARE(path, ButtonVolume(root.path()).programPath());
        QFile version(QFileInfo(path).path() + QStringLiteral("/.version"));
        QVERIFY(version.open(QIODevice::ReadOnly));
        QCOMPARE(version.readAll(), QByteArray("02.07.02.0002\n"));
        // value() returns an empty string while the event is still missing, so the retries can ask
        // for it early.
        QTRY_COMPARE(recorder.mvEvents.value(1), QStringLiteral("inserted ") + path);

        QCOMPARE(runTool({root.path(), QStringLiteral("remove")}), QString());
        QTRY_COMPARE(recorder.mvEvents.value(2), QStringLiteral("removed 0"));
        QCOMPARE(runTool({root.path(), QStringLiteral("insert"), QStringLiteral("--product"),
                          QStringLiteral("1234")}),
                 QStringLiteral("exit 2"));
    }

private:
    // The tool's output line, or "exit <code>" when it fails.
    static QString runTool(const QStringList &arguments)
    {
        QProcess tool;
        tool.start(QStringLiteral(LUMI_BUTTON_VOLUME_TOOL), arguments);
        // A tool that does not start or runs longer than 10 seconds also ends here, and its text
        // then matches neither a path nor the empty output.
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
            return QStringLiteral("exit %1").arg(tool.exitCode());
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

    // The reasons are the rows of offTheDesktop_data(). Each one changes a single property of the
    // fake session and leaves the others alone; for reason 2, console session "1" is the one that
    // counts as back.
    void setOff(int reason, bool off)
    {
        if (reason == 0)
            mvProbe->setOwnSessionActive(!off);
        else if (reason == 1)
            mvProbe->setScreenSaverRunning(off);
        else
            mvProbe->setConsoleSessionId(off ? QStringLiteral("other") : QStringLiteral("1"));
    }

    std::unique_ptr<TempDir> mvRoot;
    std::unique_ptr<ButtonVolume> mvVolume;
    // Shared with the detector, so its counters can be read whether or not the detector still
    // exists.
    std::shared_ptr<CountingLookup> mvLookup;
    CountingProbe *mvProbe = nullptr;
    std::unique_ptr<ButtonDetector> mvDetector;
    std::unique_ptr<Recorder> mvRecorder;
};

QTEST_GUILESS_MAIN(ButtonDetectorTest)
#include "tst_ButtonDetector.moc"
