#pragma once

#include <QPoint>
#include <QRect>

class QSystemTrayIcon;

// Where the popups are anchored: the tray icon's visibility and geometry, and the available geometry of
// the screen under a point. GUI thread only.
class PopupAnchorSource
{
public:
    virtual ~PopupAnchorSource() = default;
    virtual bool isIconVisible() const = 0;
    // Screen coordinates, inclusive corners; the null rectangle when the icon has no known place.
    virtual QRect iconGeometry() const = 0;
    // The available geometry of the screen that contains point (the primary screen when none does).
    virtual QRect availableGeometry(const QPoint &point) const = 0;
    // False while the tray host has not taken the icon in yet: its geometry is then a place it
    // will not stay at.
    virtual bool isIconPlaced() const { return true; }
};

// The tray icon and the desktop's screens. Does not own the icon.
class TrayIconAnchorSource : public PopupAnchorSource
{
public:
    explicit TrayIconAnchorSource(QSystemTrayIcon *trayIcon);
    bool isIconVisible() const override;
    QRect iconGeometry() const override;
    QRect availableGeometry(const QPoint &point) const override;
    // On X11 the icon is a window of its own that the tray host embeds; until then it hangs off the
    // root window at the top left. Once embedded, its geometry is read from the server directly (Qt's
    // may still tell the place before). Elsewhere, or with a tray the platform draws itself, Qt's
    // geometry is final.
    bool isIconPlaced() const override;

private:
    QSystemTrayIcon *mvTrayIcon;
};
