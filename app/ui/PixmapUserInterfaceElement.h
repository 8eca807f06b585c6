#pragma once

#include "UserInterfaceElement.h"

#include <QImage>
#include <QPixmap>

// Shows a pixmap scaled to its rectangle and cross-fades to a new one. It counts as hit only where its
// last rendered image is not fully transparent.
class PixmapUserInterfaceElement : public UserInterfaceElement
{
    Q_OBJECT
public:
    explicit PixmapUserInterfaceElement(QObject *parent = nullptr);

    // Nothing happens for the pixmap already shown (same cache key). An element without a rectangle
    // takes the pixmap's size at (0, 0). Without a previous pixmap, or with a fade of 0 ms, the new one
    // shows at once.
    void mpSetPixmap(const QPixmap &pixmap, int fadeDurationMs, int curveShape);
    QPixmap mpGetPixmap() const { return mvCurrentPixmap; }
    float mpGetFadeValue() const { return mvFadeValue; }
    // The image drawn by the last paint.
    const QImage &mpGetRenderedImage() const { return mvRenderedImage; }

public slots:
    // (x, y) in the parent's coordinates.
    UserInterfaceElement *mpElementAt(int x, int y) override;
    void mpPaint(QPainter *painter) override;

private slots:
    void mpOnFadeTimeLineValueChanged(qreal value);
    void mpOnFadeTimeLineFinished();

private:
    void mfRender();
    bool mfHasVisibleRect() const;

    QPixmap mvPreviousPixmap;
    QPixmap mvCurrentPixmap;
    QImage mvRenderedImage;
    float mvFadeValue = 1.0f;
    QTimeLine mvFadeTimeLine;
};

// Weighted sum of two 32-bit ARGB images of one size, byte by byte over all four channels:
// destination = sourceWeight × source + destinationWeight × destination, truncated (and kept within
// 0..255). Images of different sizes or of another format leave the destination untouched.
void gfBlendImages(QImage &destination, const QImage &source, float destinationWeight, float sourceWeight);
