/*
 * Keeps the list of popups and stacks them from an anchor point next to the tray icon.
 * mpShowMessage reuses or creates a popup, puts it at the end of the list, lays out the stack and
 * shows the popup, or holds it in mvHeld while the icon is still waiting for its place. A timer
 * reads the icon's geometry once a second, and a changed anchor moves the stack. A popup that
 * starts to disappear gives up its space 250 ms later and is deleted once its fade ends. Held
 * popups are in mvMessages too, so removing one means taking it out of both lists.
 */
#include "UserMessageManager.h"

#include "MainWindowUserInterfaceElement.h"
#include "PopupAnchorSource.h"
#include "UserMessage.h"

#include "ICLoggerModel.h"

#include <algorithm>

UserMessageManager::UserMessageManager(QObject *parent, PopupAnchorSource *anchorSource)
    : QObject(parent), mvAnchorSource(anchorSource), mvAnchorTimer(this), mvPlacementWait(this),
      mvPlacementPoll(this)
{
    mvAnchorTimer.setInterval(1000);
    connect(&mvAnchorTimer, &QTimer::timeout, this, &UserMessageManager::mpOnCheckForStartPosTimeout);
    mvAnchorTimer.start();
    mvPlacementWait.setSingleShot(true);
    mvPlacementWait.setInterval(cPlacementWaitMs);
    connect(&mvPlacementWait, &QTimer::timeout, this, &UserMessageManager::mfCheckPlacement);
    mvPlacementPoll.setInterval(50);
    connect(&mvPlacementPoll, &QTimer::timeout, this, &UserMessageManager::mfCheckPlacement);
    // Started before the test, because mfAwaitingPlacement is false while this timer is idle.
    mvPlacementWait.start();
    if (mfAwaitingPlacement())
        mvPlacementPoll.start();
    else
        mvPlacementWait.stop();
    mfUpdateAnchor();
}

bool UserMessageManager::mfAwaitingPlacement() const
{
    // A hidden icon holds nothing back; only a visible one without its place does, and only while
    // the wait runs.
    return mvPlacementWait.isActive() && mvAnchorSource && mvAnchorSource->isIconVisible() &&
           !mvAnchorSource->isIconPlaced();
}

// The icon got its place, or the wait ran out: the anchor is taken as it is now, and the held popups
// appear there.
void UserMessageManager::mfCheckPlacement()
{
    // Both timers end up here. When the single-shot wait fires it is no longer active, so this
    // test lets the call through even if the icon has no place yet.
    if (mfAwaitingPlacement())
        return;
    mvPlacementWait.stop();
    mvPlacementPoll.stop();
    mfUpdateAnchor();
    const QList<QPair<UserMessage *, int>> held = mvHeld;
    // Emptied before the popups show, because mpCloseMessage takes an entry in mvHeld for a popup
    // that was never shown.
    mvHeld.clear();
    for (const auto &entry : held)
        entry.first->mpShow(entry.second);
}

// Removing the first match is enough: mpShowMessage calls this before it appends, so a popup is
// held at most once.
void UserMessageManager::mfForgetHeld(UserMessage *message)
{
    for (int i = 0; i < mvHeld.size(); ++i) {
        if (mvHeld.at(i).first == message) {
            mvHeld.removeAt(i);
            return;
        }
    }
}

UserMessageManager::~UserMessageManager()
{
    gfLog(gLogDebug, QStringLiteral("Destructing UserMessageManager. Number of remaining messages: %1.")
                         .arg(mvMessages.size()));
    // Popups already off the list and waiting for deleteLater are children of the manager and go
    // with it.
    qDeleteAll(mvMessages);
    mvMessages.clear();
}

UserMessage *UserMessageManager::mfFindMessage(const QString &id) const
{
    // A popup with an empty id cannot be addressed later.
    if (id.isEmpty())
        return nullptr;
    const auto found = std::find_if(mvMessages.begin(), mvMessages.end(),
                                    [&id](UserMessage *message) { return message->mpGetId() == id; });
    return found == mvMessages.end() ? nullptr : *found;
}

