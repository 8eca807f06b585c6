#pragma once

#include "platform/InputInjector.h"

#include <QElapsedTimer>
#include <QVector>

// Xlib's macros clash with Qt's names, so it comes after every Qt header.
#include "platform/linux/X11Display.h"

namespace platform {

// Remote input through XTest on a display connection of its own. Motion in desktop pixels; buttons 1
// to 3 and the wheel as buttons 4 and 5, one click per 120. Virtual keys become keysyms and then
// the keycodes of the current map; a character no key types is bound to a spare keycode, and the map
// is put back once the key has been up for a moment (clients read the keysym when they handle the
// press) and when the injector goes.
class X11InputInjector : public InputInjector
{
public:
    explicit X11InputInjector(DisplayPtr display);
    ~X11InputInjector() override;

    bool sendMouse(const MouseInput &input) override;
    bool sendKey(const KeyInput &input) override;
    int keyForCharacter(QChar character) override;
    int scanCode(int virtualKey) override;
    bool isKeyDown(int virtualKey) override;
    bool isCapsLockOn() override;

private:
    bool mfSendCharacter(ushort character, bool pressed);
    void mfRestoreSpareKey();
    void mfRestoreWhenIdle();

    static constexpr qint64 cSpareKeyHoldMs = 500;

    DisplayPtr mvDisplay;
    int mvSpareKeycode = 0;
    QVector<KeySym> mvSpareOriginal;
    ushort mvBoundCharacter = 0;
    bool mvCharacterHeld = false;
    QElapsedTimer mvReleasedAt;
};

} // namespace platform
