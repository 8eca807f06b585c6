#include "TrayIcon.h"

#include "AboutDialog.h"
#include "ClientCore.h"
#include "ICLoggerModel.h"
#include "RotatedPixmapSet.h"
#include "SharedDesktopDialog.h"
#include "TVKDesktop.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QTimer>

namespace {
constexpr int kMenuRetryMs = 500;
constexpr int kDialogMinimumSide = 300;
constexpr int kExitDelayMs = 1000;

// Windows 7 or later: always so here.
bool gfIsWindows7OrLater()
{
    return true;
}

bool gfIsOnDisplay(BaseUnitConnection::OnDisplayState aState)
{
    return aState == BaseUnitConnection::ONDISPLAY || aState == BaseUnitConnection::ADDINGTODISPLAY;
}

// Base Units that cannot show a single user full screen.
bool gfOffersMeOnly(const QString &aProductName)
{
    return aProductName != QLatin1String("RVM-3") && aProductName != QLatin1String("RV-310");
}

const int gvRequestTypeId = qRegisterMetaType<TVKExtDesktopRequest>("TVKExtDesktopRequest");
} // namespace

TVKExtDesktopRequest TVKExtDesktopRequest::mpFromVariant(const QVariant &aValue)
{
    if (aValue.userType() == gvRequestTypeId || aValue.canConvert<TVKExtDesktopRequest>())
        return aValue.value<TVKExtDesktopRequest>();
    return TVKExtDesktopRequest();
}

TrayIcon::TrayIcon(ClientCore *aController) : QSystemTrayIcon(aController), mvController(aController)
{
    connect(this, &QSystemTrayIcon::activated, this, &TrayIcon::mpOnTrayIconActivated);
    connect(mvController, &ClientCore::sgStateChanged, this, &TrayIcon::mpOnStateChanged);

    mvMenuTimer = new QTimer(this);
    mvMenuTimer->setSingleShot(true);
    connect(mvMenuTimer, &QTimer::timeout, this, &TrayIcon::mpOnUpdateMenuTimeout);
    mvIconTimer = new QTimer(this);
    mvIconTimer->setInterval(kSlowIconIntervalMs);
    connect(mvIconTimer, &QTimer::timeout, this, &TrayIcon::mpOnUpdateIconTimeout);
    mvIconTimer->start();
    mvFrameIndex = 0;

    mfCreateSharingAnimation();

    mvMenu = new QMenu(QStringLiteral("menu"));
    // Some tray hosts never report an activation; opening the menu counts as one.
    connect(mvMenu, &QMenu::aboutToShow, this, &TrayIcon::mpOnMenuAboutToShow);
    mpUpdateContextMenu();
    setContextMenu(mvMenu);
    mfLoadIcons();
    mfUpdateIcon();

    if (mvMenu->isVisible()) {
        mvMenuTimer->start(kMenuRetryMs);
    } else {
        mpUpdateContextMenu();
        mfUpdateIcon();
    }
}

TrayIcon::~TrayIcon()
{
    delete mvAboutDialog;
    delete mvSharedDesktopDialog;
    qDeleteAll(mvMenuObjects);
    mvMenuObjects.clear();
    setContextMenu(nullptr);
    delete mvMenu;
    delete mvGrayIcon;
    delete mvWhiteIcon;
    delete mvSharingIcon;
    delete mvSharingAnimation;
}

void TrayIcon::mfCreateSharingAnimation()
{
    mvSharingAnimation = new RotatedPixmapSet(QStringLiteral(":/trayicon_red.png"), kSharingFrames);
}

void TrayIcon::mfLoadIcons()
{
    mvGrayIcon = new QIcon(QStringLiteral(":/trayicon_gray.png"));
    mvWhiteIcon = new QIcon(QStringLiteral(":/trayicon_white.png"));
    mvSharingIcon = new QIcon(QStringLiteral(":/trayicon_red.png"));
}

void TrayIcon::mpShow()
{
    gfLog(gLogDebug, QStringLiteral("Showing tray icon."));
    static bool warned = false;
    if (!warned && !QSystemTrayIcon::isSystemTrayAvailable()) {
        warned = true;
        gfLog(gLogWarn, QStringLiteral("No system tray is available; the tray icon appears once a tray host starts."));
    }
    setVisible(true);
}

void TrayIcon::mpHide()
{
    gfLog(gLogDebug, QStringLiteral("Hiding tray icon."));
    setIcon(QIcon());
    hide();
    if (mvAboutDialog)
        mvAboutDialog->close();
}

