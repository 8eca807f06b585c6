/*
 * Draws a text bubble into a pixmap and shows it in a top element with two children, the bubble
 * and the close cross. Setters that change the look end in mfRender, which redraws the whole
 * bubble and fits the elements, the mask and the cursor to it. mpShow starts the display timer and
 * the fade-in; a timeout, a press on the cross or the manager leads to mpDisappear, and the end of
 * that fade-out emits sgReadyToBeRemoved. The manager moves the popup to its place before it first
 * shows it, and deletes it after that last signal.
 */
#include "UserMessage.h"

#include "MainWindowUserInterfaceElement.h"
#include "PixmapUserInterfaceElement.h"
#include "UserMessageManager.h"

#include "platform/DesktopComposition.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

const int cEaseOut = QTimeLine::EaseOutCurve;

// The pixels of image that are not fully transparent, as a region.
QRegion gfOpaqueRegion(const QImage &image)
{
    // In this format a row can be read as an array of QRgb, whatever format the pixmap delivered.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QRegion region;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        int x = 0;
        // Each run of pixels with some alpha becomes a rectangle one pixel high: a row with the
        // alphas 0, 9, 9, 0, 5 adds one at x = 1, two wide, and one at x = 4, one wide.
        while (x < argb.width()) {
            while (x < argb.width() && qAlpha(row[x]) == 0)
                ++x;
            const int start = x;
            while (x < argb.width() && qAlpha(row[x]) != 0)
                ++x;
            if (x > start)
                region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

} // namespace

UserMessage::UserMessage(UserMessageManager *manager, const QString &id)
    : QObject(manager), mvManager(manager),
      mvTopElement(new MainWindowUserInterfaceElement(nullptr, cWindowSize, cWindowSize)),
      mvMessageElement(new PixmapUserInterfaceElement(nullptr)),
      mvCloseElement(new PixmapUserInterfaceElement(nullptr)), mvDisplayTimer(this), mvId(id)
{
    mvTopElement->mpSetName(QStringLiteral("topelement"));
    mvMessageElement->mpSetName(QStringLiteral("messageelement"));
    mvCloseElement->mpSetName(QStringLiteral("closebuttonelement"));
    mvTopElement->mpAddElement(mvMessageElement);
    mvTopElement->mpAddElement(mvCloseElement);
    // The cross looks the same on each bubble, so it is drawn once; mfRender only moves it.
    mvCloseElement->mpSetPixmap(mfDrawCloseCross(), 0, cEaseOut);

    mvDisplayTimer.setSingleShot(true);
    connect(&mvDisplayTimer, &QTimer::timeout, this, &UserMessage::mpOnTimeout);
    connect(mvTopElement, &UserInterfaceElement::sgOpacityAnimationFinished, this,
            &UserMessage::mpOnOpacityAnimationFinished);
    connect(mvTopElement, &MainWindowUserInterfaceElement::sgMouseButtonPressed, this,
            &UserMessage::mpOnMouseButtonPressed);
    connect(mvTopElement, &MainWindowUserInterfaceElement::sgMouseButtonReleased, this,
            &UserMessage::mpOnMouseButtonReleased);
    connect(mvTopElement, &MainWindowUserInterfaceElement::sgMouseMoved, this,
            &UserMessage::mpOnMouseButtonMoved);

    // An element starts with an opacity target of 1, and setting the target it already has does
    // nothing. Without this step the fade to 1 in mpShow would never run.
    mvTopElement->mpSetOpacity(0.0f, 0, cEaseOut);
    mvTopElement->mpSetPosition(5, 5, 0, cEaseOut);
    // Until the first bubble is drawn the window covers (almost) nothing.
    mvTopElement->mpSetMask(QRegion(0, 0, 1, 1));
}

UserMessage::~UserMessage()
{
    // Detach the children first, so a repaint between the deferred deletions never reaches a deleted one.
    mvTopElement->mpRemoveElement(mvMessageElement);
    mvTopElement->mpRemoveElement(mvCloseElement);
    mvMessageElement->deleteLater();
    mvCloseElement->deleteLater();
    mvTopElement->deleteLater();
}

QPixmap UserMessage::mfDrawCloseCross()
{
    QPixmap cross(15, 15);
    // Alpha 1 everywhere, so the whole square counts as the close button's hit area.
    cross.fill(QColor(0, 0, 0, 1));
    QPainter painter(&cross);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(128, 128, 128, 255), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(5, 5, 10, 10);
    painter.drawLine(5, 10, 10, 5);
    return cross;
}

void UserMessage::mpSetText(const QString &text)
{
    if (text == mvText)
        return;
    mvText = text;
    // Reset before mfRender, which reads both: without the bar the bubble is 20 pixels lower in
    // height.
    mvProgressValue = 0;
    mvProgressShown = false;
    mfRender(true);
}

void UserMessage::mpSetLink(const QString &link)
{
    mvLink = link;
    // A link shows as underlined text and a pointing hand, so the bubble has to be drawn again.
    mfRender(false);
}

void UserMessage::mpSetProgress(float percent)
{
    // NaN is caught first, because std::clamp would pass it on and its conversion to int is
    // undefined. 99.9 becomes 99.
    const int value = std::isnan(percent) ? 0 : static_cast<int>(std::clamp(percent, 0.0f, 100.0f));
    // The first call makes the bubble taller and cross-fades to it. Later ones redraw only when
    // the whole percent changes, so going from 41.2 to 41.9 draws nothing.
    if (!mvProgressShown) {
        mvProgressShown = true;
        mvProgressValue = value;
        mfRender(true);
    } else if (value != mvProgressValue) {
        mvProgressValue = value;
        mfRender(false);
    }
}

void UserMessage::mpHideProgress()
{
    if (!mvProgressShown)
        return;
    mvProgressShown = false;
    mfRender(true);
}

void UserMessage::mpSetColors(const QColor &border, const QColor &background)
{
    if (border == mvBorderColor && background == mvBackgroundColor)
        return;
    mvBorderColor = border;
    mvBackgroundColor = background;
    mfRender(false);
}

void UserMessage::mpMoveTo(int x, int y, bool immediate)
{
    mvTopElement->mpSetPosition(x, y, mvShown && !immediate ? 250 : 0, cEaseOut);
    mvTopElement->mpRaise();
}

void UserMessage::mpShow(int displayTimeMs)
{
    // A popup called back while it fades out counts in the manager's layout again.
    mvDisappearing = false;
    mvDisplayTimeMs = displayTimeMs;
    // The display time includes the fade-in below: 5000 ms leave about 3000 at full opacity.
    if (displayTimeMs >= 1)
        mvDisplayTimer.start(displayTimeMs);
    // Placed by now: its first frame on the screen is where it belongs.
    mvTopElement->mpShowWindow();
    // If the popup is already shown or fading in, the target is 1 and this does nothing; otherwise
    // it fades from the opacity it has now.
    mvTopElement->mpSetOpacity(1.0f, 2000, cEaseOut);
    mvShown = true;
}

void UserMessage::mpDisappear()
{
    mvDisappearing = true;
    mvDisplayTimer.stop();
    // A popup that was never shown already has the target 0, so no fade runs and
    // sgReadyToBeRemoved never comes. That is why the manager deletes the popups it still holds
    // back itself.
    mvTopElement->mpSetOpacity(0.0f, 1000, cEaseOut);
    // Without a compositing manager a fading window cannot be drawn translucent: it darkens to a
    // black bubble, and the popups moving into its space 250 ms later leave it half covered. It goes
    // from the screen at once; the fade still runs and ends its life as before.
    if (platform::createDesktopComposition()->state() != 1)
        mvTopElement->mpHideWindow();
    emit sgDisappearing();
}

void UserMessage::mpRestartTimer()
{
    if (mvDisplayTimeMs > 0)
        mvDisplayTimer.start(mvDisplayTimeMs);
}

int UserMessage::mpGetRemainingTime() const
{
    // QTimer gives -1 while the timer is not running.
    return mvDisplayTimer.remainingTime();
}

void UserMessage::mpOnTimeout()
{
    mpDisappear();
}

void UserMessage::mpOnOpacityAnimationFinished()
{
    // The fade-in ends here too, so only an opacity of exactly 0 means the popup is gone.
    if (mvTopElement->mpGetOpacity() == 0.0f)
        emit sgReadyToBeRemoved();
}

void UserMessage::mpOnMouseButtonPressed(QPoint aPos)
{
    if (mvTopElement->mpElementAt(aPos.x(), aPos.y()) == mvCloseElement) {
        // Only this path tells the manager that the user closed the popup; after a timeout the
        // same text may appear again.
        emit sgUserRequestedMessageClose(mvId, mvText);
        mpDisappear();
        return;
    }
    if (mvLinkOpened)
        return;
    // A press pauses the display time; a release or a move then starts it again in full.
    mvDisplayTimer.stop();
    if (!mvLink.isEmpty()) {
        // The link is taken as a local file path, not as URL text. It opens once per popup,
        // whatever openUrl returns.
        QDesktopServices::openUrl(QUrl::fromLocalFile(mvLink));
        mvLinkOpened = true;
    }
}

void UserMessage::mpOnMouseButtonReleased(QPoint)
{
    mpRestartTimer();
}

void UserMessage::mpOnMouseButtonMoved(QPoint)
{
    mpRestartTimer();
}

UserMessage::Bubble UserMessage::mfDrawBubble() const
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(12);
    font.setUnderline(!mvLink.isEmpty());
    const QRect measured = QFontMetrics(font).boundingRect(QRect(10, 0, 190, 1000), Qt::TextWordWrap, mvText);
    const int textWidth = measured.width();
    // A text 150 wide and 15 high gives a bubble of 200 by 85, or 105 high with the bar, and a
    // text box at x = 25. Wrapping breaks only between words, so a single word of 240 pixels
    // widens the bubble to 260.
    const int width = std::max(200, textWidth + 20);
    const int height = measured.height() + 70 + (mvProgressShown ? 20 : 0);

    Bubble bubble;
    bubble.textBox = QRect((width - textWidth) / 2, 35, textWidth, measured.height());
    bubble.pixmap = QPixmap(width, height);
    bubble.pixmap.fill(Qt::transparent);
    QPainter painter(&bubble.pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(mvBorderColor, 1));
    painter.setBrush(mvBackgroundColor);
    painter.drawRoundedRect(QRectF(0, 0, width - 1, height - 1), 10, 10, Qt::AbsoluteSize);

    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(bubble.textBox, Qt::AlignCenter | Qt::TextWordWrap, mvText);

    if (mvProgressShown) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        const int barX = static_cast<int>((width - textWidth) * 0.5 - 10);
        // QRect::bottom() is the last row inside the box: for a text 15 high it is 49, which puts
        // the bar at 69.
        const int barY = bubble.textBox.bottom() + 20;
        bubble.barFrame = QRect(barX, barY, textWidth + 20, 10);
        painter.setPen(QColor(100, 100, 100, 255));
        painter.setBrush(Qt::black);
        painter.drawRect(bubble.barFrame);

        QLinearGradient gradient(0, barY + 1, 0, barY + 9);
        gradient.setColorAt(0, QColor(64, 64, 64));
        gradient.setColorAt(0.5, Qt::white);
        gradient.setColorAt(1, QColor(64, 64, 64));
        painter.setPen(Qt::black);
        painter.setBrush(gradient);
        const int fillX = static_cast<int>((width - textWidth) * 0.5 - 10 + 1);
        // Multiplied before dividing, as these are whole numbers: a text 150 wide at 50 percent
        // fills 168 * 50 / 100 = 84 pixels, and at 100 percent 168 of the frame's 170.
        painter.drawRect(fillX, barY + 1, (textWidth + 18) * mvProgressValue / 100, 8);
    }
    return bubble;
}

void UserMessage::mfRender(bool animate)
{
    const Bubble bubble = mfDrawBubble();
    const QSize size = bubble.pixmap.size();
    mvMessageElement->mpSetPixmap(bubble.pixmap, animate ? 500 : 0, cEaseOut);
    mvMessageElement->mpSetGeometry(QRect(QPoint(0, 0), size), 0, cEaseOut);
    mvCloseElement->mpSetGeometry(QRect(size.width() - 21, 5, 15, 15), 0, cEaseOut);
    // Keeps the corner the window is heading for, not the one it has now, so a redraw during a
    // move does not leave the popup halfway.
    mvTopElement->mpSetGeometry(QRect(mvTopElement->mpGetTargetGeometry().topLeft(), size), 0, cEaseOut);
    mvTopElement->mpSetScale(1.0f / mvSizeFactor, 0, cEaseOut);
    // Replaces the single pixel set in the constructor and follows each change of the bubble's
    // size.
    mvTopElement->mpSetMask(gfOpaqueRegion(bubble.pixmap.toImage()));
    if (mvLink.isEmpty())
        mvTopElement->mpUnsetCursor();
    else
        mvTopElement->mpSetCursor(Qt::PointingHandCursor);
}
