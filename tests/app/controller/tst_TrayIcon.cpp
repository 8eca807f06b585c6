/*
 * Checks the tray icon against a fake display configuration and a ControllerRig: its menu,
 * tooltip, animation and behaviour without a tray host. The rig's fake thread sends the signals
 * that change the state, the icon rebuilds its menu from them, and the tests read that menu as
 * text or trigger its entries and look at the calls that reach the thread. Displays are installed
 * in TVKDesktop before a rig is built, because the desktop submenu is made from them. The tests
 * run in the order of their declaration, which the first one relies on.
 */
#include "ControllerRig.h"

#include "CapturingLogSink.h"

#include "RotatedPixmapSet.h"
#include "TVKDesktop.h"
#include "TrayIcon.h"
#include "platform/fake/FakeDisplayConfiguration.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QTest>

namespace {
// Describes a display of 1280x1024 whose left edge is at aX, so several can stand side by side at
// 0, 1280 and 2560. A virtual one has neither a monitor device path nor a friendly name.
platform::DisplayPathInfo gfPath(int aId, const QString &aName, int aX, bool aPrimary, bool aVirtual = false)
{
    platform::DisplayPathInfo path;
    path.id = aId;
    path.deviceName = aName;
    path.geometry = QRect(aX, 0, 1280, 1024);
    path.primary = aPrimary;
    if (!aVirtual) {
        path.monitorDevicePath = QStringLiteral("monitor-%1").arg(aId);
        path.monitorFriendlyName = QStringLiteral("Monitor %1").arg(aId);
    }
    path.modes = {QSize(1280, 1024)};
    return path;
}

// The menu's entries as texts, separators as "-", submenus as their title followed by their entries in
// brackets.
QStringList gfEntries(const QMenu *aMenu)
{
    // Turning the menu into a flat list lets one comparison cover texts, order and separators. A
    // submenu takes up a single element, such as "Shared Desktop [Primary, Extended]", and
    // therefore shifts no index.
    QStringList entries;
    for (QAction *action : aMenu->actions()) {
        if (action->isSeparator())
            entries << QStringLiteral("-");
        else if (action->menu())
            entries << action->text() + QStringLiteral(" [") + gfEntries(action->menu()).join(", ") + "]";
        else
            entries << action->text();
    }
    return entries;
}

// Searches depth first for the exact text and returns null when there is none. An entry is
// compared before its own submenu is entered. The action belongs to the menu, so look it up again
// after the menu was rebuilt.
QAction *gfFind(const QMenu *aMenu, const QString &aText)
{
    for (QAction *action : aMenu->actions()) {
        if (action->text() == aText)
            return action;
        if (action->menu())
            if (QAction *inner = gfFind(action->menu(), aText))
                return inner;
    }
    return nullptr;
}

// Returns the largest difference in one channel of one pixel, alpha included, so a single bad
// pixel is not averaged away. The loops follow the size of aA, which means aB must be at least as
// large, and both should have the same format.
int gfMaximumChannelDifference(const QImage &aA, const QImage &aB)
{
    int worst = 0;
    for (int y = 0; y < aA.height(); ++y)
        for (int x = 0; x < aA.width(); ++x) {
            const QRgb a = aA.pixel(x, y);
            const QRgb b = aB.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    return worst;
}
} // namespace

class TestTrayIcon : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each data row as well, so a test that installs more displays does not affect the
    // next one.
    void init() { mfUseDisplays({gfPath(1, QStringLiteral("DP-1"), 0, true)}); }
    void cleanupTestCase() { TVKDesktop::mpResetDesktopConfig(nullptr); }

