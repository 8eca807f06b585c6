#pragma once

#include <QList>
#include <QSize>

// The pure arithmetic behind the server's adaptive frame rate and sender-side scaling.

// What the recent frames weigh: the average (fraction cut off, 0 without frames), the smallest
// (1000000 without frames) and the largest (0 without frames) encoded size in bytes.
struct TVKFrameSizeStats
{
    int average = 0;
    int smallest = 1000000;
    int largest = 0;
};
TVKFrameSizeStats gfFrameSizeStats(const QList<int> &sizes);

struct TVKFrameRateChoice
{
    // Frames per second the bandwidth allows (the maximum when it does not take part).
    float channelRate = 0.0f;
    // The rate the capture loop paces itself to: the least of maximum, client and channel rate,
    // never below 1.
    float frameRate = 0.0f;
};
// clientRate: the slowest client's acknowledged rate. The bandwidth takes part only when frames
// arrived since the last adaptation and both the budget and the average size are not 0.
TVKFrameRateChoice gfChooseFrameRate(float maximumFrameRate, float clientRate, unsigned int maximumBandwidth,
                                     int averageFrameSize, bool framesSinceLastAdaptation);

struct TVKScaledResolution
{
    // False when the region is empty: nothing is captured, so nothing is scaled.
    bool valid = false;
    QSize size;
    int paddingX = 0;
    int paddingY = 0;
    // Fitted width / region width; 0 when no scaling was considered.
    float factor = 0.0f;
    // True when the factor was above the threshold, so the region's own size is sent.
    bool keptBecauseFactorTooBig = false;
};
constexpr float cMaximumScaleFactor = 0.8f;
// The size the captured region is sent at and the padding that makes it encoder-friendly (width a
// multiple of 16, height of 2). A target with a 0 part counts as none; a negative part is none.
TVKScaledResolution gfComputeScaledResolution(QSize region, QSize maximum, QSize target,
                                              bool senderSideScaling);
