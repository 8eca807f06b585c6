#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimeLine>

class QPainter;

// One drawable element of a popup: a rectangle, an opacity and a scale, each set at once or animated
// towards a target on its own time line. Every change of what the element shows is announced by
// sgFrameChanged. GUI thread only.
class UserInterfaceElement : public QObject
{
    Q_OBJECT
public:
    explicit UserInterfaceElement(QObject *parent = nullptr);

    void mpSetName(const QString &name);
    QString mpGetName() const { return mvName; }

    // The animated setters return false and change nothing when the target is the current target
    // (a running animation towards it goes on). A duration of 0 jumps to the target at once.
    bool mpSetOpacity(float opacity, int durationMs, int curveShape);
    float mpGetOpacity() const { return mvOpacityCurrent; }
    QRect mpGetTargetGeometry() const { return mvGeometryTarget; }

public slots:
    // Moves the target to (x, y), keeping its size.
    virtual bool mpSetPosition(int x, int y, int durationMs, int curveShape);
    virtual QPoint mpGetPosition() const;
    virtual bool mpSetScale(float scale, int durationMs, int curveShape);
    virtual float mpGetScale() const;
    virtual bool mpSetGeometry(const QRect &target, int durationMs, int curveShape);
    virtual QRect mpGetGeometry() const;
    // The element under (x, y) in the parent's coordinates, or none.
    virtual UserInterfaceElement *mpElementAt(int x, int y);
    virtual void mpPaint(QPainter *painter);

signals:
    void sgFrameChanged();
    void sgGeometryAnimationFinished();
    void sgOpacityAnimationFinished();
    void sgScaleAnimationFinished();

protected slots:
    virtual void mpOnGeometryTimeLineValueChanged(qreal value);
    virtual void mpOnGeometryTimeLineFinished();
    virtual void mpOnScaleTimeLineValueChanged(qreal value);
    virtual void mpOnScaleTimeLineFinished();
    virtual void mpOnOpacityTimeLineValueChanged(qreal value);
    virtual void mpOnOpacityTimeLineFinished();

protected:
    QRect mvGeometryCurrent;

private:
    bool mfAnimateValue(QTimeLine &timeLine, float &start, float &target, float &current, float newTarget,
                        int durationMs, int curveShape);
    // Restarts the time line from time 0 over the duration, or, with duration 0, stops it; returns
    // whether it runs.
    bool mfStartTimeLine(QTimeLine &timeLine, int durationMs, int curveShape);

    QString mvName = QStringLiteral("unnamed");
    QTimeLine mvGeometryTimeLine;
    QRect mvGeometryStart;
    QRect mvGeometryTarget;
    QTimeLine mvOpacityTimeLine;
    float mvOpacityStart = 1.0f;
    float mvOpacityTarget = 1.0f;
    float mvOpacityCurrent = 1.0f;
    QTimeLine mvScaleTimeLine;
    float mvScaleStart = 1.0f;
    float mvScaleTarget = 1.0f;
    float mvScaleCurrent = 1.0f;
};

// Sets up a time line the way every element animation uses it: frames 0 to 1000, ease-out.
void gfConfigureElementTimeLine(QTimeLine &timeLine, int durationMs, int updateIntervalMs);

// Gives the time line the easing of a QTimeLine::CurveShape (the popups use 1, ease-out).
void gfSetCurveShape(QTimeLine &timeLine, int curveShape);

// The rectangle p of the way from start to target: corners and sizes rounded to the nearest integer,
// halves away from zero.
QRect gfInterpolateRect(const QRect &start, const QRect &target, qreal p);
