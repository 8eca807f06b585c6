#include "TVKKeyboardMouseControl.h"
#include "X11TestWindow.h"
#include "platform/InputInjector.h"

#include <QProcess>
#include <QTest>

#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {


QList<KeySym> keymap(Display *display)
{
    int minimum = 0;
    int maximum = 0;
    XDisplayKeycodes(display, &minimum, &maximum);
    int perKeycode = 0;
    KeySym *map =
        XGetKeyboardMapping(display, static_cast<KeyCode>(minimum), maximum - minimum + 1, &perKeycode);
    QList<KeySym> symbols;
    for (int index = 0; index < (maximum - minimum + 1) * perKeycode; ++index)
        symbols.append(map[index]);
    XFree(map);
    return symbols;
}

// The server's own device of that name (XInput 1), through which a test fakes local input.
XDevice *openDevice(Display *display, const char *name)
{
    int count = 0;
    XDeviceInfo *devices = XListInputDevices(display, &count);
    XDevice *device = nullptr;
    for (int index = 0; index < count && !device; ++index) {
        if (std::strcmp(devices[index].name, name) == 0)
            device = XOpenDevice(display, devices[index].id);
    }
    XFreeDeviceList(devices);
    return device;
}

int deviceId(Display *display, const char *name)
{
    int count = 0;
    XIDeviceInfo *devices = XIQueryDevice(display, XIAllDevices, &count);
    int id = -1;
    for (int index = 0; index < count; ++index) {
        if (std::strcmp(devices[index].name, name) == 0)
            id = devices[index].deviceid;
    }
    XIFreeDeviceInfo(devices);
    return id;
}

void type(TVKKeyboardMouseControl &control, int key, const QString &text)
{
    control.mpSendKeyEvent(key, 0, text, true);
    control.mpSendKeyEvent(key, 0, text, false);
}

} // namespace

class TestX11Input : public QObject
{
    Q_OBJECT
private:
    Display *mvDisplay = nullptr;
    XDevice *mvMouse = nullptr;
    XDevice *mvKeyboard = nullptr;

    // Local input as the user's own devices give it.
    void localMove(int dx, int dy)
    {
        int axes[2] = {dx, dy};
        XTestFakeDeviceMotionEvent(mvDisplay, mvMouse, True, 0, axes, 2, CurrentTime);
        XSync(mvDisplay, False);
    }
    void localKey(KeySym sym)
    {
        const KeyCode keycode = XKeysymToKeycode(mvDisplay, sym);
        XTestFakeDeviceKeyEvent(mvDisplay, mvKeyboard, keycode, True, nullptr, 0, CurrentTime);
        XTestFakeDeviceKeyEvent(mvDisplay, mvKeyboard, keycode, False, nullptr, 0, CurrentTime);
        XSync(mvDisplay, False);
    }
    // Local input reaches the desktop: the pointer moves and a key reaches the window.
    bool localInputWorks(X11TestWindow &window)
    {
        const QPoint before = x11Pointer(mvDisplay);
        const int typed = window.text().size();
        localMove(7, 3);
        localKey(XK_z);
        QTest::qWait(100);
        return x11Pointer(mvDisplay) != before && window.text().size() > typed;
    }
    bool localInputBlocked(X11TestWindow &window)
    {
        const QPoint before = x11Pointer(mvDisplay);
        const int typed = window.text().size();
        localMove(7, 3);
        localKey(XK_z);
        QTest::qWait(200);
        return x11Pointer(mvDisplay) == before && window.text().size() == typed;
    }

private slots:
    void initTestCase()
    {
        mvDisplay = XOpenDisplay(nullptr);
        QVERIFY(mvDisplay);
        mvMouse = openDevice(mvDisplay, "Xvfb mouse");
        mvKeyboard = openDevice(mvDisplay, "Xvfb keyboard");
        QVERIFY(mvMouse && mvKeyboard);
    }
    void cleanupTestCase()
    {
        XCloseDevice(mvDisplay, mvMouse);
        XCloseDevice(mvDisplay, mvKeyboard);
        XCloseDisplay(mvDisplay);
    }

