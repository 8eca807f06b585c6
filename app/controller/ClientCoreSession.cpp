#include "ClientCore.h"

#include "BaseUnitConnectionThread.h"
#include "GrabixPlatform.h"
#include "GrabixSettings.h"
#include "ICLoggerModel.h"
#include "TVKDesktop.h"
#include "TVKLocalCommunication.h"
#include "TrayIcon.h"
#include "WindowsSessionInfo.h"

#include <QProcessEnvironment>
#include <QVariant>

void ClientCore::mfConnectSessionWatcher()
{
    using W = WindowsSessionInfo;
    connect(mvSessionWatcher, &W::sgLoggedIn, this, &ClientCore::mpOnUserLoggedIn);
    connect(mvSessionWatcher, &W::sgLoggedOut, this, &ClientCore::mpOnUserLoggedOut);
    connect(mvSessionWatcher, &W::sgLocked, this, &ClientCore::mpOnSystemLocked);
    connect(mvSessionWatcher, &W::sgUnlocked, this, &ClientCore::mpOnSystemUnlocked);
    connect(mvSessionWatcher, &W::sgConsoleConnected, this, &ClientCore::mpOnConsoleConnected);
    connect(mvSessionWatcher, &W::sgConsoleDisconnected, this, &ClientCore::mpOnConsoleDisconnected);
    connect(mvSessionWatcher, &W::sgCompositionChanged, this, &ClientCore::mpOnCompositionChanged);
    connect(mvSessionWatcher, &W::sgDesktopConfigChanged, this, &ClientCore::mpOnDesktopConfigChanged);
}

void ClientCore::mpOnSystemLocked()
{
    mvSystemLocked = true;
    if (mvConnectionThread)
        mvConnectionThread->mpSetSystemIsLocked(true);
}

void ClientCore::mpOnUserLoggedOut()
{
    mpOnSystemLocked();
}

void ClientCore::mpOnSystemUnlocked()
{
    mvSystemLocked = false;
    if (mvConnectionThread)
        mvConnectionThread->mpSetSystemIsLocked(false);
}

void ClientCore::mpOnUserLoggedIn()
{
    mpOnSystemUnlocked();
}

void ClientCore::mpOnConsoleConnected()
{
    mvConsoleConnected = true;
    if (mvConnectionRequested && !mvExiting && !mvAuthenticationFailed)
        mpCreateBaseUnitConnection();
}

void ClientCore::mpOnConsoleDisconnected()
{
    mvConsoleConnected = false;
    mpClearBaseUnitConnection(true);
}

void ClientCore::mpOnDesktopConfigChanged()
{
    TVKDesktop::mpUpdateDesktopConfig();
    mvTrayIcon->mpUpdateContextMenu();
}

void ClientCore::mpOnNoLongerOnOriginalDesktop()
{
    mvOnOriginalDesktop = false;
    if (mvConnectionThread)
        mvConnectionThread->mpSetCurrentDesktopIsOriginalDesktop(false);
    mfUpdateLocalCommunication();
}

void ClientCore::mpOnBackToOriginalDeskop()
{
    mvOnOriginalDesktop = true;
    if (mvConnectionThread)
        mvConnectionThread->mpSetCurrentDesktopIsOriginalDesktop(true);
    mfUpdateLocalCommunication();
}

void ClientCore::mpOnNativeResolutionChanged(QSize aResolution)
{
    mvNativeResolution = aResolution;
    TVKDesktop::mpSetNativeResolution(aResolution.width(), aResolution.height());
}

// Off the original desktop no other desktop's instance may talk to this one, so the channel goes;
// back on it a new one either joins a server started meanwhile or becomes the server itself.
void ClientCore::mfUpdateLocalCommunication()
{
    if (!mvOnOriginalDesktop) {
        delete mvLocalCommunication;
        mvLocalCommunication = nullptr;
        return;
    }
    if (mvLocalCommunication)
        return;
    mvLocalCommunication = new TVKLocalCommunication(QString::fromLatin1(kSingleInstanceName));
    connect(mvLocalCommunication, &TVKLocalCommunication::sgMessageReceivedFromOtherInstance, this,
            &ClientCore::mpOnMessageReceivedFromAnotherInstance);
    mvLocalCommunication->mpStartCommunication(0);
}

void ClientCore::mpSetCapturingEngineType(TVKCapturingEngineType aType)
{
    if (aType == mvCapturingEngineType)
        return;
    mvCapturingEngineType = aType;
    if (mvConnectionThread)
        mvConnectionThread->mpSetCapturingEngineType(aType);
    switch (aType) {
    case TVKCapturingEngineTypeOwn:
        return;
    case TVKCapturingEngineTypeEngineBasic:
        mpShowUserMessage(tr("Default capture mode may capture faster but may lose some of the details.",
                             "Explanation of the default capture mode"),
                          QStringLiteral("capturemode"), 0);
        break;
    case TVKCapturingEngineTypeEngineAdvanced:
        mpShowUserMessage(tr("This capture mode may capture more details but may have a lower performance.",
                             "Explanation of the detailed capture mode"),
                          QStringLiteral("capturemode"), 0);
        break;
    default:
        mpShowUserMessage(tr("Unable to change capture mode",
                             "Error message saying that switching to a new capture mode has failed"),
                          QStringLiteral("capturemode"), 0);
        return;
    }
    // Where switching the engine switches the composition, that change is our own. Where the
    // composition cannot be switched (X11), the next change is the user's and must move the mode.
    mvSkipNextCompositionChange = GrabixGetPlatform().composition()->switchable();
}

void ClientCore::mpOnCompositionChanged(bool aEnabled)
{
    if (aEnabled == mvCompositionEnabled)
        return;
    mvCompositionEnabled = aEnabled;
    if (mvSkipNextCompositionChange) {
        mvSkipNextCompositionChange = false;
        return;
    }
    if (mvConnectionThread)
        mvConnectionThread->mpBackupComposition();
    mvTrayIcon->mpOnCaptureModeChanged(aEnabled);
}

void ClientCore::mfProbeCompositionAndCaptureMode()
{
    mvCompositionEnabled = IsVistaOrLater() && GetDwmComposition() == 1;
    BackupDwmComposition();
    const bool captureMore =
        QVariant(QProcessEnvironment::systemEnvironment().value(
                     QStringLiteral("LUMICASTER_CAPTUREMOREBYDEFAULT"), QStringLiteral("0")))
            .toBool();
    SetDwmComposition(captureMore);
    mvTrayIcon->mpOnCaptureModeChanged(captureMore);
}
