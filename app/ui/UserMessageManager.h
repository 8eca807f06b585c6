#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QTimer>

class PopupAnchorSource;
class UserMessage;

// Shows the user's messages as popups stacked outward from the tray icon, one popup per identifier or
// text, and remembers which messages the user closed. All calls in the GUI thread.
class UserMessageManager : public QObject
{
    Q_OBJECT
public:
    // anchorSource is not owned and must outlive the manager. Computes the anchor at once and again
    // every 1000 ms. While the icon is visible but not yet placed by the tray host, and for at most
    // cPlacementWaitMs from construction, the anchor waits for it and popups are held back unshown,
    // so that none appears at a place it would leave a moment later.
    UserMessageManager(QObject *parent, PopupAnchorSource *anchorSource);
    static constexpr int cPlacementWaitMs = 5000;
    ~UserMessageManager() override;

    // Shows text under id for displayTimeMs (0 or less: until closed). A popup with the same text or
    // id is reused and moved to the far end of the stack. Nothing is shown when the user closed this
    // id while it showed this very text, nor after mpCloseAllMessages.
    void mpShowMessage(const QString &text, const QString &id, int displayTimeMs);
    void mpCloseMessage(const QString &id);
    void mpCloseAllMessages();
    void mpSetMessageProgress(const QString &id, float percent);
    void mpHideMessageProgress(const QString &id);
    // link is a local file or folder, opened by the first click on the popup's body.
    void mpSetMessageLink(const QString &id, const QString &link);
    void mpSetMessageColors(const QString &id, const QColor &border, const QColor &background);

    const QList<UserMessage *> &mpGetMessages() const { return mvMessages; }
    QPoint mpGetAnchor() const { return QPoint(mvAnchorX, mvAnchorY); }
    bool mpIsAnchorValid() const { return mvAnchorValid; }
    // 1: the stack grows upwards from the anchor; 2: downwards; 0 before the first anchor.
    int mpGetStackingMode() const { return mvStackingMode; }

private slots:
    void mpOnCheckForStartPosTimeout();
    void mpOnUpdateMessagePositions();
    void mpOnMessageDisappearing();
    void mpOnMessageReadyToBeRemoved();
    void mpOnUserRequestedMessageClose(QString aID, QString aMessage);

private:
    UserMessage *mfFindMessage(const QString &id) const;
    UserMessage *mfTakeReusableMessage(const QString &text, const QString &id);
    void mfUpdateMessagePositions(bool immediate);
    void mfUpdateAnchor();
    bool mfAwaitingPlacement() const;
    void mfCheckPlacement();
    void mfForgetHeld(UserMessage *message);

    QList<UserMessage *> mvMessages;
    int mvAnchorX = 0;
    int mvAnchorY = 0;
    bool mvAnchorValid = false;
    int mvStackingMode = 0;
    PopupAnchorSource *mvAnchorSource;
    QTimer mvAnchorTimer;
    // The bound of the wait for the icon's place, and the quick look for it while it runs.
    QTimer mvPlacementWait;
    QTimer mvPlacementPoll;
    // Shown while the wait ran: each with its display time, shown once the wait is over.
    QList<QPair<UserMessage *, int>> mvHeld;
    bool mvClosingAll = false;
    QMap<QString, QString> mvClosedByUser;
};
