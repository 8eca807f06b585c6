#include <QHash>
#include <QList>

#include "X11InputInjector.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

// Virtual keys and the keysym each one types on the first level of the map.
const QHash<int, KeySym> &virtualKeySyms()
{
    static const QHash<int, KeySym> table = [] {
        QHash<int, KeySym> keys{
            {0x03, XK_Cancel},    {0x08, XK_BackSpace},    {0x09, XK_Tab},        {0x0C, XK_Clear},
            {0x0D, XK_Return},    {0x10, XK_Shift_L},      {0x11, XK_Control_L},  {0x12, XK_Alt_L},
            {0x13, XK_Pause},     {0x14, XK_Caps_Lock},    {0x1B, XK_Escape},     {0x20, XK_space},
            {0x21, XK_Prior},     {0x22, XK_Next},         {0x23, XK_End},        {0x24, XK_Home},
            {0x25, XK_Left},      {0x26, XK_Up},           {0x27, XK_Right},      {0x28, XK_Down},
            {0x2A, XK_Print},     {0x2C, XK_Print},        {0x2D, XK_Insert},     {0x2E, XK_Delete},
            {0x5B, XK_Super_L},   {0x5C, XK_Super_R},      {0x5D, XK_Menu},       {0x6A, XK_KP_Multiply},
            {0x6B, XK_KP_Add},    {0x6D, XK_KP_Subtract},  {0x6E, XK_KP_Decimal}, {0x6F, XK_KP_Divide},
            {0x90, XK_Num_Lock},  {0x91, XK_Scroll_Lock},  {0xA0, XK_Shift_L},    {0xA1, XK_Shift_R},
            {0xA2, XK_Control_L}, {0xA3, XK_Control_R},    {0xA4, XK_Alt_L},      {0xA5, XK_Alt_R},
            {0xBA, XK_semicolon}, {0xBB, XK_equal},        {0xBC, XK_comma},      {0xBD, XK_minus},
            {0xBE, XK_period},    {0xBF, XK_slash},        {0xC0, XK_grave},      {0xDB, XK_bracketleft},
            {0xDC, XK_backslash}, {0xDD, XK_bracketright}, {0xDE, XK_apostrophe}, {0xE2, XK_less}};
        for (int index = 0; index < 26; ++index)
            keys.insert(0x41 + index, XK_a + index);
        for (int index = 0; index < 10; ++index) {
            keys.insert(0x30 + index, XK_0 + index);
            keys.insert(0x60 + index, XK_KP_0 + index);
        }
        for (int index = 0; index < 24; ++index)
            keys.insert(0x70 + index, XK_F1 + index);
        return keys;
    }();
    return table;
}

const QHash<KeySym, int> &keySymVirtualKeys()
{
    static const QHash<KeySym, int> table = [] {
        QHash<KeySym, int> reverse;
        const QHash<int, KeySym> &forward = virtualKeySyms();
        for (auto entry = forward.constBegin(); entry != forward.constEnd(); ++entry) {
            if (!reverse.contains(entry.value()) || entry.key() < reverse.value(entry.value()))
                reverse.insert(entry.value(), entry.key());
        }
        return reverse;
    }();
    return table;
}

KeySym keySymForCharacter(ushort character)
{
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
        return character;
    return 0x01000000 | character;
}

// The other keysyms that count as the same modifier held down.
QList<KeySym> keySymsHeldAs(int virtualKey)
{
    switch (virtualKey) {
    case 0x10:
        return {XK_Shift_L, XK_Shift_R};
    case 0x11:
        return {XK_Control_L, XK_Control_R};
    case 0x12:
        return {XK_Alt_L, XK_Alt_R, XK_Meta_L};
    default: {
        const KeySym sym = virtualKeySyms().value(virtualKey, NoSymbol);
        return sym == NoSymbol ? QList<KeySym>() : QList<KeySym>{sym};
    }
    }
}

