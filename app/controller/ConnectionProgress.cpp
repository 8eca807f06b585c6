#include "ConnectionProgress.h"

#include <algorithm>

ConnectionProgressStep gfConnectionProgressStep(ConnectionProgressRun &aRun, ConnectionProgressMemory &aMemory,
                                                qint64 aAttemptMs, qint64 aStageMs, bool aButtonConnectedOnce,
                                                quint8 aButtonErrorStatus)
{
    ConnectionProgressStep result;
    const qint64 t = aAttemptMs;
    if (t == 0)
        aMemory.rate = connectionprogress::kInitialRate;
    if (!aMemory.firstStageTaken && aButtonConnectedOnce) {
        aRun.target = 15.0f;
        aMemory.firstStageTaken = true;
        result.restartStageClock = true;
    }
    if (aButtonErrorStatus != aMemory.lastErrorStatus) {
        aMemory.lastErrorStatus = aButtonErrorStatus;
        result.restartStageClock = true;
    }
    if (t != 0 && aButtonErrorStatus == 4) {
        aRun.target = 50.0f;
        aMemory.rate = 50.0f / static_cast<float>(t);
    } else if (t != 0 && aButtonErrorStatus == 5) {
        aRun.target = 75.0f;
        aMemory.rate = 75.0f / static_cast<float>(t);
    }
    const float factor = std::clamp(1.0f - (aRun.progress - aRun.target) / 25.0f, 0.0f, 2.0f);
    float step = aMemory.rate * factor * static_cast<float>(t - aRun.lastAttemptTime);
    step = std::min(step, connectionprogress::kMaximumStep);
    aRun.lastAttemptTime = static_cast<int>(t);
    aRun.progress += step;

    const qint64 s = result.restartStageClock ? 0 : aStageMs;
    result.giveUp = t > connectionprogress::kTotalLimitMs || s > connectionprogress::kStageLimitMs;
    return result;
}
