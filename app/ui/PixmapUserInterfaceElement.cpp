/*
 * Draws a pixmap scaled to the element's geometry and cross-fades when another one is set. Setting
 * a pixmap keeps the former one and starts a time line, whose ticks store the new pixmap's weight
 * and report a frame change. Painting renders the mix into an image of the element's size and
 * keeps it. Hit tests read the alpha of that kept image, so they answer for the last painted
 * frame, and nothing is hit before the first paint.
 */
#include "PixmapUserInterfaceElement.h"

#include <QPainter>

#include <algorithm>

void gfBlendImages(QImage &destination, const QImage &source, float destinationWeight, float sourceWeight)
{
    // The loop below walks both images with the destination's row length and four bytes per pixel,
    // so a different size or format leaves the destination unchanged.
    if (destination.size() != source.size() || destination.format() != QImage::Format_ARGB32 ||
        source.format() != QImage::Format_ARGB32)
        return;
    const int rowBytes = destination.width() * 4;
    for (int y = 0; y < destination.height(); ++y) {
        uchar *to = destination.scanLine(y);
        const uchar *from = source.constScanLine(y);
        for (int i = 0; i < rowBytes; ++i) {
            // Each byte is mixed alike, alpha included: with weights 0.75 and 0.25, a destination
            // byte of 200 and a source byte of 100 give 150 + 25 = 175. The clamp matters when the
            // weights add up to more than 1.
            const int value = static_cast<int>(sourceWeight * from[i] + destinationWeight * to[i]);
            to[i] = static_cast<uchar>(std::clamp(value, 0, 255));
        }
    }
}

PixmapUserInterfaceElement::PixmapUserInterfaceElement(QObject *parent)
    : UserInterfaceElement(parent), mvFadeTimeLine(1000, this)
{
    // The 1000 ms are only a starting value; mpSetPixmap sets the duration of each fade.
    gfConfigureElementTimeLine(mvFadeTimeLine, 1000, 30);
    connect(&mvFadeTimeLine, &QTimeLine::valueChanged, this,
            &PixmapUserInterfaceElement::mpOnFadeTimeLineValueChanged);
    connect(&mvFadeTimeLine, &QTimeLine::finished, this,
            &PixmapUserInterfaceElement::mpOnFadeTimeLineFinished);
}

void PixmapUserInterfaceElement::mpSetPixmap(const QPixmap &pixmap, int fadeDurationMs, int curveShape)
{
    // Copies of one pixmap share their key, so setting the same one again neither restarts the
    // fade nor repaints.
    if (pixmap.cacheKey() == mvCurrentPixmap.cacheKey())
        return;
    mvPreviousPixmap = mvCurrentPixmap;
    mvCurrentPixmap = pixmap;
    const QRect current = mpGetGeometry();
    // An element without a size takes that of the pixmap; later pixmaps are stretched to the
    // geometry it then has.
    if (current.width() == 0 && current.height() == 0)
        mpSetGeometry(QRect(QPoint(0, 0), pixmap.size()), 0, curveShape);
    // A fade still running would go on overwriting mvFadeValue.
    mvFadeTimeLine.stop();
    // The first pixmap has nothing to fade from, so it appears at once.
    if (fadeDurationMs <= 0 || mvPreviousPixmap.isNull()) {
        mvFadeValue = 1.0f;
        emit sgFrameChanged();
        return;
    }
    mvFadeValue = 0.0f;
    gfSetCurveShape(mvFadeTimeLine, curveShape);
    mvFadeTimeLine.setDuration(fadeDurationMs);
    mvFadeTimeLine.start();
}

void PixmapUserInterfaceElement::mpOnFadeTimeLineValueChanged(qreal value)
{
    mvFadeValue = static_cast<float>(value);
    emit sgFrameChanged();
}

void PixmapUserInterfaceElement::mpOnFadeTimeLineFinished()
{
    // Ends at exactly 1, whatever value the last tick gave, so only the current pixmap is drawn
    // from then on.
    mvFadeValue = 1.0f;
    emit sgFrameChanged();
}

bool PixmapUserInterfaceElement::mfHasVisibleRect() const
{
    const QRect rect = mpGetGeometry();
    // QRect's right is left + width - 1, so a width of 0 puts it below left and the test fails.
    return rect.right() >= rect.left() && rect.bottom() >= rect.top();
}

void PixmapUserInterfaceElement::mfRender()
{
    if (!mfHasVisibleRect()) {
        mvRenderedImage = QImage();
        return;
    }
    const QSize size = mpGetGeometry().size();
    auto draw = [&size](const QPixmap &pixmap) {
        QImage image(size, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels. After the fill, a null pixmap gives a fully
        // transparent picture.
        image.fill(Qt::transparent);
        if (!pixmap.isNull()) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(image.rect(), pixmap);
        }
        return image;
    };
    // At either end of the fade one drawing is enough; only in between are both drawn and mixed.
    if (mvFadeValue <= 0.0f) {
        mvRenderedImage = draw(mvPreviousPixmap);
    } else if (mvFadeValue >= 1.0f) {
        mvRenderedImage = draw(mvCurrentPixmap);
    } else {
        mvRenderedImage = draw(mvPreviousPixmap);
        gfBlendImages(mvRenderedImage, draw(mvCurrentPixmap), 1.0f - mvFadeValue, mvFadeValue);
    }
}

void PixmapUserInterfaceElement::mpPaint(QPainter *painter)
{
    const qreal opacity = painter->opacity() * mpGetOpacity();
    if (opacity == 0.0)
        return;
    // Rendered anew on each paint, so the image fits the current geometry and fade.
    mfRender();
    if (mvRenderedImage.isNull())
        return;
    painter->save();
    painter->setOpacity(opacity);
    painter->drawImage(mpGetGeometry(), mvRenderedImage);
    painter->restore();
}

UserInterfaceElement *PixmapUserInterfaceElement::mpElementAt(int x, int y)
{
    if (!mfHasVisibleRect())
        return nullptr;
    const QPoint local = QPoint(x, y) - mpGetGeometry().topLeft();
    // Rejects points outside the kept image, whose size may differ from the geometry until the
    // next paint; pixel() needs a position inside.
    if (!mvRenderedImage.valid(local))
        return nullptr;
    // A fully transparent pixel gives no hit, so the window's search goes on to the child below.
    return qAlpha(mvRenderedImage.pixel(local)) != 0 ? this : nullptr;
}
