#pragma once

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QTimer>

class MainWindowUserInterfaceElement;
class PixmapUserInterfaceElement;
class UserMessageManager;

// One popup: a rounded bubble with a text, optionally a progress bar and a link, and a close cross,
// drawn on a top-level window of its own. It fades in when shown, fades out when its display time runs
// out or it is closed, and then asks its manager to remove it. GUI thread only.
class UserMessage : public QObject
{
    Q_OBJECT
public:
    static constexpr int cWindowSize = 450;

    UserMessage(UserMessageManager *manager, const QString &id);
    ~UserMessage() override;

    // A different text resets and hides the progress bar and cross-fades to the new bubble.
    void mpSetText(const QString &text);
    void mpSetLink(const QString &link);
    // Shows the progress bar with percent, truncated and kept within 0..100.
    void mpSetProgress(float percent);
    void mpHideProgress();
    void mpSetColors(const QColor &border, const QColor &background);
    // Moves the window's top-left to (x, y): animated over 250 ms once shown, unless immediate.
    void mpMoveTo(int x, int y, bool immediate);
    // Shows the popup for displayTimeMs (0 or less: until closed), fading it in; its window appears
    // with the first show, at the place the popup was moved to before.
    void mpShow(int displayTimeMs);
    void mpDisappear();
    // Counts the display time again from now, when it is positive.
    void mpRestartTimer();
    int mpGetRemainingTime() const;

    QString mpGetText() const { return mvText; }
    QString mpGetId() const { return mvId; }
    QString mpGetLink() const { return mvLink; }
    bool mpIsDisappearing() const { return mvDisappearing; }
    bool mpIsShown() const { return mvShown; }
    bool mpIsProgressShown() const { return mvProgressShown; }
    int mpGetProgress() const { return mvProgressValue; }
    int mpGetDisplayTime() const { return mvDisplayTimeMs; }
    bool mpIsTimerActive() const { return mvDisplayTimer.isActive(); }
    QColor mpGetBorderColor() const { return mvBorderColor; }
    QColor mpGetBackgroundColor() const { return mvBackgroundColor; }
    MainWindowUserInterfaceElement *mpGetTopElement() const { return mvTopElement; }
    PixmapUserInterfaceElement *mpGetMessageElement() const { return mvMessageElement; }
    PixmapUserInterfaceElement *mpGetCloseElement() const { return mvCloseElement; }

    // The bubble for this text, link state, colours and progress, with the text box it placed.
    struct Bubble
    {
        QPixmap pixmap;
        QRect textBox;
        QRect barFrame;
    };
    Bubble mfDrawBubble() const;

signals:
    void sgReadyToBeRemoved();
    void sgDisappearing();
    void sgUserRequestedMessageClose(QString aID, QString aMessage);

private slots:
    void mpOnTimeout();
    void mpOnOpacityAnimationFinished();
    void mpOnMouseButtonPressed(QPoint aPos);
    void mpOnMouseButtonReleased(QPoint aPos);
    void mpOnMouseButtonMoved(QPoint aPos);

private:
    void mfRender(bool animate);
    static QPixmap mfDrawCloseCross();

    UserMessageManager *mvManager;
    MainWindowUserInterfaceElement *mvTopElement;
    PixmapUserInterfaceElement *mvMessageElement;
    PixmapUserInterfaceElement *mvCloseElement;
    QTimer mvDisplayTimer;
    QString mvText;
    QString mvId;
    int mvDisplayTimeMs = -1;
    bool mvShown = false;
    bool mvProgressShown = false;
    int mvProgressValue = 0;
    QString mvLink;
    bool mvLinkOpened = false;
    QColor mvBorderColor{255, 255, 255, 80};
    QColor mvBackgroundColor{0, 0, 0, 200};
    float mvSizeFactor = 1.0f;
    bool mvDisappearing = false;
};