int TrayIcon::mpGetIconInterval() const
{
    return mvIconTimer->interval();
}

// --- menu ------------------------------------------------------------------------------------------------

QAction *TrayIcon::mfAddTaggedAction(const QString &aText, void (TrayIcon::*aSlot)())
{
    auto *action = new QAction(aText, mvMenu);
    action->setData(mvMenuGeneration);
    connect(action, &QAction::triggered, this, aSlot);
    mvMenuObjects.append(action);
    mvMenu->addAction(action);
    return action;
}

void TrayIcon::mpUpdateContextMenu()
{
    ++mvMenuGeneration;
    for (QObject *object : qAsConst(mvMenuObjects))
        object->deleteLater();
    mvMenuObjects.clear();
    mvMenu->clear();

    if (mvController->mpIsConnectedWithBaseUnit()) {
        if (gfIsOnDisplay(mvController->mpGetOnDisplayState()))
            mfAddTaggedAction(tr("Stop sharing"), &TrayIcon::mpOnRemoveFromDisplay);
        else
            mfAddTaggedAction(tr("Start sharing"), &TrayIcon::mpOnAddToDisplay);
        if (gfOffersMeOnly(mvController->mpGetBaseUnitProductName()))
            mfAddTaggedAction(tr("Show me fullscreen"), &TrayIcon::mpOnShowMeOnly);
        mvMenu->addSeparator();
    }
    if (mvController->mpIsConnectedWithBaseUnit()) {
        QAction *captureMore = mvMenu->addAction(QStringLiteral("Capture more"), this, SLOT(mpOnCaptureModeChanged(bool)));
        captureMore->setCheckable(true);
        captureMore->setChecked(mvController->mpGetCapturingEngineType() == TVKCapturingEngineTypeEngineAdvanced);
        mfAddDesktopMenu();
    }
    mfAddTaggedAction(tr("About %1...").arg(QLatin1String(ClientCore::kApplicationName)), &TrayIcon::mpOnAbout);
    mvMenu->addSeparator();
    mfAddTaggedAction(tr("Exit"), &TrayIcon::mpOnExit);
}

void TrayIcon::mfAddDesktopMenu()
{
    const TVKDesktopConfig config = TVKDesktop::mpGetDesktopConfig();
    if (!config.extendedDesktopSupported && !gfIsWindows7OrLater())
        return;
    auto *submenu = new QMenu(tr("Shared Desktop", "Menu to select which desktop is shown on the display"));
    mvMenuObjects.append(submenu);
    auto addEntry = [&](const QString &aText, bool aCheckable, bool aChecked, TVKExtDesktopRequest aRequest) {
        QAction *action = submenu->addAction(aText);
        action->setCheckable(aCheckable);
        action->setChecked(aChecked);
        action->setEnabled(true);
        action->setData(QVariant::fromValue(aRequest));
        connect(action, &QAction::triggered, this, &TrayIcon::mpOnDesktopModeChanged);
    };
    if (config.paths.size() == 1) {
        addEntry(tr("Primary", "Menu option that selects the primary desktop to be shown on the display"), true,
                 config.mode == TVKMainDesktop, {TVKMainDesktop, 0});
        addEntry(tr("Extended", "Menu option that selects the extended desktop to be shown on the display"),
                 config.extendedDesktopSupported, config.mode == TVKExtendedDesktop, {TVKExtendedDesktop, 0});
    } else {
        for (const TVKDesktopPath &path : config.paths) {
            const QString name = path.deviceName;
            QString text;
            if (path.primary)
                text = QStringLiteral("Primary (") + name + QLatin1Char(')');
            else if (path.virtualScreen)
                text = QStringLiteral("Virtual Extended (") + name + QLatin1Char(')');
            else
                text = QStringLiteral("Extended (") + name + QLatin1Char(')');
            const TVKExtDesktopRequest request =
                path.primary ? TVKExtDesktopRequest{TVKMainDesktop, 0} : TVKExtDesktopRequest{TVKExtendedDesktop, path.id};
            addEntry(text, true, path.id == config.capturedId, request);
        }
    }
    mvMenu->addMenu(submenu);
    mvMenu->addSeparator();
}

// --- icon and tooltip ------------------------------------------------------------------------------------

