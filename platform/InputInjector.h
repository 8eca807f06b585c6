#pragma once

#include <QChar>

#include <functional>
#include <memory>

namespace platform {

// Synthesised keyboard and mouse input on the local desktop, in the terms the remote-control code
// thinks in: virtual-key codes and the input flags below (the numbers a remote-control peer's key
// tables use). One injector belongs to one thread.
namespace InputFlags {
constexpr unsigned cMouseMove = 0x0001;
constexpr unsigned cLeftDown = 0x0002;
constexpr unsigned cLeftUp = 0x0004;
constexpr unsigned cRightDown = 0x0008;
constexpr unsigned cRightUp = 0x0010;
constexpr unsigned cMiddleDown = 0x0020;
constexpr unsigned cMiddleUp = 0x0040;
constexpr unsigned cWheel = 0x0800;
constexpr unsigned cAbsolute = 0x8000;

constexpr unsigned cExtendedKey = 0x0001;
constexpr unsigned cKeyUp = 0x0002;
constexpr unsigned cUnicode = 0x0004;
} // namespace InputFlags

struct MouseInput
{
    // Desktop pixels; a move only when the flags say so.
    int x = 0;
    int y = 0;
    // Wheel delta with cWheel: 120 is one notch away from the user.
    int wheel = 0;
    unsigned flags = 0;
};

struct KeyInput
{
    // 0 with cUnicode: then scanCode is the UTF-16 code unit to type.
    int virtualKey = 0;
    int scanCode = 0;
    unsigned flags = 0;
};

class InputInjector
{
public:
    virtual ~InputInjector() = default;

    // False when the input could not be inserted.
    virtual bool sendMouse(const MouseInput &input) = 0;
    virtual bool sendKey(const KeyInput &input) = 0;
    // The key that types the character on the current layout: virtual key in the low byte, the
    // modifiers it needs in the high byte (1 Shift, 2 Control, 4 Alt); -1 when no key types it.
    virtual int keyForCharacter(QChar character) = 0;
    // The hardware scan code of a virtual key; 0 when there is none.
    virtual int scanCode(int virtualKey) = 0;
    // Whether the key is held down right now.
    virtual bool isKeyDown(int virtualKey) = 0;
    virtual bool isCapsLockOn() = 0;
};

using InputInjectorFactory = std::function<std::unique_ptr<InputInjector>()>;

// A new injector from the installed factory; without one, XTest on the session's display (null when
// there is no display).
std::unique_ptr<InputInjector> createInputInjector();
// Replaces the factory (an empty one restores XTest). Tests hand out fakes.
void setInputInjectorFactory(InputInjectorFactory factory);

// Blocks or unblocks the local keyboard and mouse for the whole process; injected input still
// reaches the desktop. False when it cannot be done. Blocking twice or unblocking an unblocked input
// succeeds.
bool setLocalInputBlocked(bool blocked);
// Replaces the blocker (an empty one restores the session's). For tests.
void setLocalInputBlocker(std::function<bool(bool)> blocker);

} // namespace platform
