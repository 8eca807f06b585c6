#include "PopupAnchorSource.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>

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