    void pointerMovesAndPresses()
    {
        auto injector = platform::createInputInjector();
        QVERIFY(injector);
        using namespace platform::InputFlags;
        QVERIFY(injector->sendMouse({321, 234, 0, cAbsolute | cMouseMove | cLeftDown}));
        unsigned buttons = 0;
        QTRY_COMPARE(x11Pointer(mvDisplay, &buttons), QPoint(321, 234));
        QVERIFY(buttons & Button1Mask);
        QVERIFY(injector->sendMouse({0, 0, 0, cAbsolute | cLeftUp}));
        QTRY_VERIFY((x11Pointer(mvDisplay, &buttons), !(buttons & Button1Mask)));
    }

    void typesIntoAWindowAndRestoresTheKeymap()
    {
        const QList<KeySym> before = keymap(mvDisplay);
        X11TestWindow window(mvDisplay);
        {
            TVKKeyboardMouseControl control;
            type(control, Qt::Key_A, QStringLiteral("a"));
            type(control, Qt::Key_A, QStringLiteral("A"));
            type(control, Qt::Key_1, QStringLiteral("1"));
            type(control, Qt::Key_Space, QStringLiteral(" "));
            type(control, 0, QStringLiteral("é"));
            // A client reads the press while the character is still bound, as one that keeps up does.
            QTRY_COMPARE(window.text(), QStringLiteral("aA1 é"));
            type(control, 0, QStringLiteral("ß"));
            QTRY_COMPARE(window.text(), QStringLiteral("aA1 éß"));
            // Later input puts the map back once the spare key has rested.
            QTest::qWait(600);
            control.mpSendMouseEvent(false, false, false, 1, 1, 0);
            QCOMPARE(keymap(mvDisplay), before);
            type(control, 0, QStringLiteral("ñ"));
            QTRY_COMPARE(window.text(), QStringLiteral("aA1 éßñ"));
        }
        // And so does the end of the control.
        QCOMPARE(keymap(mvDisplay), before);
    }

    void blockingStopsOnlyLocalInput()
    {
        X11TestWindow window(mvDisplay);
        QVERIFY(localInputWorks(window));
        QVERIFY(platform::setLocalInputBlocked(true));
        QVERIFY(platform::setLocalInputBlocked(true));
        QVERIFY(localInputBlocked(window));

        // Injected input still gets through.
        TVKKeyboardMouseControl control;
        control.mpSendMouseEvent(false, false, false, 50, 60, 0);
        QTRY_COMPARE(x11Pointer(mvDisplay), QPoint(50, 60));
        const int typed = window.text().size();
        type(control, Qt::Key_A, QStringLiteral("a"));
        QTRY_COMPARE(window.text().size(), typed + 1);

        // The physical devices are held: nobody else can grab them.
        unsigned char none[XIMaskLen(XI_LASTEVENT)] = {};
        const int mouseId = deviceId(mvDisplay, "Xvfb mouse");
        XIEventMask mask{mouseId, sizeof none, none};
        QCOMPARE(XIGrabDevice(mvDisplay, mouseId, DefaultRootWindow(mvDisplay), CurrentTime, None,
                              XIGrabModeAsync, XIGrabModeAsync, False, &mask),
                 AlreadyGrabbed);

        QVERIFY(platform::setLocalInputBlocked(false));
        QVERIFY(platform::setLocalInputBlocked(false));
        QVERIFY(localInputWorks(window));
    }

    void killedBlockerLeavesNothingBlocked()
    {
        X11TestWindow window(mvDisplay);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--block-input-child")});
        QVERIFY(child.waitForReadyRead(20000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("blocked"));
        QVERIFY(localInputBlocked(window));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QTRY_VERIFY(localInputWorks(window));
    }
};

int main(int argc, char **argv)
{
    // The blocking child of killedBlockerLeavesNothingBlocked: blocks, says so and waits to be killed.
    if (argc > 1 && std::strcmp(argv[1], "--block-input-child") == 0) {
        if (!platform::setLocalInputBlocked(true))
            return 1;
        std::printf("blocked\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    QCoreApplication application(argc, argv);
    TestX11Input test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_X11Input.moc"
