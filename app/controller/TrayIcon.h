#pragma once

#include "TVKDesktopConfig.h"

#include <QList>
#include <QMetaType>
#include <QSystemTrayIcon>

class AboutDialog;
class ClientCore;
class QAction;
class QIcon;
class QMenu;
class QTimer;
class RotatedPixmapSet;
class SharedDesktopDialog;

// The data of a "Shared Desktop" menu entry: which desktop to capture, and for an extended one the
// display path's id (0 when not given).
struct TVKExtDesktopRequest
{
    TVKExtendedDesktopMode mode = TVKMainDesktop;
    int screenId = 0;

    // {0, 0} when the variant neither holds a request nor converts to one.
    static TVKExtDesktopRequest mpFromVariant(const QVariant &aValue);
};
Q_DECLARE_METATYPE(TVKExtDesktopRequest)

// The application's icon in the notification area: its picture tells whether the client is connected
// and sharing, its tooltip carries the controller's status line and its menu starts and stops sharing,
// picks the capture mode and the shared desktop, opens the About dialog and ends the program. Reads all
// state from the controller. GUI thread only.
class TrayIcon : public QSystemTrayIcon
{
    Q_OBJECT
public:
    static constexpr int kSlowIconIntervalMs = 5000;
    static constexpr int kFastIconIntervalMs = 100;
    static constexpr int kSharingFrames = 30;

    // Not visible until mpShow.
    explicit TrayIcon(ClientCore *aController);
    ~TrayIcon() override;

    void mpShow();
    // Also closes the About dialog.
    void mpHide();
    // Rebuilds the menu now, open or not.
    void mpUpdateContextMenu();

    QMenu *mpGetMenu() const { return mvMenu; }
    int mpGetMenuGeneration() const { return mvMenuGeneration; }
    int mpGetActivatedGeneration() const { return mvActivatedGeneration; }
    int mpGetIconInterval() const;
    int mpGetFrameIndex() const { return mvFrameIndex; }
    const RotatedPixmapSet *mpGetSharingAnimation() const { return mvSharingAnimation; }
    AboutDialog *mpGetAboutDialog() const { return mvAboutDialog; }
    SharedDesktopDialog *mpGetSharedDesktopDialog() const { return mvSharedDesktopDialog; }

public slots:
    void mpOnStateChanged();
    void mpOnUpdateMenuTimeout();
    void mpOnUpdateIconTimeout();
    void mpOnTrayIconActivated(QSystemTrayIcon::ActivationReason aReason);
    void mpOnMenuAboutToShow();
    void mpOnAddToDisplay();
    void mpOnShowMeOnly();
    void mpOnRemoveFromDisplay();
    void mpOnAbout();
    void mpOnExit();
    // Ticked: the advanced capture engine (3); else the basic one (2). Rebuilds the menu.
    void mpOnCaptureModeChanged(bool aChecked);
    void mpOnDesktopModeChanged();

private:
    void mfCreateSharingAnimation();
    void mfLoadIcons();
    void mfUpdateIcon();
    void mfSetIconInterval(bool aFast);
    // True when the sender is an action of the menu generation the user last opened.
    bool mfIsCurrentAction() const;
    QAction *mfAddTaggedAction(const QString &aText, void (TrayIcon::*aSlot)());
    void mfAddDesktopMenu();

    ClientCore *mvController;
    QMenu *mvMenu = nullptr;
    QIcon *mvGrayIcon = nullptr;
    QIcon *mvWhiteIcon = nullptr;
    QIcon *mvSharingIcon = nullptr;
    QTimer *mvMenuTimer = nullptr;
    QTimer *mvIconTimer = nullptr;
    int mvFrameIndex = 0;
    AboutDialog *mvAboutDialog = nullptr;
    SharedDesktopDialog *mvSharedDesktopDialog = nullptr;
    int mvMenuGeneration = 0;
    int mvActivatedGeneration = 0;
    RotatedPixmapSet *mvSharingAnimation = nullptr;
    bool mvFastTimer = false;
    QList<QObject *> mvMenuObjects;
};
