// Placeholder for the session, desktop and capture-mode handling: it only stores what it is told and
// forwards the capture engine type. The complete handling replaces this file.
#include "ClientCore.h"

#include "BaseUnitConnectionThread.h"
#include "WindowsSessionInfo.h"

void ClientCore::mfConnectSessionWatcher() {}

void ClientCore::mfUpdateLocalCommunication() {}

void ClientCore::mfProbeCompositionAndCaptureMode() {}

void ClientCore::mpSetCapturingEngineType(TVKCapturingEngineType aType)
{
    if (aType == mvCapturingEngineType)
        return;
    mvCapturingEngineType = aType;
    if (mvConnectionThread)
        mvConnectionThread->mpSetCapturingEngineType(aType);
}

void ClientCore::mpOnSystemLocked()
{
    mvSystemLocked = true;
}

void ClientCore::mpOnUserLoggedOut()
{
    mvSystemLocked = true;
}

void ClientCore::mpOnSystemUnlocked()
{
    mvSystemLocked = false;
}

void ClientCore::mpOnUserLoggedIn()
{
    mvSystemLocked = false;
}

void ClientCore::mpOnConsoleConnected()
{
    mvConsoleConnected = true;
}

void ClientCore::mpOnConsoleDisconnected()
{
    mvConsoleConnected = false;
}

void ClientCore::mpOnCompositionChanged(bool aEnabled)
{
    mvCompositionEnabled = aEnabled;
}

void ClientCore::mpOnDesktopConfigChanged() {}

void ClientCore::mpOnNoLongerOnOriginalDesktop()
{
    mvOnOriginalDesktop = false;
}

void ClientCore::mpOnBackToOriginalDeskop()
{
    mvOnOriginalDesktop = true;
}

void ClientCore::mpOnNativeResolutionChanged(QSize aResolution)
{
    mvNativeResolution = aResolution;
}
