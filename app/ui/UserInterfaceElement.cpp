/*
 * Animates a rectangle, an opacity and a scale, each held as a start, a target and a current value
 * with a time line of its own. A setter stores the new target, takes the value now on show as the
 * start and runs the time line. The ticks then mix start and target into the current value, and
 * the finished handler sets it to the exact target. Each step emits sgFrameChanged, and an
 * animation that runs to its end also emits its own finished signal. With a duration of 0 or less
 * the setter writes the current value itself, and no finished signal follows.
 */
#include "UserInterfaceElement.h"

#include <cmath>

void gfConfigureElementTimeLine(QTimeLine &timeLine, int durationMs, int updateIntervalMs)
{
    timeLine.setDuration(durationMs);
    timeLine.setUpdateInterval(updateIntervalMs);
    timeLine.setFrameRange(0, 1000);
    gfSetCurveShape(timeLine, QTimeLine::EaseOutCurve);
}

void gfSetCurveShape(QTimeLine &timeLine, int curveShape)
{
    switch (curveShape) {
    case QTimeLine::EaseInCurve:
        timeLine.setEasingCurve(QEasingCurve::InCurve);
        break;
    case QTimeLine::EaseOutCurve:
        timeLine.setEasingCurve(QEasingCurve::OutCurve);
        break;
    case QTimeLine::EaseInOutCurve:
        timeLine.setEasingCurve(QEasingCurve::InOutSine);
        break;
    case QTimeLine::LinearCurve:
        timeLine.setEasingCurve(QEasingCurve::Linear);
        break;
    case QTimeLine::SineCurve:
        timeLine.setEasingCurve(QEasingCurve::SineCurve);
        break;
    case QTimeLine::CosineCurve:
        timeLine.setEasingCurve(QEasingCurve::CosineCurve);
        break;
    // An unknown shape leaves the time line with the easing it already has.
    default:
        break;
    }
}

QRect gfInterpolateRect(const QRect &start, const QRect &target, qreal p)
{
    auto mix = [p](int to, int from) {
        // Each product is rounded on its own before the sum: from 10 to 21 at p = 0.5 gives 11 + 5
        // = 16.
        return static_cast<int>(std::lround(to * p)) + static_cast<int>(std::lround(from * (1.0 - p)));
    };
    return QRect(mix(target.x(), start.x()), mix(target.y(), start.y()), mix(target.width(), start.width()),
                 mix(target.height(), start.height()));
}

UserInterfaceElement::UserInterfaceElement(QObject *parent)
    : QObject(parent), mvGeometryTimeLine(1000, this), mvOpacityTimeLine(250, this),
      mvScaleTimeLine(250, this)
{
    // These durations last only until the first animation, since mfStartTimeLine sets a new one
    // with each start. The update intervals stay: 0 ticks as often as the event loop allows, 30
    // about 33 times a second.
    gfConfigureElementTimeLine(mvGeometryTimeLine, 1000, 0);
    gfConfigureElementTimeLine(mvOpacityTimeLine, 250, 30);
    gfConfigureElementTimeLine(mvScaleTimeLine, 250, 30);
    // The slots are virtual and called through member pointers, so an override in a subclass runs
    // without a connection of its own.
    connect(&mvGeometryTimeLine, &QTimeLine::valueChanged, this,
            &UserInterfaceElement::mpOnGeometryTimeLineValueChanged);
    connect(&mvGeometryTimeLine, &QTimeLine::finished, this,
            &UserInterfaceElement::mpOnGeometryTimeLineFinished);
    connect(&mvOpacityTimeLine, &QTimeLine::valueChanged, this,
            &UserInterfaceElement::mpOnOpacityTimeLineValueChanged);
    connect(&mvOpacityTimeLine, &QTimeLine::finished, this,
            &UserInterfaceElement::mpOnOpacityTimeLineFinished);
    connect(&mvScaleTimeLine, &QTimeLine::valueChanged, this,
            &UserInterfaceElement::mpOnScaleTimeLineValueChanged);
    connect(&mvScaleTimeLine, &QTimeLine::finished, this, &UserInterfaceElement::mpOnScaleTimeLineFinished);
}

void UserInterfaceElement::mpSetName(const QString &name)
{
    mvName = name;
    setObjectName(name);
}

