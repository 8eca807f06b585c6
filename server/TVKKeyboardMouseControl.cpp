#include "TVKKeyboardMouseControl.h"

#include "ICLoggerModel.h"
#include "TVKDesktop.h"
#include "TVKServerEvents.h"
#include "TVKServerSideChannel.h"
#include "platform/InputInjector.h"

#include "TVKVisibleMutexLocker.h"

#include <QTimer>

#include <cerrno>

namespace {

using namespace platform::InputFlags;

constexpr int cCheckIntervalMs = 1000;
constexpr int vkCancel = 0x03;
constexpr int vkTab = 0x09;
constexpr int vkReturn = 0x0D;
constexpr int vkShift = 0x10;
constexpr int vkControl = 0x11;
constexpr int vkMenu = 0x12;
constexpr int vkCapital = 0x14;
constexpr int vkEscape = 0x1B;
constexpr int vkSpace = 0x20;
constexpr int vkSnapshot = 0x2C;
constexpr int vkInsert = 0x2D;
constexpr int vkLeftWindows = 0x5B;
constexpr int vkF4 = 0x73;

QHash<int, int> keyTable()
{
    QHash<int, int> table{
        {Qt::Key_Escape, vkEscape}, {Qt::Key_Tab, vkTab},          {Qt::Key_Backtab, vkTab},
        {Qt::Key_Backspace, 0x08},  {Qt::Key_Return, vkReturn},    {Qt::Key_Enter, vkReturn},
        {Qt::Key_Insert, vkInsert}, {Qt::Key_Delete, 0x2E},        {Qt::Key_Pause, 0x13},
        {Qt::Key_Print, 0x2A},      {Qt::Key_Clear, 0x0C},         {Qt::Key_Home, 0x24},
        {Qt::Key_End, 0x23},        {Qt::Key_Left, 0x25},          {Qt::Key_Up, 0x26},
        {Qt::Key_Right, 0x27},      {Qt::Key_Down, 0x28},          {Qt::Key_PageUp, 0x21},
        {Qt::Key_PageDown, 0x22},   {Qt::Key_Shift, vkShift},      {Qt::Key_Control, vkControl},
        {Qt::Key_Alt, vkMenu},      {Qt::Key_CapsLock, vkCapital}, {Qt::Key_NumLock, 0x90},
        {Qt::Key_ScrollLock, 0x91}, {Qt::Key_Cancel, vkCancel}};
    for (int index = 0; index < 24; ++index)
        table.insert(Qt::Key_F1 + index, 0x70 + index);
    return table;
}

bool isLetterOrDigit(QChar c)
{
    const ushort code = c.unicode();
    if (code < 128)
        return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9');
    return c.isLetterOrNumber();
}

// Holds one modifier key in the state one key event needs and puts it back afterwards.
class TVKModifierKeyGuard
{
public:
    TVKModifierKeyGuard(platform::InputInjector *injector, int virtualKey, bool extended)
        : mvInjector(injector), mvVirtualKey(virtualKey), mvExtended(extended)
    {
    }
    ~TVKModifierKeyGuard()
    {
        if (mvPressed)
            mfSend(cKeyUp);
        else if (mvReleased)
            gfSendKeyDown(mvInjector, mvVirtualKey, mvExtended ? cExtendedKey : 0);
    }
    void mpPress()
    {
        if (mvInjector->isKeyDown(mvVirtualKey))
            return;
        mfSend(0);
        mvPressed = true;
    }
    void mpRelease()
    {
        if (!mvInjector->isKeyDown(mvVirtualKey))
            return;
        mfSend(cKeyUp);
        mvReleased = true;
    }

private:
    void mfSend(unsigned flags)
    {
        mvInjector->sendKey(
            {mvVirtualKey, mvInjector->scanCode(mvVirtualKey), flags | (mvExtended ? cExtendedKey : 0u)});
    }

    platform::InputInjector *mvInjector;
    int mvVirtualKey;
    bool mvExtended;
    bool mvPressed = false;
    bool mvReleased = false;
};

} // namespace

bool gfPressAndReleaseKey(platform::InputInjector *injector, int virtualKey)
{
    const int scanCode = injector->scanCode(virtualKey);
    injector->sendKey({virtualKey, scanCode, 0});
    injector->sendKey({virtualKey, scanCode, cKeyUp});
    return true;
}

void gfSendKeyDown(platform::InputInjector *injector, int virtualKey, unsigned flags)
{
    injector->sendKey({virtualKey, injector->scanCode(virtualKey), flags});
}

