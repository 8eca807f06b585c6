/*
 * Shows a set of painted elements in one real top-level widget. The widget's events come in
 * through an event filter: a paint event draws the children, and mouse events leave as signals. A
 * child's frame change is passed on as this element's own, which schedules a repaint of the
 * widget. Changes of geometry or scale go through the base class first, and then the widget is
 * moved to follow. Children are painted first to last and hit-tested last to first.
 */
#include "MainWindowUserInterfaceElement.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

MainWindowUserInterfaceElement::MainWindowUserInterfaceElement(QObject *parent, int windowWidth,
                                                               int windowHeight)
    : GroupUserInterfaceElement(parent), mvWindowWidth(windowWidth), mvWindowHeight(windowHeight)
{
    // The widget has no parent widget, which makes it a top-level window; the destructor therefore
    // has to delete it.
    mvWindow = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Without this, showing the window could take activation from the program the user is working
    // in.
    mvWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    mvWindow->setAttribute(Qt::WA_TranslucentBackground);
    mvWindow->resize(windowWidth, windowHeight);
    mvWindow->installEventFilter(this);
    // Without tracking, Qt sends move events only while a button is held, and sgMouseMoved would
    // miss plain hovering.
    mvWindow->setMouseTracking(true);
    // update() only schedules a paint, so several frame changes in a row can end in one repaint.
    connect(this, &UserInterfaceElement::sgFrameChanged, mvWindow, QOverload<>::of(&QWidget::update));
}

MainWindowUserInterfaceElement::~MainWindowUserInterfaceElement()
{
    delete mvWindow;
}

void MainWindowUserInterfaceElement::mpShowWindow()
{
    if (!mvWindow->isVisible())
        mvWindow->show();
}

void MainWindowUserInterfaceElement::mpHideWindow()
{
    mvWindow->hide();
}

void MainWindowUserInterfaceElement::mpSetCursor(const QCursor &cursor)
{
    mvWindow->setCursor(cursor);
}

void MainWindowUserInterfaceElement::mpUnsetCursor()
{
    mvWindow->unsetCursor();
}

void MainWindowUserInterfaceElement::mpRaise()
{
    mvWindow->raise();
}

void MainWindowUserInterfaceElement::mpSetMask(const QRegion &region)
{
    mvWindow->setMask(region);
}

void MainWindowUserInterfaceElement::mpUpdateWidgetAttributes()
{
    // The window already stays on top and shows without activation; raising it puts it above the other
    // always-on-top windows.
    mvWindow->raise();
}

void MainWindowUserInterfaceElement::mfFollowGeometry()
{
    // Compares the whole rectangle but applies only its corner. When only the sizes differ, the
    // move goes to the same position and changes nothing.
    if (mvWindow->geometry() != mvGeometryCurrent)
        mvWindow->move(mvGeometryCurrent.topLeft());
}

bool MainWindowUserInterfaceElement::mpSetScale(float scale, int durationMs, int curveShape)
{
    // The base runs first because this class only reads mvGeometryCurrent and never sets it.
    const bool changed = UserInterfaceElement::mpSetScale(scale, durationMs, curveShape);
    if (changed)
        mfFollowGeometry();
    return changed;
}

bool MainWindowUserInterfaceElement::mpSetGeometry(const QRect &target, int durationMs, int curveShape)
{
    // From an invalid rectangle (the null one before the first placement) there is nothing to animate from.
    const bool valid = mvGeometryCurrent.right() >= mvGeometryCurrent.left() &&
                       mvGeometryCurrent.bottom() >= mvGeometryCurrent.top();
    // A null rectangle has left 0 and right -1, so valid is false and the duration passed is 0:
    // the first placement does not slide in. A rectangle one pixel wide has right equal to left
    // and counts as valid.
    const bool changed = UserInterfaceElement::mpSetGeometry(target, valid ? durationMs : 0, curveShape);
    if (changed)
        mfFollowGeometry();
    return changed;
}

void MainWindowUserInterfaceElement::mpOnGeometryTimeLineValueChanged(qreal value)
{
    // Runs on each animation step; the base has to handle the value before the window follows the
    // geometry.
    UserInterfaceElement::mpOnGeometryTimeLineValueChanged(value);
    mfFollowGeometry();
}

UserInterfaceElement *MainWindowUserInterfaceElement::mpElementAt(int x, int y)
{
    const float scale = mpGetScale();
    // Guards the divisions below; an element scaled to nothing cannot be hit.
    if (scale == 0.0f)
        return nullptr;
    const QPoint topLeft = mpGetPosition();
    // Undoes the position and the scale that mpPaint applies: with the window at (100, 50) and
    // scale 2, the screen point (140, 90) becomes the child point (20, 20).
    const int localX = static_cast<int>(std::lround((x - topLeft.x()) / scale));
    const int localY = static_cast<int>(std::lround((y - topLeft.y()) / scale));
    // The last child is painted last and lies on top, so it is asked first.
    for (int i = mvChildren.size() - 1; i >= 0; --i) {
        if (UserInterfaceElement *hit = mvChildren.at(i)->mpElementAt(localX, localY))
            return hit;
    }
    return nullptr;
}

void MainWindowUserInterfaceElement::mpPaint(QPainter *painter)
{
    // Opacities multiply: 0.5 on the painter and 0.5 here give 0.25. The children read the product
    // from the painter.
    const qreal opacity = painter->opacity() * mpGetOpacity();
    if (opacity == 0.0)
        return;
    painter->save();
    painter->setOpacity(opacity);
    // Clear mode erases what the last frame left; painting transparent colour in the normal mode
    // would change nothing. It runs before the scaling, so it covers the full window size.
    painter->setCompositionMode(QPainter::CompositionMode_Clear);
    painter->fillRect(0, 0, mvWindowWidth, mvWindowHeight, Qt::transparent);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const qreal scale = mpGetScale();
    // The true argument combines the scale with the painter's existing transform instead of
    // replacing it.
    painter->setWorldTransform(QTransform::fromScale(scale, scale), true);
    for (UserInterfaceElement *child : qAsConst(mvChildren))
        child->mpPaint(painter);
    painter->restore();
}

void MainWindowUserInterfaceElement::mpAddElement(UserInterfaceElement *element)
{
    // A second entry would paint the element twice and forward each of its frame changes twice.
    if (!element || mvChildren.contains(element))
        return;
    mvChildren.append(element);
    connect(element, &UserInterfaceElement::sgFrameChanged, this, &UserInterfaceElement::sgFrameChanged);
}

void MainWindowUserInterfaceElement::mpRemoveElement(UserInterfaceElement *element)
{
    // Also ends here for null or an element that was never added. The element itself is not
    // deleted.
    if (!mvChildren.removeOne(element))
        return;
    disconnect(element, &UserInterfaceElement::sgFrameChanged, this, &UserInterfaceElement::sgFrameChanged);
}

bool MainWindowUserInterfaceElement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != mvWindow)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        const QPoint position = mvWindow->mapToGlobal(mouse->pos());
        if (event->type() == QEvent::MouseButtonPress)
            emit sgMouseButtonPressed(position);
        else
            emit sgMouseButtonReleased(position);
        break;
    }
    case QEvent::MouseMove:
        emit sgMouseMoved(mvWindow->mapToGlobal(static_cast<QMouseEvent *>(event)->pos()));
        break;
    case QEvent::Paint: {
        // Qt allows painting on a widget only during its paint event, and this filter runs within
        // the delivery of that event.
        QPainter painter(mvWindow);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        mpPaint(&painter);
        break;
    }
    default:
        break;
    }
    // False lets the widget handle the event as well; the filter only observes.
    return false;
}