UserMessage *UserMessageManager::mfTakeReusableMessage(const QString &text, const QString &id)
{
    for (int i = 0; i < mvMessages.size(); ++i) {
        UserMessage *message = mvMessages.at(i);
        // Taken out of the list, so the caller has to append it again, which moves it to the far
        // end of the stack. A popup found by its text keeps the id it was created with.
        if (message->mpGetText() == text || (!id.isEmpty() && message->mpGetId() == id))
            return mvMessages.takeAt(i);
    }
    auto *message = new UserMessage(this, id);
    connect(message, &UserMessage::sgUserRequestedMessageClose, this,
            &UserMessageManager::mpOnUserRequestedMessageClose);
    connect(message, &UserMessage::sgReadyToBeRemoved, this,
            &UserMessageManager::mpOnMessageReadyToBeRemoved);
    connect(message, &UserMessage::sgDisappearing, this, &UserMessageManager::mpOnMessageDisappearing);
    return message;
}

void UserMessageManager::mpShowMessage(const QString &text, const QString &id, int displayTimeMs)
{
    if (mvClosingAll)
        return;
    const auto closed = mvClosedByUser.find(id);
    if (closed != mvClosedByUser.end()) {
        // The user closed this very text under this id, so it stays away. Another text under the
        // same id clears the note and shows.
        if (closed.value() == text)
            return;
        mvClosedByUser.erase(closed);
    }
    UserMessage *message = mfTakeReusableMessage(text, id);
    // Read now, because mpShow resets the flag.
    const bool wasDisappearing = message->mpIsDisappearing();
    mvMessages.append(message);
    message->mpSetText(text);
    // After the text, which decides the popup's height, and before mpShow, so the window appears
    // in its place.
    mfUpdateMessagePositions(false);
    if (mfAwaitingPlacement()) {
        // A repeated request replaces the held one, and with it the display time.
        mfForgetHeld(message);
        mvHeld.append({message, displayTimeMs});
        return;
    }
    message->mpShow(displayTimeMs);
    // A popup called back while fading out was left out of the layout above; it takes its place again.
    if (wasDisappearing)
        mfUpdateMessagePositions(false);
}

void UserMessageManager::mpCloseMessage(const QString &id)
{
    UserMessage *message = mfFindMessage(id);
    if (!message)
        return;
    // A shorter list after the call tells that the popup was being held.
    const int held = mvHeld.size();
    mfForgetHeld(message);
    // Never shown, it has nothing to fade out of.
    if (mvHeld.size() != held) {
        mvMessages.removeOne(message);
        message->deleteLater();
        return;
    }
    message->mpDisappear();
}

void UserMessageManager::mpCloseAllMessages()
{
    // Stays set, so mpShowMessage shows nothing from here on.
    mvClosingAll = true;
    for (const auto &entry : qAsConst(mvHeld)) {
        mvMessages.removeOne(entry.first);
        entry.first->deleteLater();
    }
    mvHeld.clear();
    // mpDisappear only starts fades and timers; popups leave mvMessages later, so the list does
    // not change under this loop.
    for (UserMessage *message : qAsConst(mvMessages))
        message->mpDisappear();
}

void UserMessageManager::mpSetMessageProgress(const QString &id, float percent)
{
    UserMessage *message = mfFindMessage(id);
    if (!message)
        return;
    message->mpSetProgress(percent);
    // The first progress value makes the popup 20 pixels taller, so the ones after it have to
    // move.
    mfUpdateMessagePositions(false);
}

void UserMessageManager::mpHideMessageProgress(const QString &id)
{
    if (UserMessage *message = mfFindMessage(id))
        message->mpHideProgress();
}

void UserMessageManager::mpSetMessageLink(const QString &id, const QString &link)
{
    if (UserMessage *message = mfFindMessage(id))
        message->mpSetLink(link);
}

void UserMessageManager::mpSetMessageColors(const QString &id, const QColor &border, const QColor &background)
{
    if (UserMessage *message = mfFindMessage(id))
        message->mpSetColors(border, background);
}

void UserMessageManager::mpOnCheckForStartPosTimeout()
{
    mfUpdateAnchor();
}

void UserMessageManager::mpOnUpdateMessagePositions()
{
    mfUpdateMessagePositions(false);
}

