#include "RotatedPixmapSet.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>

RotatedPixmapSet::RotatedPixmapSet(const QString &aPath, int aCount, QSize aTargetSize)
    : mvCount(std::max(1, aCount))
{
    const QPixmap source(aPath);
    const int w = source.width();
    const float stepDegrees = 360 / mvCount;
    float angle = 0.0f;
    const bool scale = aTargetSize.width() >= 0 && aTargetSize.height() >= 0;
    for (int i = 0; i < mvCount; ++i, angle += stepDegrees) {
        QPixmap frame(source.size());
        frame.fill(Qt::transparent);
        if (!source.isNull()) {
            QPainter painter(&frame);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.translate(w / 2, w / 2);
            painter.rotate(angle);
            painter.translate(-(w / 2), -(w / 2));
            painter.drawPixmap(0, 0, source);
        }
        if (scale && !frame.isNull())
            frame = frame.scaled(aTargetSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        mvFrames.append(frame);
    }
}

QPixmap RotatedPixmapSet::mpGetPixmap(unsigned int aIndex) const
{
    if (aIndex < static_cast<unsigned int>(mvFrames.size()))
        return mvFrames.at(static_cast<int>(aIndex));
    return mvFrames.last();
}