int findSpareKeycode(Display *display)
{
    int minimum = 0;
    int maximum = 0;
    XDisplayKeycodes(display, &minimum, &maximum);
    int perKeycode = 0;
    KeySym *map =
        XGetKeyboardMapping(display, static_cast<KeyCode>(minimum), maximum - minimum + 1, &perKeycode);
    if (!map)
        return 0;
    int spare = 0;
    for (int keycode = maximum; keycode >= minimum && spare == 0; --keycode) {
        bool empty = true;
        for (int level = 0; level < perKeycode; ++level)
            empty = empty && map[(keycode - minimum) * perKeycode + level] == NoSymbol;
        if (empty)
            spare = keycode;
    }
    XFree(map);
    return spare;
}

std::mutex gFactoryMutex;
InputInjectorFactory gFactory;

} // namespace

X11InputInjector::X11InputInjector(DisplayPtr display) : mvDisplay(std::move(display))
{
}

X11InputInjector::~X11InputInjector()
{
    if (mvBoundCharacter != 0 && mvCharacterHeld)
        mfSendCharacter(mvBoundCharacter, false);
    if (mvBoundCharacter != 0)
        mfRestoreSpareKey();
}

void X11InputInjector::mfRestoreWhenIdle()
{
    if (mvBoundCharacter != 0 && !mvCharacterHeld && mvReleasedAt.isValid() &&
        mvReleasedAt.elapsed() >= cSpareKeyHoldMs)
        mfRestoreSpareKey();
}

bool X11InputInjector::sendMouse(const MouseInput &input)
{
    mfRestoreWhenIdle();
    Display *display = mvDisplay.get();
    bool sent = true;
    if (input.flags & InputFlags::cMouseMove)
        sent = XTestFakeMotionEvent(display, -1, input.x, input.y, CurrentTime) && sent;
    const struct
    {
        unsigned down;
        unsigned up;
        unsigned button;
    } buttons[] = {{InputFlags::cLeftDown, InputFlags::cLeftUp, 1},
                   {InputFlags::cMiddleDown, InputFlags::cMiddleUp, 2},
                   {InputFlags::cRightDown, InputFlags::cRightUp, 3}};
    for (const auto &button : buttons) {
        if (input.flags & button.down)
            sent = XTestFakeButtonEvent(display, button.button, True, CurrentTime) && sent;
        if (input.flags & button.up)
            sent = XTestFakeButtonEvent(display, button.button, False, CurrentTime) && sent;
    }
    if ((input.flags & InputFlags::cWheel) && input.wheel != 0) {
        const unsigned button = input.wheel > 0 ? 4 : 5;
        const int clicks = std::max(1, std::abs(input.wheel) / 120);
        for (int click = 0; click < clicks; ++click) {
            sent = XTestFakeButtonEvent(display, button, True, CurrentTime) && sent;
            sent = XTestFakeButtonEvent(display, button, False, CurrentTime) && sent;
        }
    }
    XFlush(display);
    return sent;
}

bool X11InputInjector::sendKey(const KeyInput &input)
{
    const bool pressed = !(input.flags & InputFlags::cKeyUp);
    mfRestoreWhenIdle();
    if (input.flags & InputFlags::cUnicode)
        return mfSendCharacter(static_cast<ushort>(input.scanCode), pressed);
    const KeySym sym = virtualKeySyms().value(input.virtualKey, NoSymbol);
    const KeyCode keycode = sym == NoSymbol ? 0 : XKeysymToKeycode(mvDisplay.get(), sym);
    if (keycode == 0)
        return false;
    const bool sent = XTestFakeKeyEvent(mvDisplay.get(), keycode, pressed, CurrentTime);
    XSync(mvDisplay.get(), False);
    return sent;
}

