#include "DummyXorg.h"
#include "GrabberFixtures.h"
#include "QuietWorkers.h"
#include "TVKDesktop.h"
#include "TVKKeyboardMouseControl.h"
#include "TVKServer.h"
#include "X11TestWindow.h"
#include "platform/InputInjector.h"

#include <QTest>

#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>

// Remote input on a desktop of two displays side by side (Xorg with the dummy driver).
class TestX11Monitors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString error = mvXorg.start(3840, 1080);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QList<QStringList> steps{{"--newmode", "m1920", "173.00", "1920", "2048", "2248", "2576",
                                        "1080", "1083", "1088", "1120", "-hsync", "+vsync"},
                                       {"--addmode", "DUMMY1", "m1920"},
                                       {"--output", "DUMMY0", "--mode", "1920x1080", "--pos", "0x0",
                                        "--primary", "--output", "DUMMY1", "--mode", "m1920", "--pos",
                                        "1920x0"}};
        for (const QStringList &step : steps) {
            const QString output = DummyXorg::xrandr(step);
            QVERIFY2(!output.contains("failed"), qPrintable(output));
        }
        TVKDesktop::mpResetDesktopConfig(nullptr);
    }
    void cleanupTestCase() { TVKDesktop::mpResetDesktopConfig(nullptr); }

    void mouseEventLandsOnTheCapturedPath()
    {
        // The configuration is read once before the second path is chosen.
        QVERIFY(TVKDesktop::mpGetDesktopConfig().validConfig);
        QVERIFY(TVKDesktop::mpSetExtendedDesktopMode(TVKExtendedDesktop, 0));
        const TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
        QCOMPARE(config.capturedId, 2);
        const QRect second = config.paths.at(1).geometry;
        QCOMPARE(second.topLeft(), QPoint(1920, 0));

        // The real injector, stand-ins for the rest.
        CaptureProbe probe;
        QuietWorkers workers(
            {[&probe](TVKServerPInterface *server, TVKTimestampProxy *clock) -> TVKScreenGrabberThread * {
                 return new ProbedGrabberThread(server, clock, &probe);
             },
             [](QObject *) -> TVKMouseGrabber * { return nullptr; }});
        platform::setInputInjectorFactory({});
        TVKServer server(false);
        TVKServerP *serverP = server.mpGetPrivate();
        serverP->mpOnUpdateScreenCaptureTimer();
        int x = 0;
        int y = 0;
        serverP->mfGetCapturePosition(x, y);
        QCOMPARE(QPoint(x, y), second.topLeft());
        serverP->mfGetKeyboardMouseControlThread()->mpStart();
        QTRY_VERIFY(serverP->mfGetKeyboardMouseControlThread()->mpIsAcceptingInput());

        // The admin connection adds the capture position to the Base Unit's point.
        Display *display = XOpenDisplay(nullptr);
        QVERIFY(display);
        serverP->mpSendMouseEvent(false, false, false, x + 100, y + 200, 0);
        QTRY_COMPARE(x11Pointer(display), QPoint(2020, 200));
        // A point outside the captured path is dropped.
        serverP->mpSendMouseEvent(false, false, false, 100, 200, 0);
        QTest::qWait(200);
        QCOMPARE(x11Pointer(display), QPoint(2020, 200));
        XCloseDisplay(display);
    }

private:
    DummyXorg mvXorg;
};

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    int result = 0;
    {
        TestX11Monitors test;
        result = QTest::qExec(&test, argc, argv);
    }
    // The Xorg of the test has gone with it; this thread's own display connection would fail to close.
    std::fflush(nullptr);
    std::_Exit(result);
}
#include "tst_X11Monitors.moc"
