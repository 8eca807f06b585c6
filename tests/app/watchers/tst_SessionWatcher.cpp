#include "CapturingLogSink.h"
#include "CompositorStandIn.h"
#include "DummyXorg.h"
#include "ICLoggerModel.h"
#include "WindowsSessionInfo.h"
#include "platform/fake/FakeSessionEventSource.h"
#include "platform/linux/LogindSessionEventSource.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

class SessionWatcherTest : public QObject
{
    Q_OBJECT

private slots:
    // Attached before a test builds its watcher, so the line logged about session notifications is
    // caught.
    void init() { mvSink = CapturingLogSink::attach(0); }
    void cleanup() { mvSink->detach(); }

    void sessionChanges_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QString>("logged");
        QTest::newRow("1 console connect")
            << 1 << QByteArray(SIGNAL(sgConsoleConnected())) << "The console has been connected.";
        QTest::newRow("2 console disconnect")
            << 2 << QByteArray(SIGNAL(sgConsoleDisconnected())) << "The console has been disconnected.";
        QTest::newRow("5 log-on") << 5 << QByteArray(SIGNAL(sgLoggedIn()))
                                  << "The system has been logged in.";
        QTest::newRow("6 log-off") << 6 << QByteArray(SIGNAL(sgLoggedOut()))
                                   << "The system has been logged out.";
        QTest::newRow("7 lock") << 7 << QByteArray(SIGNAL(sgLocked())) << "The system has been locked.";
        QTest::newRow("8 unlock") << 8 << QByteArray(SIGNAL(sgUnlocked())) << "The system has been unlocked.";
        // An empty signal and an empty text mark the codes that must have no effect.
        QTest::newRow("3 remote connect") << 3 << QByteArray() << QString();
        QTest::newRow("4 remote disconnect") << 4 << QByteArray() << QString();
        QTest::newRow("9 remote control") << 9 << QByteArray() << QString();
    }

    // Each code gives exactly its signal and log line; the rest give nothing.
    void sessionChanges()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, signal);
        QFETCH(QString, logged);
        auto source = std::make_unique<platform::FakeSessionEventSource>();
        // The watcher takes over the source, so this pointer is good only while the watcher lives.
        platform::FakeSessionEventSource *fake = source.get();
        WindowsSessionInfo watcher(std::move(source));
        QTRY_VERIFY(mvSink->contains(QStringLiteral("The application will be able to catch session change "
                                                    "notifications.")));
        // Removes the start-up line, so that the exact comparison below sees only what the code
        // itself logged.
        mvSink->clear();
        QList<std::shared_ptr<QSignalSpy>> spies;
        const QMetaObject &meta = WindowsSessionInfo::staticMetaObject;
        // Starting at methodOffset() leaves out the signals inherited from QObject. Spying on all
        // the others also catches a signal sent in addition to the right one.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            if (meta.method(i).methodType() == QMetaMethod::Signal)
                spies << std::make_shared<QSignalSpy>(&watcher, meta.method(i));
        }
        // Six session signals plus sgDesktopConfigChanged and sgCompositionChanged. A signal added
        // to the class changes this number.
        QCOMPARE(spies.size(), 8);

        fake->raiseSessionChange(code);
        for (const auto &spy : spies) {
            // SIGNAL() puts a code character in front of the signature, which the spy's own text
            // lacks, so mid(1) drops it. An empty signal matches no spy, and each count must then
            // be 0.
            const bool expected = !signal.isEmpty() && QByteArray(spy->signal()) == signal.mid(1);
            QCOMPARE(spy->count(), expected ? 1 : 0);
        }
        if (logged.isEmpty()) {
            // The absence of a line cannot be awaited, so a late one gets 50 ms to show up.
            QTest::qWait(50);
            QVERIFY(mvSink->messages().isEmpty());
        } else {
            QTRY_COMPARE(mvSink->messages(), QStringList{logged});
        }
    }

    void displayAndCompositionChanges()
    {
        // The argument false makes the source report that session notifications are unavailable.
        // Display and composition changes must still get through.
        auto source = std::make_unique<platform::FakeSessionEventSource>(false);
        platform::FakeSessionEventSource *fake = source.get();
        WindowsSessionInfo watcher(std::move(source));
        QTRY_VERIFY(
            mvSink->contains(QStringLiteral("The application will not be able to catch session change "
                                            "notifications.")));
        QSignalSpy display(&watcher, &WindowsSessionInfo::sgDesktopConfigChanged);
        QSignalSpy composition(&watcher, &WindowsSessionInfo::sgCompositionChanged);
        fake->raiseDisplayChange();
        fake->raiseCompositionChange(false);
        QCOMPARE(display.count(), 1);
        QCOMPARE(composition.count(), 1);
        QCOMPARE(composition.first().first().toBool(), false);
        QTRY_VERIFY(
            mvSink->contains(QStringLiteral("The desktop configuration has changed - sending signal")));
    }

    // A compositing manager coming and going on the X display, seen through its selection's owner:
    // on when it takes the selection, off when it lets go and when its client leaves without doing so.
    void realCompositionChanges()
    {
        // No socket exists at this path, so the connection is never made. Session notifications
        // are then missing, while the selection on the X display can still be watched.
        const QDBusConnection noBus = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nobus"));
        WindowsSessionInfo watcher(std::make_unique<platform::LogindSessionEventSource>(noBus));
        QTRY_VERIFY(
            mvSink->contains(QStringLiteral("The application will not be able to catch session change "
                                            "notifications.")));
        QSignalSpy changed(&watcher, &WindowsSessionInfo::sgCompositionChanged);

        CompositorStandIn compositor;
        QVERIFY(compositor.take());
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toBool(), true);
        compositor.release();
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toBool(), false);

        // Taking the selection again switches compositing back on, so that the client's departure
        // brings a change of its own to count.
        QVERIFY(compositor.take());
        QTRY_COMPARE(changed.count(), 3);
        QCOMPARE(changed.at(2).at(0).toBool(), true);
        compositor.leave();
        QTRY_COMPARE(changed.count(), 4);
        QCOMPARE(changed.at(3).at(0).toBool(), false);
    }

    // On a real X server with several outputs and no system bus: the bus is missed with a warning,
    // and one xrandr change gives one display change.
    void realDisplayChangeWithoutBus()
    {
        // Declared before the watcher, so the server is running when the watcher is built and is
        // stopped only after the watcher has been destroyed.
        DummyXorg server;
        const QString error = server.start(3840, 1080);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The mode runs at about 60 Hz: 108.88 MHz divided by 1712 * 1060 dots per frame, blanking
        // included, is 60.0. It has to be created and attached to DUMMY1 before that output can be
        // switched to it.
        const QList<QStringList> steps{{"--newmode", "m1280", "108.88", "1280", "1360", "1496", "1712",
                                        "1024", "1025", "1028", "1060", "-hsync", "+vsync"},
                                       {"--addmode", "DUMMY1", "m1280"}};
        for (const QStringList &step : steps) {
            const QString output = DummyXorg::xrandr(step);
            QVERIFY2(!output.contains("failed"), qPrintable(output));
        }

        const QDBusConnection noBus = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nobus"));
        QVERIFY(!noBus.isConnected());
        WindowsSessionInfo watcher(std::make_unique<platform::LogindSessionEventSource>(noBus));
        QTRY_VERIFY(
            mvSink->contains(QStringLiteral("The application will not be able to catch session change "
                                            "notifications.")));
        QSignalSpy changed(&watcher, &WindowsSessionInfo::sgDesktopConfigChanged);

        // The first command turns on a second output and sets both its mode and its position, yet
        // must count as one change; the second command turns it off again.
        const QList<QStringList> changes{{"--output", "DUMMY1", "--mode", "m1280", "--right-of", "DUMMY0"},
                                         {"--output", "DUMMY1", "--off"}};
        for (const QStringList &change : changes) {
            // Counting from here keeps each step independent of the changes before it.
            const int before = changed.count();
            const QString output = DummyXorg::xrandr(change);
            QVERIFY2(!output.contains("failed"), qPrintable(output));
            QTRY_COMPARE(changed.count(), before + 1);
            // Nothing more of the same change trickles in.
            QTest::qWait(1000);
            QCOMPARE(changed.count(), before + 1);
        }
    }

private:
    CapturingLogSink *mvSink = nullptr;
};

QTEST_MAIN(SessionWatcherTest)
#include "tst_SessionWatcher.moc"