TVKKeyboardMouseControl::TVKKeyboardMouseControl()
    : mvKeyTable(keyTable()), mvExtendedKeys{0x2E, 0x24, 0x25, 0x26, 0x27, 0x28, 0x21, 0x22,
                                             0x23, 0x2D, 0x03, 0x0D, 0x6F, 0x11, 0xA5},
      mvInjector(platform::createInputInjector())
{
    if (!mvInjector)
        gfLog(gLogError,
              QStringLiteral("[TVKKeyboardMouseControl] No input can be injected on this desktop."));
    mfReleaseModifierKeys();
}

TVKKeyboardMouseControl::~TVKKeyboardMouseControl()
{
    mfReleaseModifierKeys();
    // The block belongs to the thread that set it: when it ends, the local user gets the input back.
    mpUnblockInput();
}

bool TVKKeyboardMouseControl::mpSendMouseEvent(bool left, bool middle, bool right, int x, int y, int wheel)
{
    mvLastError.clear();
    platform::MouseInput input;
    input.flags = cAbsolute;
    if (x != mvLastX || y != mvLastY) {
        mvLastX = x;
        mvLastY = y;
        input.x = x;
        input.y = y;
        input.flags |= cMouseMove;
    }
    if (left != mvLeft)
        input.flags |= left ? cLeftDown : cLeftUp;
    if (right != mvRight)
        input.flags |= right ? cRightDown : cRightUp;
    if (middle != mvMiddle)
        input.flags |= middle ? cMiddleDown : cMiddleUp;
    if (wheel != 0) {
        input.flags |= cWheel;
        input.wheel = wheel;
    }
    if (mvInjector)
        mvInjector->sendMouse(input);
    mvLeft = left;
    mvMiddle = middle;
    mvRight = right;
    return true;
}

void TVKKeyboardMouseControl::mfSwitchCapsLockOff()
{
    if (mvInjector->isCapsLockOn())
        gfPressAndReleaseKey(mvInjector.get(), vkCapital);
}

bool TVKKeyboardMouseControl::mpSendKeyEvent(int key, int modifiers, const QString &text, bool pressed)
{
    if (!mvInjector)
        return false;
    mfSwitchCapsLockOff();
    mvLastError.clear();
    const bool remoteShift = modifiers & Qt::ShiftModifier;
    const bool remoteControl = modifiers & Qt::ControlModifier;
    const bool remoteAlt = modifiers & Qt::AltModifier;

    platform::KeyInput input;
    bool forcing = false;
    int required = 0;
    const auto entry = mvKeyTable.constFind(key);
    if (entry != mvKeyTable.constEnd()) {
        input.virtualKey = entry.value();
        input.scanCode = mvInjector->scanCode(input.virtualKey);
        input.flags = mvExtendedKeys.contains(input.virtualKey) ? cExtendedKey : 0u;
    } else {
        if (text.isEmpty())
            return false;
        const QChar c = text.at(0);
        const int scan = mvInjector->keyForCharacter(c);
        if (scan != -1) {
            input.virtualKey = scan & 0xff;
            input.scanCode = mvInjector->scanCode(input.virtualKey);
            forcing = true;
            required = (scan >> 8) & 0xff;
            if (isLetterOrDigit(c)) {
                required |= remoteControl ? 2 : 0;
                required |= remoteAlt ? 4 : 0;
            }
        } else {
            input.virtualKey = 0;
            input.scanCode = c.unicode();
            input.flags = cUnicode;
            forcing = remoteShift || remoteControl || remoteAlt;
            required = (remoteShift ? 1 : 0) | (remoteControl ? 2 : 0) | (remoteAlt ? 4 : 0);
        }
    }
    if (!pressed)
        input.flags |= cKeyUp;

    // Declared in press order, so they are restored in reverse: Shift, Alt, Control.
    TVKModifierKeyGuard control(mvInjector.get(), vkControl, mvExtendedKeys.contains(vkControl));
    TVKModifierKeyGuard alt(mvInjector.get(), vkMenu, mvExtendedKeys.contains(vkMenu));
    TVKModifierKeyGuard shift(mvInjector.get(), vkShift, mvExtendedKeys.contains(vkShift));
    if (pressed && forcing) {
        (required & 2) ? control.mpPress() : control.mpRelease();
        (required & 4) ? alt.mpPress() : alt.mpRelease();
        if (required & 1)
            shift.mpPress();
        else if (input.virtualKey != vkSpace)
            shift.mpRelease();
    }
    if (!mvInjector->sendKey(input))
        mvLastError = gfGetWindowsErrorMessage(errno);
    return true;
}