bool UserInterfaceElement::mfStartTimeLine(QTimeLine &timeLine, int durationMs, int curveShape)
{
    gfSetCurveShape(timeLine, curveShape);
    // QTimeLine::start() does nothing but warn on a running time line, so it has to be stopped
    // first. Stopping emits no finished signal: an animation that is replaced never reports its
    // end.
    timeLine.stop();
    if (durationMs <= 0)
        return false;
    timeLine.setDuration(durationMs);
    timeLine.start();
    return true;
}

bool UserInterfaceElement::mfAnimateValue(QTimeLine &timeLine, float &start, float &target, float &current,
                                          float newTarget, int durationMs, int curveShape)
{
    if (newTarget == target)
        return false;
    target = newTarget;
    // Starting from the value on show avoids a jump when the direction changes: a call with 0
    // while the value is at 0.4 on its way to 1 runs from 0.4 to 0.
    start = current;
    if (!mfStartTimeLine(timeLine, durationMs, curveShape)) {
        current = target;
        emit sgFrameChanged();
    }
    return true;
}

bool UserInterfaceElement::mpSetGeometry(const QRect &target, int durationMs, int curveShape)
{
    if (target == mvGeometryTarget)
        return false;
    mvGeometryTarget = target;
    mvGeometryStart = mvGeometryCurrent;
    if (!mfStartTimeLine(mvGeometryTimeLine, durationMs, curveShape)) {
        mvGeometryCurrent = target;
        emit sgFrameChanged();
    }
    return true;
}

bool UserInterfaceElement::mpSetPosition(int x, int y, int durationMs, int curveShape)
{
    // Built from the target, not the current rectangle, so a move during a resize keeps the size
    // being headed for. Both share one time line.
    QRect target = mvGeometryTarget;
    target.moveTo(x, y);
    return mpSetGeometry(target, durationMs, curveShape);
}

QPoint UserInterfaceElement::mpGetPosition() const
{
    return mvGeometryCurrent.topLeft();
}

bool UserInterfaceElement::mpSetOpacity(float opacity, int durationMs, int curveShape)
{
    return mfAnimateValue(mvOpacityTimeLine, mvOpacityStart, mvOpacityTarget, mvOpacityCurrent, opacity,
                          durationMs, curveShape);
}

bool UserInterfaceElement::mpSetScale(float scale, int durationMs, int curveShape)
{
    return mfAnimateValue(mvScaleTimeLine, mvScaleStart, mvScaleTarget, mvScaleCurrent, scale, durationMs,
                          curveShape);
}

float UserInterfaceElement::mpGetScale() const
{
    return mvScaleCurrent;
}

QRect UserInterfaceElement::mpGetGeometry() const
{
    return mvGeometryCurrent;
}

UserInterfaceElement *UserInterfaceElement::mpElementAt(int, int)
{
    return nullptr;
}

void UserInterfaceElement::mpPaint(QPainter *)
{
}

void UserInterfaceElement::mpOnGeometryTimeLineValueChanged(qreal value)
{
    mvGeometryCurrent = gfInterpolateRect(mvGeometryStart, mvGeometryTarget, value);
    emit sgFrameChanged();
}

void UserInterfaceElement::mpOnGeometryTimeLineFinished()
{
    // The last tick need not have landed on the target: QTimeLine::SineCurve, for one, ends back
    // at the start value.
    mvGeometryCurrent = mvGeometryTarget;
    emit sgFrameChanged();
    emit sgGeometryAnimationFinished();
}

void UserInterfaceElement::mpOnScaleTimeLineValueChanged(qreal value)
{
    mvScaleCurrent = static_cast<float>((1.0 - value) * mvScaleStart + value * mvScaleTarget);
    emit sgFrameChanged();
}

void UserInterfaceElement::mpOnScaleTimeLineFinished()
{
    mvScaleCurrent = mvScaleTarget;
    emit sgFrameChanged();
    emit sgScaleAnimationFinished();
}

void UserInterfaceElement::mpOnOpacityTimeLineValueChanged(qreal value)
{
    mvOpacityCurrent = static_cast<float>((1.0 - value) * mvOpacityStart + value * mvOpacityTarget);
    emit sgFrameChanged();
}

void UserInterfaceElement::mpOnOpacityTimeLineFinished()
{
    // Set before the signals, so listeners read the exact target; UserMessage compares the opacity
    // with 0 for equality.
    mvOpacityCurrent = mvOpacityTarget;
    emit sgFrameChanged();
    emit sgOpacityAnimationFinished();
}