void UserMessageManager::mpOnMessageDisappearing()
{
    QTimer::singleShot(250, this, &UserMessageManager::mpOnUpdateMessagePositions);
}

void UserMessageManager::mpOnMessageReadyToBeRemoved()
{
    auto *message = qobject_cast<UserMessage *>(sender());
    // A popup no longer in the list has been dealt with already and is not deleted twice.
    if (!message || !mvMessages.removeOne(message))
        return;
    // Deferred, because this slot runs inside a signal of the popup itself.
    message->deleteLater();
    mfUpdateMessagePositions(false);
}

void UserMessageManager::mpOnUserRequestedMessageClose(QString aID, QString aMessage)
{
    mvClosedByUser.insert(aID, aMessage);
}

void UserMessageManager::mfUpdateMessagePositions(bool immediate)
{
    int offset = 0;
    for (UserMessage *message : qAsConst(mvMessages)) {
        if (message->mpIsDisappearing())
            continue;
        const MainWindowUserInterfaceElement *top = message->mpGetTopElement();
        const QRect geometry = top->mpGetGeometry();
        const int width = static_cast<int>(geometry.width() * top->mpGetScale());
        const int height = static_cast<int>(geometry.height() * top->mpGetScale());
        const int x = mvAnchorX - width / 2;
        // Mode 2 stacks downwards from the anchor, otherwise upwards. With the anchor at 1000 and
        // heights of 85 and 105, going up gives y = 915, then 1000 - 86 - 105 = 809, with one free
        // pixel between them.
        const int y = mvStackingMode == 2 ? mvAnchorY + offset : mvAnchorY - offset - height;
        message->mpMoveTo(x, y, immediate);
        offset += height + 1;
    }
}

void UserMessageManager::mfUpdateAnchor()
{
    // While the icon is hidden the last anchor stays in use.
    if (!mvAnchorSource || !mvAnchorSource->isIconVisible() || mfAwaitingPlacement())
        return;
    const QRect icon = mvAnchorSource->iconGeometry();
    const QPoint centre((icon.left() + icon.right()) / 2, (icon.top() + icon.bottom()) / 2);
    const QRect available = mvAnchorSource->availableGeometry(centre);
    const bool missing = icon == QRect();
    const bool wasValid = mvAnchorValid;
    mvAnchorValid = !missing && icon.top() > -100;

    int x, y, mode;
    // Without a place for the icon, the centre works out as (0, 0), and the stack goes to the
    // lower right of the screen found there.
    if (missing) {
        x = available.right() - 200;
        y = available.bottom() - 50;
        mode = 1;
    } else {
        // Keeps a 200 pixel wide popup on the screen.
        x = icon.left() + (icon.right() - icon.left() + 1) / 2;
        // With an area from 0 to 1919 and an icon centred at 1892, x becomes 1819, and a popup 200
        // wide covers 1719 to 1918.
        if (x > available.right() - 100)
            x = available.right() - 100;
        else if (x < available.left() + 100)
            x = available.left() + 100;
        // Against the middle of the available area, so a screen that does not start at y = 0 counts
        // its own top and bottom.
        if (centre.y() > available.top() + (available.bottom() - available.top() + 1) / 2) {
            // Ten pixels off the icon, but inside the available area: an icon top of 1056 and an
            // area ending at 1039 give 1039, not 1046.
            y = std::min(icon.top() - 10, available.bottom());
            mode = 1;
        } else {
            y = std::max(icon.bottom() + 10, available.top());
            mode = 2;
        }
    }
    if (x == mvAnchorX && y == mvAnchorY && mode == mvStackingMode)
        return;
    gfLog(gLogDebug, QStringLiteral("New tray icon geometry: X:%1 Y:%2 W:%3 H:%4")
                         .arg(icon.left())
                         .arg(icon.top())
                         .arg(icon.width())
                         .arg(icon.height()));
    mvAnchorX = x;
    mvAnchorY = y;
    mvStackingMode = mode;
    // The stack jumps if the previous reading gave no valid place, and slides otherwise.
    mfUpdateMessagePositions(!wasValid);
}
