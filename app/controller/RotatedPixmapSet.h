#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QVector>

// A picture turned in equal steps, one frame per step, for turning-icon animations.
class RotatedPixmapSet
{
public:
    // aCount frames (at least 1) of the image at aPath; frame i is turned by i * (360 / aCount)
    // degrees. A target size with a negative width or height keeps the image's own size.
    RotatedPixmapSet(const QString &aPath, int aCount, QSize aTargetSize = QSize(-1, -1));

    // Frame aIndex, or the last frame when aIndex is out of range.
    QPixmap mpGetPixmap(unsigned int aIndex) const;
    int mpGetCount() const { return mvFrames.size(); }

private:
    QVector<QPixmap> mvFrames;
    int mvCount;
};
