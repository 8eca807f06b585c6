#pragma once

#include "GroupUserInterfaceElement.h"

#include <QCursor>
#include <QPoint>
#include <QRegion>

class QWidget;

// A frameless, always-on-top, translucent top-level window of a fixed size that paints its child
// elements, shown by mpShowWindow, and reports the left button and mouse moves in screen
// coordinates. The element's geometry places the window (its top-left); the window keeps its own
// size. Owns the window.
class MainWindowUserInterfaceElement : public GroupUserInterfaceElement
{
    Q_OBJECT
public:
    MainWindowUserInterfaceElement(QObject *parent, int windowWidth, int windowHeight);
    ~MainWindowUserInterfaceElement() override;

    // Maps the window; until then it is placed and drawn but not on the screen.
    void mpShowWindow();
    void mpHideWindow();
    void mpSetCursor(const QCursor &cursor);
    void mpUnsetCursor();
    void mpRaise();
    // Limits what the window shows and where it takes clicks to region (window coordinates), so the
    // transparent rest neither covers the desktop nor catches clicks without a compositing manager.
    void mpSetMask(const QRegion &region);
    QWidget *mpGetWindow() const { return mvWindow; }

public slots:
    bool mpSetScale(float scale, int durationMs, int curveShape) override;
    bool mpSetGeometry(const QRect &target, int durationMs, int curveShape) override;
    // (x, y) in screen coordinates; the children are asked from the topmost down.
    UserInterfaceElement *mpElementAt(int x, int y) override;
    void mpPaint(QPainter *painter) override;
    virtual void mpAddElement(UserInterfaceElement *element);
    virtual void mpRemoveElement(UserInterfaceElement *element);
    // Puts the window on top of the always-on-top windows without activating, moving or resizing it.
    void mpUpdateWidgetAttributes();

signals:
    void sgMouseButtonPressed(QPoint aPosition);
    void sgMouseButtonReleased(QPoint aPosition);
    void sgMouseMoved(QPoint aPosition);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

protected slots:
    void mpOnGeometryTimeLineValueChanged(qreal value) override;

private:
    void mfFollowGeometry();

    QWidget *mvWindow = nullptr;
    int mvWindowWidth;
    int mvWindowHeight;
};
