#pragma once

#include <QString>

// The arithmetic behind the connection progress bar of the "status" popup. The bar measures nothing:
// it moves at a rate steered toward targets reached at known stages (the Button link is up, the
// Button reports error status 4 or 5) and gives up after 120 s in all or 30 s in one stage.

// Values of one run of the bar; a run starts when the Button link comes up.
struct ConnectionProgressRun
{
    float progress = 0.0f;  // percent
    float target = 0.0f;    // percent
    int lastAttemptTime = 0; // ms of the attempt clock at the previous check
};

// Values kept across runs for the life of the process.
struct ConnectionProgressMemory
{
    float rate = 0.0f;             // percent per ms
    bool firstStageTaken = false;  // the target 15 was taken once
    int lastErrorStatus = 0;       // the Button error status seen last
};

struct ConnectionProgressStep
{
    bool restartStageClock = false;
    bool giveUp = false;
};

namespace connectionprogress {
// 100 % in 120 s.
constexpr float kInitialRate = 1.0f / 1200.0f;
constexpr int kCheckIntervalMs = 100;
constexpr int kTotalLimitMs = 120000;
constexpr int kStageLimitMs = 30000;
constexpr float kMaximumStep = 25.0f;
} // namespace connectionprogress

// One check at attempt time aAttemptMs and stage time aStageMs (both of the clocks before this
// check). Updates the run and the memory; says whether the caller must restart its stage clock and
// whether the run gives up.
ConnectionProgressStep gfConnectionProgressStep(ConnectionProgressRun &aRun, ConnectionProgressMemory &aMemory,
                                                qint64 aAttemptMs, qint64 aStageMs, bool aButtonConnectedOnce,
                                                quint8 aButtonErrorStatus);