void TrayIcon::mfSetIconInterval(bool aFast)
{
    if (aFast == mvFastTimer)
        return;
    mvIconTimer->setInterval(aFast ? kFastIconIntervalMs : kSlowIconIntervalMs);
    mvFastTimer = aFast;
}

void TrayIcon::mfUpdateIcon()
{
    if (!mvController->mpIsConnectedWithBaseUnit()) {
        setIcon(*mvGrayIcon);
        mfSetIconInterval(false);
    } else if (gfIsOnDisplay(mvController->mpGetOnDisplayState())) {
        mvFrameIndex = (mvFrameIndex + 1) % mvSharingAnimation->mpGetCount();
        *mvSharingIcon = QIcon(mvSharingAnimation->mpGetPixmap(static_cast<unsigned int>(mvFrameIndex)));
        mfSetIconInterval(true);
        setIcon(*mvSharingIcon);
    } else {
        setIcon(*mvWhiteIcon);
        mfSetIconInterval(false);
    }
}

void TrayIcon::mpOnStateChanged()
{
    QString status;
    bool warning = false;
    mvController->mpGetStatusText(status, warning);
    const QString name = QLatin1String(ClientCore::kApplicationName);
    setToolTip(status.isEmpty() ? name : QStringLiteral("%1\n%2").arg(name, status));
    mvMenuTimer->start(1);
}

void TrayIcon::mpOnUpdateMenuTimeout()
{
    if (mvMenu->isVisible()) {
        mvMenuTimer->start(kMenuRetryMs);
        return;
    }
    mpUpdateContextMenu();
    mfUpdateIcon();
}

void TrayIcon::mpOnUpdateIconTimeout()
{
    mfUpdateIcon();
}

// --- entries ---------------------------------------------------------------------------------------------

void TrayIcon::mpOnTrayIconActivated(QSystemTrayIcon::ActivationReason)
{
    mvActivatedGeneration = mvMenuGeneration;
}

void TrayIcon::mpOnMenuAboutToShow()
{
    mvActivatedGeneration = mvMenuGeneration;
}

bool TrayIcon::mfIsCurrentAction() const
{
    const auto *action = qobject_cast<const QAction *>(sender());
    return action && action->data().toInt() == mvActivatedGeneration;
}

void TrayIcon::mpOnAddToDisplay()
{
    if (mfIsCurrentAction())
        mvController->mpAddToDisplay(false);
}

void TrayIcon::mpOnShowMeOnly()
{
    if (mfIsCurrentAction())
        mvController->mpAddToDisplay(true);
}

void TrayIcon::mpOnRemoveFromDisplay()
{
    if (mfIsCurrentAction())
        mvController->mpRemoveFromDisplay();
}

void TrayIcon::mpOnAbout()
{
    if (!mfIsCurrentAction())
        return;
    if (!mvAboutDialog)
        mvAboutDialog = new AboutDialog(nullptr, mvController);
    mvAboutDialog->setMinimumSize(kDialogMinimumSide, kDialogMinimumSide);
    mvAboutDialog->show();
}

void TrayIcon::mpOnExit()
{
    if (!mfIsCurrentAction())
        return;
    gfLog(gLogDebug, QStringLiteral("Tray icon exit menu item clicked."));
    mvController->mpRemoveFromDisplay();
    QTimer::singleShot(kExitDelayMs, mvController, &ClientCore::mpExit);
}

void TrayIcon::mpOnCaptureModeChanged(bool aChecked)
{
    mvController->mpSetCapturingEngineType(aChecked ? TVKCapturingEngineTypeEngineAdvanced
                                                    : TVKCapturingEngineTypeEngineBasic);
    mpUpdateContextMenu();
}

void TrayIcon::mpOnDesktopModeChanged()
{
    const auto *action = qobject_cast<const QAction *>(sender());
    if (!action)
        return;
    const TVKExtDesktopRequest request = TVKExtDesktopRequest::mpFromVariant(action->data());
    const bool done = TVKDesktop::mpSetExtendedDesktopMode(request.mode, request.screenId);
    if (done || !gfIsWindows7OrLater() || request.mode != TVKExtendedDesktop) {
        mpUpdateContextMenu();
        return;
    }
    if (!mvSharedDesktopDialog)
        mvSharedDesktopDialog = new SharedDesktopDialog(nullptr, mvController);
    mvSharedDesktopDialog->setMinimumSize(kDialogMinimumSide, kDialogMinimumSide);
    mvSharedDesktopDialog->show();
}
