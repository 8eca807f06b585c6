#include "PopupAnchorSource.h"

#include <QApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

// Last: Xlib's macros clash with Qt's names.
#include "platform/linux/X11Display.h"

TrayIconAnchorSource::TrayIconAnchorSource(QSystemTrayIcon *trayIcon) : mvTrayIcon(trayIcon)
{
}

bool TrayIconAnchorSource::isIconVisible() const
{
    return mvTrayIcon && mvTrayIcon->isVisible();
}

QRect TrayIconAnchorSource::iconGeometry() const
{
    return mvTrayIcon ? mvTrayIcon->geometry() : QRect();
}

QRect TrayIconAnchorSource::availableGeometry(const QPoint &point) const
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool TrayIconAnchorSource::isIconPlaced() const
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    // Qt's own X11 tray icon: a top-level widget of this name, one per icon shown.
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (const QWidget *widget : widgets) {
        if (widget->objectName() != QLatin1String("QSystemTrayIconSys"))
            continue;
        if (!widget->testAttribute(Qt::WA_WState_Created) || platform::isChildOfRoot(widget->winId()))
            return false;
    }
    return true;
}