bool TVKKeyboardMouseControl::mfSendKeyCombination(int vk1, int vk2, int vk3)
{
    if (!mvInjector)
        return false;
    QList<int> keys{vk1, vk2};
    if (vk3 != 0)
        keys.append(vk3);
    for (int key : keys)
        mvInjector->sendKey({key, 0, 0});
    for (auto key = keys.crbegin(); key != keys.crend(); ++key)
        mvInjector->sendKey({*key, 0, cKeyUp});
    return true;
}

bool TVKKeyboardMouseControl::mfSimulateCtrlAltDelete()
{
    // The secure attention sequence cannot be synthesised on this desktop; like the newer systems'
    // branch it fails at once without an error text.
    mvLastError.clear();
    return false;
}

bool TVKKeyboardMouseControl::mpSimulateKeyCombination(const QString &name)
{
    struct Combination
    {
        const char *name;
        int vk1;
        int vk2;
        int vk3;
    };
    static const Combination plain[] = {{"winMenu", vkControl, vkEscape, 0},
                                        {"ctrlEsc", vkControl, vkEscape, 0},
                                        {"winLock", vkLeftWindows, 0x4C, 0},
                                        {"ctrlShiftEsc", vkControl, vkShift, vkEscape},
                                        {"winD", vkLeftWindows, 0x44, 0},
                                        {"altEsc", vkMenu, vkEscape, 0},
                                        {"altTab", vkMenu, vkTab, 0},
                                        {"altSpace", vkMenu, vkSpace, 0},
                                        {"altPrintScr", vkMenu, vkSnapshot, 0},
                                        {"winE", vkLeftWindows, 0x45, 0},
                                        {"winR", vkLeftWindows, 0x52, 0},
                                        {"winF", vkLeftWindows, 0x46, 0},
                                        {"altF4", vkMenu, vkF4, 0},
                                        {"ctrlAltInsert", vkControl, vkMenu, vkInsert}};
    for (const Combination &combination : plain) {
        if (name == QLatin1String(combination.name))
            return mfSendKeyCombination(combination.vk1, combination.vk2, combination.vk3);
    }
    if (name == QLatin1String("printScr"))
        return mvInjector && gfPressAndReleaseKey(mvInjector.get(), vkSnapshot);
    if (name == QLatin1String("ctrlAltDel"))
        return mfSimulateCtrlAltDelete();
    if (name == QLatin1String("doubleCtrlAltDel"))
        return mfSimulateCtrlAltDelete() && mfSimulateCtrlAltDelete();
    if (name == QLatin1String("doubleCtrlAltInsert")) {
        const bool first = mfSendKeyCombination(vkControl, vkMenu, vkInsert);
        const bool second = mfSendKeyCombination(vkControl, vkMenu, vkInsert);
        return first && second;
    }
    return false;
}

void TVKKeyboardMouseControl::mfReleaseModifierKeys()
{
    for (int key : {Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Control, Qt::Key_Meta})
        mpSendKeyEvent(key, 0, QString(), false);
}

bool TVKKeyboardMouseControl::mpBlockInput()
{
    if (mvInputBlocked)
        return true;
    mvLastError.clear();
    mvInputBlocked = true;
    return TVKDesktop::mpBlockInput(true);
}

bool TVKKeyboardMouseControl::mpUnblockInput()
{
    if (!mvInputBlocked)
        return true;
    mvLastError.clear();
    mvInputBlocked = false;
    return TVKDesktop::mpBlockInput(false);
}

TVKKeyboardMouseControlThreadObject::TVKKeyboardMouseControlThreadObject(QObject *server)
    : mvControl(new TVKKeyboardMouseControl()), mvServer(server), mvCheckTimer(new QTimer(this))
{
    QString error;
    TVKDesktop::mpSwitchToInputDesktop(error);
    connect(mvCheckTimer, &QTimer::timeout, this,
            &TVKKeyboardMouseControlThreadObject::mpOnCheckInputDesktopTimeout);
    mvCheckTimer->start(cCheckIntervalMs);
}

TVKKeyboardMouseControlThreadObject::~TVKKeyboardMouseControlThreadObject()
{
    delete mvControl;
}

