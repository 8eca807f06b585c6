#include "PopupAnchorSource.h"

#include <QApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

// Last: Xlib's macros clash with Qt's names.
#include "platform/linux/X11Display.h"

namespace {

// Qt's own X11 tray icon window (a top-level widget of this name), once created; null on other
// platforms and where the platform draws the tray icon itself.
const QWidget *gfX11TrayIconWindow()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (const QWidget *widget : widgets)
        if (widget->objectName() == QLatin1String("QSystemTrayIconSys") &&
            widget->testAttribute(Qt::WA_WState_Created))
            return widget;
    return nullptr;
}

// The X11 tray icon's place once the tray host has embedded it.
bool gfEmbeddedIconGeometry(const QWidget *window, QRect *geometry)
{
    int x = 0, y = 0, width = 0, height = 0;
    if (!window || !platform::embeddedWindowGeometry(window->winId(), &x, &y, &width, &height))
        return false;
    *geometry = QRect(x, y, width, height);
    return true;
}

} // namespace

TrayIconAnchorSource::TrayIconAnchorSource(QSystemTrayIcon *trayIcon) : mvTrayIcon(trayIcon)
{
}

bool TrayIconAnchorSource::isIconVisible() const
{
    return mvTrayIcon && mvTrayIcon->isVisible();
}

QRect TrayIconAnchorSource::iconGeometry() const
{
    if (!mvTrayIcon)
        return QRect();
    QRect embedded;
    return gfEmbeddedIconGeometry(gfX11TrayIconWindow(), &embedded) ? embedded : mvTrayIcon->geometry();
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
    const QWidget *window = gfX11TrayIconWindow();
    QRect embedded;
    return !window || gfEmbeddedIconGeometry(window, &embedded);
}
