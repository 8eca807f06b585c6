#include "TVKRateScaling.h"

#include "TVKImageHelpers.h"

#include <QtMath>

#include <algorithm>

TVKFrameSizeStats gfFrameSizeStats(const QList<int> &sizes)
{
    TVKFrameSizeStats stats;
    qint64 sum = 0;
    for (int size : sizes) {
        sum += size;
        stats.smallest = std::min(stats.smallest, size);
        stats.largest = std::max(stats.largest, size);
    }
    if (!sizes.isEmpty())
        stats.average = static_cast<int>(sum / sizes.size());
    return stats;
}

TVKFrameRateChoice gfChooseFrameRate(float maximumFrameRate, float clientRate, unsigned int maximumBandwidth,
                                     int averageFrameSize, bool framesSinceLastAdaptation)
{
    TVKFrameRateChoice choice;
    choice.channelRate = maximumFrameRate;
    if (framesSinceLastAdaptation && maximumBandwidth != 0 && averageFrameSize != 0)
        choice.channelRate = static_cast<float>(maximumBandwidth) / static_cast<float>(averageFrameSize);
    choice.frameRate = std::max(1.0f, std::min({maximumFrameRate, clientRate, choice.channelRate}));
    return choice;
}

namespace {

bool isValid(QSize size)
{
    return size.width() >= 0 && size.height() >= 0;
}

QSize scalingBound(QSize region, QSize maximum, QSize target)
{
    if (isValid(target))
        return isValid(maximum) ? QSize(std::min(target.width(), maximum.width()),
                                        std::min(target.height(), maximum.height()))
                                : target;
    return isValid(maximum) ? maximum : region;
}

} // namespace

TVKScaledResolution gfComputeScaledResolution(QSize region, QSize maximum, QSize target,
                                              bool senderSideScaling)
{
    TVKScaledResolution result;
    if (region.width() <= 0 || region.height() <= 0)
        return result;
    result.valid = true;
    if (target.width() == 0 || target.height() == 0)
        target = QSize(-1, -1);

    QSizeF size(region);
    if (senderSideScaling) {
        const QSize bound = scalingBound(region, maximum, target);
        const QRectF fitted =
            gfFitRectKeepingAspectRatio(region.width(), region.height(), 0, 0, bound.width(), bound.height());
        result.factor = static_cast<float>(fitted.width()) / static_cast<float>(region.width());
        if (result.factor <= cMaximumScaleFactor)
            size = fitted.size();
        else
            result.keptBecauseFactorTooBig = true;
    }
    result.size = QSize(qCeil(size.width()), qCeil(size.height()));
    result.paddingX =
        gfRoundUpToMultiple(static_cast<unsigned>(result.size.width()), 16) - result.size.width();
    result.paddingY =
        gfRoundUpToMultiple(static_cast<unsigned>(result.size.height()), 2) - result.size.height();
    return result;
}