bool TVKKeyboardMouseControlThreadObject::event(QEvent *event)
{
    gfAcceptPostedEvent(event);
    switch (static_cast<int>(event->type())) {
    case TVKSimulateKeyCombinationEvent::cType: {
        const QString name = static_cast<TVKSimulateKeyCombinationEvent *>(event)->mvName;
        if (!mvControl->mpSimulateKeyCombination(name)) {
            QString line = QStringLiteral("Executing key combination <<%1>> failed.").arg(name);
            if (!mvControl->mpGetLastError().isEmpty())
                line += QStringLiteral("Error: %1").arg(mvControl->mpGetLastError());
            gfLog(gLogError, line);
        }
        break;
    }
    case TVKSendKeyEvent::cType: {
        auto *key = static_cast<TVKSendKeyEvent *>(event);
        mvControl->mpSendKeyEvent(key->mvKey, key->mvModifiers, key->mvText, key->mvPressed);
        break;
    }
    case TVKSendMouseEvent::cType: {
        auto *mouse = static_cast<TVKSendMouseEvent *>(event);
        mvControl->mpSendMouseEvent(mouse->mvLeft, mouse->mvMiddle, mouse->mvRight, mouse->mvX, mouse->mvY,
                                    mouse->mvWheel);
        break;
    }
    case TVKBlockInputEvent::cType:
        if (static_cast<TVKBlockInputEvent *>(event)->mvBlock)
            mvControl->mpBlockInput();
        else
            mvControl->mpUnblockInput();
        break;
    default:
        break;
    }
    return QObject::event(event);
}

void TVKKeyboardMouseControlThreadObject::mpOnCheckInputDesktopTimeout()
{
    if (TVKDesktop::mpIsThreadOnInputDesktop())
        return;
    gfLog(gLogDebug,
          QStringLiteral(
              "Input desktop is different from thread desktop. Restarting screen grabbing threads."));
    gfPostVisibleEvent(mvServer, new TVKCommandEvent(QStringLiteral("restartKeyboardMouseControlThread")));
}

TVKKeyboardMouseControlThread::TVKKeyboardMouseControlThread(QObject *server)
    : mvServer(server), mvBlockingTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("TVKKeyboardMouseControlThread"));
    connect(mvBlockingTimer, &QTimer::timeout, this,
            &TVKKeyboardMouseControlThread::mpOnInputBlockingTimerTimeout);
    mvBlockingTimer->start(cCheckIntervalMs);
}

TVKKeyboardMouseControlThread::~TVKKeyboardMouseControlThread()
{
    mpStop();
}

void TVKKeyboardMouseControlThread::mpStart()
{
    if (!isRunning())
        start(QThread::InheritPriority);
}

void TVKKeyboardMouseControlThread::mpStop()
{
    if (!isRunning())
        return;
    quit();
    wait();
    gfVisibleHandOverAcquire(this);
}

void TVKKeyboardMouseControlThread::run()
{
    auto *object = new TVKKeyboardMouseControlThreadObject(mvServer);
    {
        std::lock_guard<std::mutex> lock(mvObjectMutex);
        mvObject = object;
    }
    exec();
    {
        std::lock_guard<std::mutex> lock(mvObjectMutex);
        mvObject = nullptr;
    }
    delete object;
    gfVisibleHandOverRelease(this);
}

void TVKKeyboardMouseControlThread::mfPost(QEvent *event)
{
    std::lock_guard<std::mutex> lock(mvObjectMutex);
    if (mvObject)
        gfPostVisibleEvent(mvObject, event);
    else
        delete event;
}

void TVKKeyboardMouseControlThread::mpSendMouseEvent(bool left, bool middle, bool right, int x, int y,
                                                     int wheel, int, int)
{
    mfPost(new TVKSendMouseEvent(left, middle, right, x, y, wheel));
}

void TVKKeyboardMouseControlThread::mpSendKeyEvent(int key, int modifiers, const QString &text, bool pressed)
{
    mfPost(new TVKSendKeyEvent(key, modifiers, text, pressed));
}

void TVKKeyboardMouseControlThread::mpSimulateKeyCombination(const QString &name)
{
    mfPost(new TVKSimulateKeyCombinationEvent(name));
}

void TVKKeyboardMouseControlThread::mpBlockInput()
{
    mvBlockingWish = true;
    mpOnInputBlockingTimerTimeout();
}

void TVKKeyboardMouseControlThread::mpUnblockInput()
{
    mvBlockingWish = false;
    mpOnInputBlockingTimerTimeout();
}

void TVKKeyboardMouseControlThread::mpOnInputBlockingTimerTimeout()
{
    mfPost(new TVKBlockInputEvent(mvBlockingWish));
}
