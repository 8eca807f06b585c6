#pragma once

#include "PopupAnchorSource.h"

// A tray icon and a screen the test sets by hand.
class FakeAnchorSource : public PopupAnchorSource
{
public:
    bool isIconVisible() const override { return visible; }
    QRect iconGeometry() const override { return icon; }
    QRect availableGeometry(const QPoint &) const override { return screen; }
    bool isIconPlaced() const override { return placed; }

    bool visible = true;
    QRect icon;
    bool placed = true;
    QRect screen{0, 0, 1280, 1024};
};