    // Without a tray host the icon says so once; a host started later embeds it. Runs first: the
    // warning is given once per process.
    void trayHost()
    {
        CapturingLogSink *log = CapturingLogSink::attach(0);
        const QString warning =
            QStringLiteral("No system tray is available; the tray icon appears once a tray host starts.");
        // The test needs a display without a tray of its own; a desktop session that offers one
        // fails here.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        ControllerRig rig;
        TrayIcon *tray = rig.core->mpGetTrayIcon();
        tray->mpShow();
        // Counts instead of merely searching, since showing the icon again must not repeat the
        // warning.
        QCOMPARE(log->messages().count(warning), 1);
        log->detach();

        QProcess trayer;
        trayer.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "request",
                                                "--height", "24", "--SetDockType", "true"});
        QVERIFY(trayer.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        // The icon counts as visible from the call to mpShow(), with or without a host. Only a
        // geometry that is not empty proves that the host has embedded it.
        QVERIFY(tray->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!tray->geometry().isEmpty(), 10000);
        // The host is ended and waited for, so the tests that follow run without a tray again.
        trayer.terminate();
        QVERIFY(trayer.waitForFinished(5000));
    }

    // The first entry depends on the display state: "Start sharing" while the content is off the
    // display or leaving it, "Stop sharing" while it is shown or being added. The product name
    // decides about "Show me fullscreen", and the three entries in tail are there even without a
    // connection.
    void menu_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("display");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QStringList>("entries");
        const QString desktops = QStringLiteral("Shared Desktop [Primary, Extended]");
        const QStringList tail{"About Lumicaster Client...", "-", "Exit"};
        // Display state and product have no effect in this row, as menu() sends them only when
        // connected.
        QTest::newRow("not connected") << false << 0 << QString() << tail;
        QTest::newRow("ready") << true << int(BaseUnitConnection::NOTONDISPLAY) << "CX-20"
                               << QStringList{"Start sharing", "Show me fullscreen", "-", "Capture more", desktops, "-"}
                                      + tail;
        QTest::newRow("removing") << true << int(BaseUnitConnection::REMOVINGFROMDISPLAY) << "CX-20"
                                  << QStringList{"Start sharing", "Show me fullscreen", "-", "Capture more", desktops,
                                                 "-"} + tail;
        QTest::newRow("sharing") << true << int(BaseUnitConnection::ONDISPLAY) << "CX-20"
                                 << QStringList{"Stop sharing", "Show me fullscreen", "-", "Capture more", desktops,
                                                "-"} + tail;
        QTest::newRow("adding") << true << int(BaseUnitConnection::ADDINGTODISPLAY) << "CX-20"
                                << QStringList{"Stop sharing", "Show me fullscreen", "-", "Capture more", desktops, "-"}
                                       + tail;
        QTest::newRow("RVM-3: no full screen") << true << 0 << "RVM-3"
                                               << QStringList{"Start sharing", "-", "Capture more", desktops, "-"}
                                                      + tail;
        QTest::newRow("RV-310: no full screen") << true << 0 << "RV-310"
                                                << QStringList{"Start sharing", "-", "Capture more", desktops, "-"}
                                                       + tail;
        // Only the exact spelling takes the full screen entry away.
        QTest::newRow("rvm-3 in lower case is another product")
            << true << 0 << "rvm-3"
            << QStringList{"Start sharing", "Show me fullscreen", "-", "Capture more", desktops, "-"} + tail;
    }
    void menu()
    {
        QFETCH(bool, connected);
        QFETCH(int, display);
        QFETCH(QString, product);
        ControllerRig rig;
        if (connected) {
            // The connection comes first; product name and display state are reported by its
            // thread, which does not exist before.
            rig.connectFully();
            emit rig.thread->sgBaseUnitProductNameChanged(product);
            emit rig.thread->sgDisplayStateChanged(BaseUnitConnection::OnDisplayState(display));
        }
        TrayIcon *tray = rig.core->mpGetTrayIcon();
        // Rebuilds the menu explicitly, so the comparison does not depend on which of the signals
        // caused an update.
        tray->mpUpdateContextMenu();
        QTEST(gfEntries(tray->mpGetMenu()), "entries");
    }

    void desktopEntries()
    {
        ControllerRig rig;
        rig.connectFully();
        TrayIcon *tray = rig.core->mpGetTrayIcon();

        QAction *primary = gfFind(tray->mpGetMenu(), "Primary");
        QAction *extended = gfFind(tray->mpGetMenu(), "Extended");
        QVERIFY(primary && extended);
        QVERIFY(primary->isCheckable() && primary->isChecked());
        QVERIFY(extended->isCheckable() && !extended->isChecked());
        // Each entry carries its request in the action's data. With a single display there is
        // nothing to extend to yet, so the request has the extended mode with screen id 0.
        QCOMPARE(TVKExtDesktopRequest::mpFromVariant(extended->data()).mode, TVKExtendedDesktop);
        QCOMPARE(TVKExtDesktopRequest::mpFromVariant(extended->data()).screenId, 0);
        // A variant that holds something else, here a plain number, reads as a request for the
        // main desktop.
        QCOMPARE(TVKExtDesktopRequest::mpFromVariant(QVariant(7)).mode, TVKMainDesktop);

        // Replacing the displays does not change the menu that already exists; it takes the update
        // below to read them.
        mfUseDisplays({gfPath(1, "DP-1", 0, true), gfPath(2, "HDMI-1", 1280, false),
                       gfPath(5, "VIRTUAL-1", 2560, false, true)});
        tray->mpUpdateContextMenu();
        // Index 4 is the submenu, after the two sharing entries, the separator and "Capture more".
        // With several displays each entry also names its device.
        QCOMPARE(gfEntries(tray->mpGetMenu()).at(4),
                 QStringLiteral("Shared Desktop [Primary (DP-1), Extended (HDMI-1), Virtual Extended (VIRTUAL-1)]"));
        QAction *first = gfFind(tray->mpGetMenu(), "Primary (DP-1)");
        QAction *virtualPath = gfFind(tray->mpGetMenu(), "Virtual Extended (VIRTUAL-1)");
        QVERIFY(first->isChecked());
        QVERIFY(!virtualPath->isChecked());
        QCOMPARE(TVKExtDesktopRequest::mpFromVariant(first->data()).mode, TVKMainDesktop);
        QCOMPARE(TVKExtDesktopRequest::mpFromVariant(virtualPath->data()).mode, TVKExtendedDesktop);
        // The screen id is the id of the display path, 5 here, and not its position in the list,
        // which would be 2.
        QCOMPARE(TVKExtDesktopRequest::mpFromVariant(virtualPath->data()).screenId, 5);
    }

    // An entry acts only when it belongs to the menu the user last opened: through the icon's
    // activation, or the menu showing.
    void generationGuard()
    {
        ControllerRig rig;
        rig.connectFully();
        TrayIcon *tray = rig.core->mpGetTrayIcon();
        tray->mpUpdateContextMenu();
        rig.calls->clear();

        // The menu was rebuilt but not opened since, so the entry must do nothing.
        gfFind(tray->mpGetMenu(), "Start sharing")->trigger();
        QVERIFY(rig.calls->isEmpty());

        emit tray->activated(QSystemTrayIcon::Context);
        gfFind(tray->mpGetMenu(), "Start sharing")->trigger();
        // One opening is good for several entries: the guard compares menus and is not used up by
        // the first trigger. The argument tells plain sharing from full screen.
        gfFind(tray->mpGetMenu(), "Show me fullscreen")->trigger();
        QCOMPARE(*rig.calls, QStringList({"mpAddToDisplay(false)", "mpAddToDisplay(true)"}));

        // The rebuild makes a new menu, for which the earlier opening no longer counts.
        tray->mpUpdateContextMenu();
        rig.calls->clear();
        gfFind(tray->mpGetMenu(), "Start sharing")->trigger();
        QVERIFY(rig.calls->isEmpty());
        // The second way to open a menu, for a host that shows it without an activation of the
        // icon.
        emit tray->mpGetMenu()->aboutToShow();
        gfFind(tray->mpGetMenu(), "Start sharing")->trigger();
        QCOMPARE(*rig.calls, QStringList{"mpAddToDisplay(false)"});

        rig.calls->clear();
        gfFind(tray->mpGetMenu(), "Exit")->trigger();
        // As with the exit message from another instance, the content is taken off the display
        // first and the exit follows shortly after.
        QCOMPARE(*rig.calls, QStringList{"mpRemoveFromDisplay"});
        QVERIFY(!rig.core->mpIsExiting());
        QTRY_VERIFY_WITH_TIMEOUT(rig.core->mpIsExiting(), 2000);
    }

    void captureMoreEntry()
    {
        ControllerRig rig;
        rig.connectFully();
        TrayIcon *tray = rig.core->mpGetTrayIcon();
        QAction *captureMore = gfFind(tray->mpGetMenu(), "Capture more");
        QVERIFY(captureMore->isCheckable() && !captureMore->isChecked());
        rig.calls->clear();
        captureMore->trigger();
        QCOMPARE(rig.core->mpGetCapturingEngineType(), TVKCapturingEngineTypeEngineAdvanced);
        // The choice is stored in the controller and forwarded to the running thread, where the
        // advanced engine has the value 3.
        QCOMPARE(*rig.calls, QStringList{"mpSetCapturingEngineType(3)"});
        // Looked up again, since the change may have rebuilt the menu and the earlier pointer
        // would then be stale.
        QVERIFY(gfFind(tray->mpGetMenu(), "Capture more")->isChecked());
    }

    void tooltipFollowsTheState()
    {
        ControllerRig rig;
        TrayIcon *tray = rig.core->mpGetTrayIcon();
        tray->mpOnStateChanged();
        // While inactive there is no status text, so the tooltip is the name alone, without an
        // empty second line.
        QCOMPARE(tray->toolTip(), QStringLiteral("Lumicaster Client"));
        rig.connectFully();
        emit rig.thread->sgMeetingRoomNameChanged(QStringLiteral("Blue room"));
        QCOMPARE(tray->toolTip(), QStringLiteral("Lumicaster Client\nReady to share on Blue room"));
    }

    // The icon timer runs fast only while the sharing animation turns.
    void iconTimer()
    {
        ControllerRig rig;
        TrayIcon *tray = rig.core->mpGetTrayIcon();
        QCOMPARE(tray->mpGetIconInterval(), TrayIcon::kSlowIconIntervalMs);
        rig.connectFully();
        emit rig.thread->sgDisplayStateChanged(BaseUnitConnection::ONDISPLAY);
        // Read directly before the manual tick. No events are processed in between, so the icon's
        // own timer cannot advance the frame unnoticed.
        const int frame = tray->mpGetFrameIndex();
        tray->mpOnUpdateIconTimeout();
        QCOMPARE(tray->mpGetIconInterval(), TrayIcon::kFastIconIntervalMs);
        // The index wraps: after the last frame, kSharingFrames - 1, comes 0.
        QCOMPARE(tray->mpGetFrameIndex(), (frame + 1) % TrayIcon::kSharingFrames);
        // This further step is not called by the test, so it shows that the timer itself keeps the
        // animation going.
        QTRY_VERIFY(tray->mpGetFrameIndex() != (frame + 1) % TrayIcon::kSharingFrames);
        emit rig.thread->sgDisplayStateChanged(BaseUnitConnection::NOTONDISPLAY);
        // The interval changes in the tick and not in the signal, so one more tick is needed
        // before the timer is slow again.
        tray->mpOnUpdateIconTimeout();
        QCOMPARE(tray->mpGetIconInterval(), TrayIcon::kSlowIconIntervalMs);
    }

    void rotatedFrames()
    {
        RotatedPixmapSet set(QStringLiteral(":/trayicon_red.png"), 30);
        QCOMPARE(set.mpGetCount(), 30);
        // Both images get the same format, so that their channels can be compared one to one.
        const QImage zero = set.mpGetPixmap(0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage half = set.mpGetPixmap(15).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!zero.isNull());
        // Makes sure the two frames really differ. With a symmetric picture, or frames that were
        // never turned, the comparison below would say nothing.
        QVERIFY(gfMaximumChannelDifference(zero, half) > 100);
        // Thirty frames cover a full turn in steps of 12 degrees, so frame 15 is turned by 180. A
        // difference of up to 8 allows for smoothing when the frames are drawn.
        const int difference = gfMaximumChannelDifference(zero.transformed(QTransform().rotate(180)), half);
        QVERIFY2(difference <= 8, qPrintable(QString::number(difference)));
        // An index past the end gives the last frame, 29.
        QCOMPARE(set.mpGetPixmap(30).toImage(), set.mpGetPixmap(29).toImage());

        RotatedPixmapSet small(QStringLiteral(":/trayicon_gray.png"), 30, QSize(16, 16));
        // Frame 3 is turned by 36 degrees, and turning must not enlarge the requested size.
        QCOMPARE(small.mpGetPixmap(3).size(), QSize(16, 16));
        // A count of 0 still yields one frame, so there is a picture to show.
        RotatedPixmapSet single(QStringLiteral(":/trayicon_gray.png"), 0);
        QCOMPARE(single.mpGetCount(), 1);
    }

private:
    // Fills the fake before handing it over, because TVKDesktop takes ownership and the local
    // pointer is empty afterwards.
    void mfUseDisplays(std::vector<platform::DisplayPathInfo> aPaths)
    {
        auto display = std::make_unique<platform::FakeDisplayConfiguration>();
        display->paths = std::move(aPaths);
        TVKDesktop::mpResetDesktopConfig(std::move(display));
    }
};

int main(int argc, char **argv)
{
    // The tray host here is an XEmbed one; a session bus would make Qt look for another kind.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Created after the variable is gone, since Qt picks its kind of tray while the application
    // runs. This order is why the test has a main() of its own instead of QTEST_MAIN.
    QApplication app(argc, argv);
    TestTrayIcon test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_TrayIcon.moc"
