// The connection progress bar and the "status" popup.
#include "ClientCore.h"

#include "UserMessageManager.h"

#include <QElapsedTimer>
#include <QTimer>

ConnectionProgressMemory ClientCore::mvProgressMemory;

// Only differences between readings matter, so every stored start time must come from this same
// clock. The built-in clock starts at the first call and is shared by all later ones.
qint64 ClientCore::mfNowMs() const
{
    if (mvEnvironment.monotonicClock)
        return mvEnvironment.monotonicClock();
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

void ClientCore::mpGetStatusText(QString &aText, bool &aWarning) const
{
    aWarning = false;
    switch (mvState) {
    case INACTIVE:
        aText = mvConnectionRequested ? tr("Connecting to Base Unit...") : QString();
        break;
    case WAITINGFORDONGLE:
        // A connection rebuilt after the Base Unit could not be reached waits a moment for the link to
        // a Button that never left; the user is still being connected.
        aText = mvButtonLinkHeldOver ? tr("Connecting to Base Unit...") : tr("Waiting for Lumicaster Button");
        break;
    case CONNECTINGWITHBASEUNIT:
        aText = tr("Connecting to Base Unit...");
        break;
    case READYTOSHARE:
        aText = mvMeetingRoomName.isEmpty() ? tr("Ready to share")
                                            : tr("Ready to share on %1").arg(mfGetShortMeetingRoomName(mvMeetingRoomName));
        break;
    case SHARING:
        aText = mvMeetingRoomName.isEmpty() ? tr("Sharing")
                                            : tr("Sharing on %1").arg(mfGetShortMeetingRoomName(mvMeetingRoomName));
        break;
    case AUTHENTICATIONFAILED:
        aText = tr("Connection failed. Please pair the Lumicaster Button again with the Base Unit.");
        break;
    }
}

// The text is empty only when inactive with no connection requested; the popup is then closed
// rather than shown blank.
void ClientCore::mfShowStatusMessage()
{
    QString text;
    bool warning = false;
    mpGetStatusText(text, warning);
    if (text.isEmpty())
        mvUserMessageManager->mpCloseMessage(QStringLiteral("status"));
    else
        mpShowUserMessage(text, QStringLiteral("status"), 0);
}

void ClientCore::mfStartConnectionProgress()
{
    // A second start during a run is ignored, so the run keeps its clocks and progress.
    if (mvProgressRunning)
        return;
    mvProgress = ConnectionProgressRun();
    mvProgressRunning = true;
    // A run whose first check comes a millisecond late would otherwise keep the previous run's rate.
    mvProgressMemory.rate = connectionprogress::kInitialRate;
    mvAttemptStart = mfNowMs();
    mvStageStart = mfNowMs();
    // The timer starts before the immediate check below, because that check may give up and stop
    // it; started afterwards, it would keep ticking with no run.
    mvCheckTimer->start();
    mvProgress.lastAttemptTime = static_cast<int>(mfNowMs() - mvAttemptStart);
    mpOnCheckGlobalConnection();
}

// Takes away the bar but leaves the status text in place. Clearing the flag is what lets a later
// start begin a new run.
void ClientCore::mfStopConnectionProgress()
{
    mvProgressRunning = false;
    mvCheckTimer->stop();
    mvUserMessageManager->mpHideMessageProgress(QStringLiteral("status"));
}

void ClientCore::mpOnCheckGlobalConnection()
{
    // One reading serves both ages. With the attempt begun at 1000, the stage at 4000 and now at
    // 6000, the step gets 5000 and 2000; if it restarts the stage clock, a check at 6500 passes
    // 5500 and 500.
    const qint64 now = mfNowMs();
    const ConnectionProgressStep step = gfConnectionProgressStep(
        mvProgress, mvProgressMemory, now - mvAttemptStart, now - mvStageStart, mvButtonConnectedOnce, mvButtonErrorStatus);
    if (step.restartStageClock)
        mvStageStart = now;
    if (step.giveUp) {
        const QString text = mvButtonConnectedOnce
                                 ? tr("Could not connect to Base Unit. Please check if the Base Unit is switched on.")
                                 : tr("Could not connect with Lumicaster Button. Please plug in the Button.");
        // Shown under its own ID, so hiding the progress of "status" next does not touch it. The
        // early return keeps the bar from being set again after the stop.
        mpShowUserMessage(text, QStringLiteral("couldnotconnecttobutton"), 10000);
        mfStopConnectionProgress();
        return;
    }
    // The text is worked out afresh at each check, so a changed state shows by the next one. It
    // goes before the progress, which is addressed to the same message ID.
    mfShowStatusMessage();
    mvUserMessageManager->mpSetMessageProgress(QStringLiteral("status"), mvProgress.progress);
}
