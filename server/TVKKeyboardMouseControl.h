#pragma once

#include "TVKInputSink.h"

#include <QEvent>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>
#include <mutex>

class QTimer;
class TVKServerP;

namespace platform {
class InputInjector;
}

// One key-down and one key-up of the key, with its scan code and no other flag. Always true.
bool gfPressAndReleaseKey(platform::InputInjector *injector, int virtualKey);
// One key-down of the key with its scan code and the given flags (platform::InputFlags).
void gfSendKeyDown(platform::InputInjector *injector, int virtualKey, unsigned flags);

// Injects the Base Unit's remote input on the local desktop and blocks the local keyboard and mouse
// on request. Lives in the keyboard and mouse thread; one event at a time, so it needs no lock.
class TVKKeyboardMouseControl : public QObject
{
    Q_OBJECT
public:
    // Releases the modifier keys, as does the destructor.
    TVKKeyboardMouseControl();
    ~TVKKeyboardMouseControl() override;

    // x, y: desktop pixels. Always true.
    bool mpSendMouseEvent(bool left, bool middle, bool right, int x, int y, int wheel);
    // False only when nothing could be sent (no table entry and no text, or no injector).
    bool mpSendKeyEvent(int key, int modifiers, const QString &text, bool pressed);
    bool mpSimulateKeyCombination(const QString &name);
    bool mpBlockInput();
    bool mpUnblockInput();
    QString mpGetLastError() const { return mvLastError; }

private:
    bool mfSendKeyCombination(int vk1, int vk2, int vk3);
    bool mfSimulateCtrlAltDelete();
    void mfReleaseModifierKeys();
    void mfSwitchCapsLockOff();

    QString mvLastError;
    int mvLastX = 0;
    int mvLastY = 0;
    bool mvInputBlocked = false;
    bool mvLeft = false;
    bool mvMiddle = false;
    bool mvRight = false;
    QHash<int, int> mvKeyTable;
    QList<int> mvExtendedKeys;
    std::unique_ptr<platform::InputInjector> mvInjector;
};

// The events the keyboard and mouse thread's object executes, in the order posted.
class TVKSimulateKeyCombinationEvent : public QEvent
{
public:
    static constexpr QEvent::Type cType = static_cast<QEvent::Type>(1000);
    explicit TVKSimulateKeyCombinationEvent(const QString &name) : QEvent(cType), mvName(name) {}
    QString mvName;
};

class TVKSendKeyEvent : public QEvent
{
public:
    static constexpr QEvent::Type cType = static_cast<QEvent::Type>(1001);
    TVKSendKeyEvent(int key, int modifiers, const QString &text, bool pressed)
        : QEvent(cType), mvKey(key), mvModifiers(modifiers), mvText(text), mvPressed(pressed)
    {
    }
    int mvKey;
    int mvModifiers;
    QString mvText;
    bool mvPressed;
};

class TVKSendMouseEvent : public QEvent
{
public:
    static constexpr QEvent::Type cType = static_cast<QEvent::Type>(1002);
    TVKSendMouseEvent(bool left, bool middle, bool right, int x, int y, int wheel)
        : QEvent(cType), mvLeft(left), mvMiddle(middle), mvRight(right), mvX(x), mvY(y), mvWheel(wheel)
    {
    }
    bool mvLeft;
    bool mvMiddle;
    bool mvRight;
    int mvX;
    int mvY;
    int mvWheel;
};

class TVKBlockInputEvent : public QEvent
{
public:
    static constexpr QEvent::Type cType = static_cast<QEvent::Type>(1003);
    explicit TVKBlockInputEvent(bool block) : QEvent(cType), mvBlock(block) {}
    bool mvBlock;
};

// Created by the keyboard and mouse thread's run, in that thread: executes the posted events and
// checks the input desktop once a second.
class TVKKeyboardMouseControlThreadObject : public QObject
{
    Q_OBJECT
public:
    explicit TVKKeyboardMouseControlThreadObject(QObject *server);
    ~TVKKeyboardMouseControlThreadObject() override;

    bool event(QEvent *event) override;

private slots:
    void mpOnCheckInputDesktopTimeout();

private:
    TVKKeyboardMouseControl *mvControl;
    QObject *mvServer;
    QTimer *mvCheckTimer;
};

// The keyboard and mouse control thread: the server's handle on remote input. Lives in the server's
// thread, where every operation is called; the object executing the input lives in this thread while
// it runs. Requests posted while it does not run are dropped, except the blocking wish, which the
// 1000 ms timer posts again.
class TVKKeyboardMouseControlThread : public QThread, public TVKInputSink
{
    Q_OBJECT
public:
    // server: receives "restartKeyboardMouseControlThread" as a command event (not owned).
    explicit TVKKeyboardMouseControlThread(QObject *server);
    ~TVKKeyboardMouseControlThread() override;

    void mpStart();
    // Quits the event loop and waits for the thread to end.
    void mpStop();

    // TVKInputSink. The screen size is not needed: the injector takes desktop pixels.
    void mpSendMouseEvent(bool left, bool middle, bool right, int x, int y, int wheel, int screenWidth,
                          int screenHeight) override;
    void mpSendKeyEvent(int key, int modifiers, const QString &text, bool pressed) override;
    void mpSimulateKeyCombination(const QString &name) override;

    void mpBlockInput();
    void mpUnblockInput();
    bool mpGetBlockingWish() const { return mvBlockingWish; }
    // True once the running thread takes requests.
    bool mpIsAcceptingInput() const
    {
        std::lock_guard<std::mutex> lock(mvObjectMutex);
        return mvObject != nullptr;
    }

public slots:
    void mpOnInputBlockingTimerTimeout();

protected:
    void run() override;

private:
    void mfPost(QEvent *event);

    // Guards the thread object's pointer: run sets and clears it, the server's thread posts through it.
    mutable std::mutex mvObjectMutex;
    TVKKeyboardMouseControlThreadObject *mvObject = nullptr;
    QObject *mvServer;
    bool mvBlockingWish = false;
    QTimer *mvBlockingTimer;
};