bool X11InputInjector::mfSendCharacter(ushort character, bool pressed)
{
    Display *display = mvDisplay.get();
    if (!pressed) {
        if (character != mvBoundCharacter || !mvCharacterHeld)
            return true;
        const bool sent =
            XTestFakeKeyEvent(display, static_cast<unsigned>(mvSpareKeycode), False, CurrentTime);
        XSync(display, False);
        // Clients look the keysym up when they read the press, which may be later: the binding
        // stays a moment before the map is put back.
        mvCharacterHeld = false;
        mvReleasedAt.start();
        return sent;
    }
    if (mvBoundCharacter != 0 && mvCharacterHeld)
        mfSendCharacter(mvBoundCharacter, false);
    if (mvBoundCharacter != character) {
        if (mvBoundCharacter == 0) {
            if (mvSpareKeycode == 0)
                mvSpareKeycode = findSpareKeycode(display);
            if (mvSpareKeycode == 0)
                return false;
            int perKeycode = 0;
            KeySym *original =
                XGetKeyboardMapping(display, static_cast<KeyCode>(mvSpareKeycode), 1, &perKeycode);
            mvSpareOriginal.clear();
            for (int level = 0; original && level < perKeycode; ++level)
                mvSpareOriginal.append(original[level]);
            if (original)
                XFree(original);
        }
        KeySym both[2] = {keySymForCharacter(character), keySymForCharacter(character)};
        XChangeKeyboardMapping(display, mvSpareKeycode, 2, both, 1);
        XSync(display, False);
        mvBoundCharacter = character;
    }
    mvCharacterHeld = true;
    const bool sent = XTestFakeKeyEvent(display, static_cast<unsigned>(mvSpareKeycode), True, CurrentTime);
    XSync(display, False);
    return sent;
}

void X11InputInjector::mfRestoreSpareKey()
{
    if (mvSpareOriginal.isEmpty())
        mvSpareOriginal.append(NoSymbol);
    XChangeKeyboardMapping(mvDisplay.get(), mvSpareKeycode, mvSpareOriginal.size(), mvSpareOriginal.data(),
                           1);
    XSync(mvDisplay.get(), False);
    mvBoundCharacter = 0;
}

int X11InputInjector::keyForCharacter(QChar character)
{
    Display *display = mvDisplay.get();
    const KeySym sym = keySymForCharacter(character.unicode());
    const KeyCode keycode = XKeysymToKeycode(display, sym);
    if (keycode == 0)
        return -1;
    int shift = -1;
    if (XkbKeycodeToKeysym(display, keycode, 0, 0) == sym)
        shift = 0;
    else if (XkbKeycodeToKeysym(display, keycode, 0, 1) == sym)
        shift = 1;
    if (shift < 0)
        return -1;
    const int virtualKey = keySymVirtualKeys().value(XkbKeycodeToKeysym(display, keycode, 0, 0), 0);
    if (virtualKey == 0)
        return -1;
    return virtualKey | (shift << 8);
}

int X11InputInjector::scanCode(int virtualKey)
{
    const KeySym sym = virtualKeySyms().value(virtualKey, NoSymbol);
    return sym == NoSymbol ? 0 : XKeysymToKeycode(mvDisplay.get(), sym);
}

bool X11InputInjector::isKeyDown(int virtualKey)
{
    char keys[32] = {};
    XQueryKeymap(mvDisplay.get(), keys);
    for (KeySym sym : keySymsHeldAs(virtualKey)) {
        const KeyCode keycode = XKeysymToKeycode(mvDisplay.get(), sym);
        if (keycode != 0 && (keys[keycode / 8] & (1 << (keycode % 8))))
            return true;
    }
    return false;
}

bool X11InputInjector::isCapsLockOn()
{
    XkbStateRec state{};
    if (XkbGetState(mvDisplay.get(), XkbUseCoreKbd, &state) != Success)
        return false;
    return state.locked_mods & LockMask;
}

std::unique_ptr<InputInjector> createInputInjector()
{
    {
        std::lock_guard<std::mutex> lock(gFactoryMutex);
        if (gFactory)
            return gFactory();
    }
    DisplayPtr display = openDisplay();
    if (!display)
        return nullptr;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor))
        return nullptr;
    return std::make_unique<X11InputInjector>(std::move(display));
}

void setInputInjectorFactory(InputInjectorFactory factory)
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    gFactory = std::move(factory);
}

} // namespace platform
