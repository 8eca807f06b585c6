// Button presses and the on-display state of BaseUnitConnection.

#include "BaseUnitConnection.h"

#include "ICLoggerModel.h"
#include "Protocol.h"
#include "TransportBase.h"

#include <QTimer>

void BaseUnitConnection::mpOnDongleButtonPressed(gTime nEventTime)
{
    gfLog(gLogDebug, QStringLiteral("Dongle button pressed."));
    mfOnDongleButton(true, nEventTime);
}

void BaseUnitConnection::mpOnDongleButtonReleased(gTime nEventTime)
{
    gfLog(gLogDebug, QStringLiteral("Dongle button released."));
    mfOnDongleButton(false, nEventTime);
}

void BaseUnitConnection::mfOnDongleButton(bool aPressed, gTime aEventTime)
{
    if (!aPressed) {
        const bool followsPress = mvPressed;
        if (followsPress)
            gfLog(gLogDebug, QStringLiteral("<<<********* BUTTON RELEASED"));
        else
            gfLog(gLogWarn, QStringLiteral("<<<********* BUTTON RELEASED: already released?!!"));
        mvPressed = false;
        mpPressTimer->stop();
        // The hold tick may not have had its turn yet when this thread lagged behind the Button.
        if (followsPress && !mvLongClickDone && mfReleaseEndsLongPress(aEventTime))
            mfOnLongClick();
        else if (followsPress && !mvQuickRepress && !mvLongClickDone)
            mfOnSingleClick();
        mvQuickRepress = false;
        mvLongClickDone = false;
        return;
    }
    // The Button sends 0 when it has no time of its own; its clock and ours only meet in differences.
    const gTime time = aEventTime != 0 ? aEventTime : gfGetElapsedMilliseconds();
    if (mvPressed)
        gfLog(gLogWarn, QStringLiteral(">>>********* BUTTON PRESSED: already pressed?!!"));
    else
        gfLog(gLogDebug, QStringLiteral(">>>********* BUTTON PRESSED"));
    mvPressed = true;
    if (gTime(time - mvLastPressTime) < kQuickRepressMs)
        mvQuickRepress = true;
    mpPressTimer->stop();
    mvLastPressTime = time;
    mvPressButtonTime = aEventTime;
    mvHoldProgress = 0;
    mvHoldStart = gfGetElapsedMilliseconds();
    mpPressTimer->start();
}

void BaseUnitConnection::mpOnDongleButtonPressTimeout()
{
    const quint32 held = gfGetElapsedMilliseconds() - mvHoldStart;
    mvHoldProgress = quint32(qMin(100.0, held * 100.0 / kLongClickMs));
    if (mvHoldProgress < 100)
        return;
    mpPressTimer->stop();
    // Decided behind whatever already waits in the queue: when this thread was busy for longer than a
    // long press, a release may be waiting there, and its own time says whether it was a click.
    const gTime press = mvLastPressTime;
    QMetaObject::invokeMethod(
        this,
        [this, press] {
            if (mvPressed && !mvLongClickDone && mvLastPressTime == press)
                mfOnLongClick();
        },
        Qt::QueuedConnection);
}

bool BaseUnitConnection::mfReleaseEndsLongPress(gTime aReleaseTime) const
{
    return aReleaseTime != 0 && mvPressButtonTime != 0 &&
           gTime(aReleaseTime - mvPressButtonTime) >= gTime(kLongClickMs);
}

void BaseUnitConnection::mfOnLongClick()
{
    mvLongClickDone = true;
    gfLog(gLogDebug, QStringLiteral("************ LONG CLICK! Only me on display."));
    mpAddToDisplay(true);
}

void BaseUnitConnection::mfCancelPress()
{
    mpPressTimer->stop();
    mvPressed = false;
    mvQuickRepress = false;
    mvLongClickDone = false;
}

void BaseUnitConnection::mfOnSingleClick()
{
    if (mvOnDisplayState == NOTONDISPLAY || mvOnDisplayState == REMOVINGFROMDISPLAY) {
        gfLog(gLogDebug, QStringLiteral("************ SINGLE CLICK! Add me to display."));
        mpAddToDisplay(false);
    } else {
        gfLog(gLogDebug, QStringLiteral("************ SINGLE CLICK! Remove me from display."));
        mpRemoveFromDisplay();
    }
}

void BaseUnitConnection::mpAddToDisplay(bool aMeOnly)
{
    if (!mfDriverConnected() || mvSystemLocked || !mvCurrentDesktopIsOriginal)
        return;
    gfLog(gLogInfo, aMeOnly ? QStringLiteral("Sending request to put image on display in fullscreen mode.")
                            : QStringLiteral("Sending request to put image on display."));
    mpProtocol->mpAddToDisplay(aMeOnly);
    mfSetOnDisplayState(ADDINGTODISPLAY);
}

void BaseUnitConnection::mpRemoveFromDisplay()
{
    if (!mpProtocol || (mvOnDisplayState != ONDISPLAY && mvOnDisplayState != ADDINGTODISPLAY))
        return;
    mpProtocol->mpRemoveFromDisplay();
    mfSetOnDisplayState(REMOVINGFROMDISPLAY);
    gfLog(gLogInfo, QStringLiteral("Sending request to remove image from display."));
}

void BaseUnitConnection::mfSetOnDisplayState(OnDisplayState aState)
{
    if (aState == mvOnDisplayState)
        return;
    mvOnDisplayState = aState;
    emit sgDisplayStateChanged(aState);
    mpUpdateState();
    gfLog(gLogInfo, QStringLiteral("New 'on display' state: ") + mfOnDisplayStateName(aState));
}

void BaseUnitConnection::mpIsOnDisplay()
{
    mfSetOnDisplayState(ONDISPLAY);
}

void BaseUnitConnection::mpIsNotOnDisplay()
{
    mfSetOnDisplayState(NOTONDISPLAY);
}

void BaseUnitConnection::mpSetSystemIsLocked(bool aIsLocked)
{
    if (aIsLocked == mvSystemLocked)
        return;
    mvSystemLocked = aIsLocked;
    if (aIsLocked) {
        gfLog(gLogDebug, QStringLiteral("System is locked, requesting remove from display"));
        mpRemoveFromDisplay();
    }
    mpUpdateState();
}

void BaseUnitConnection::mpSetCurrentDesktopIsOriginalDesktop(bool aIsOriginal)
{
    if (aIsOriginal == mvCurrentDesktopIsOriginal)
        return;
    mvCurrentDesktopIsOriginal = aIsOriginal;
    if (!aIsOriginal) {
        gfLog(gLogDebug,
              QStringLiteral("Current desktop is not original desktop, requesting remove from display"));
        mpRemoveFromDisplay();
    }
    mpUpdateState();
}
