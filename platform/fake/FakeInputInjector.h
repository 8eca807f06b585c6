#pragma once

#include "platform/InputInjector.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>
#include <mutex>

namespace platform {

// Records the injected input as text lines and plays a small keyboard: a key map for characters,
// keys held down and Caps Lock. Pressing and releasing keys updates what is held, and VK_CAPITAL
// toggles Caps Lock, so a sequence behaves as on a real desktop. The state is shared with the test,
// which may read and change it while the injecting thread runs.
class FakeInputInjector : public InputInjector
{
public:
    struct State
    {
        QStringList lines()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return recorded;
        }
        void clear()
        {
            std::lock_guard<std::mutex> lock(mutex);
            recorded.clear();
        }
        void setKeyDown(int virtualKey, bool down)
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (down)
                held.insert(virtualKey);
            else
                held.remove(virtualKey);
        }
        void setCapsLock(bool on)
        {
            std::lock_guard<std::mutex> lock(mutex);
            capsLock = on;
        }
        int created()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return injectors;
        }

        std::mutex mutex;
        // "mouse x,y flags=0x.. wheel=N" and "key vk=0x.. scan=0x.. flags=0x.." (hexadecimal).
        QStringList recorded;
        QSet<int> held;
        bool capsLock = false;
        // Characters the layout types: the keyForCharacter answer. Others answer -1.
        QHash<QChar, int> layout;
        int injectors = 0;
    };

    // A US-like layout: letters (capitals need Shift), digits and space.
    static void fillUsLayout(State *state)
    {
        for (char c = 'a'; c <= 'z'; ++c) {
            state->layout.insert(QChar(c), c - 'a' + 0x41);
            state->layout.insert(QChar(c - 'a' + 'A'), 0x100 | (c - 'a' + 0x41));
        }
        for (char c = '0'; c <= '9'; ++c)
            state->layout.insert(QChar(c), c);
        state->layout.insert(QChar(' '), 0x20);
    }

    static InputInjectorFactory factory(std::shared_ptr<State> state)
    {
        return [state] { return std::make_unique<FakeInputInjector>(state); };
    }

    explicit FakeInputInjector(std::shared_ptr<State> state) : mvState(std::move(state))
    {
        std::lock_guard<std::mutex> lock(mvState->mutex);
        ++mvState->injectors;
    }

    bool sendMouse(const MouseInput &input) override
    {
        std::lock_guard<std::mutex> lock(mvState->mutex);
        mvState->recorded.append(QStringLiteral("mouse %1,%2 flags=0x%3 wheel=%4")
                                     .arg(input.x)
                                     .arg(input.y)
                                     .arg(input.flags, 0, 16)
                                     .arg(input.wheel));
        return true;
    }
    bool sendKey(const KeyInput &input) override
    {
        std::lock_guard<std::mutex> lock(mvState->mutex);
        mvState->recorded.append(QStringLiteral("key vk=0x%1 scan=0x%2 flags=0x%3")
                                     .arg(input.virtualKey, 0, 16)
                                     .arg(input.scanCode, 0, 16)
                                     .arg(input.flags, 0, 16));
        if (input.flags & InputFlags::cUnicode)
            return true;
        if (input.flags & InputFlags::cKeyUp) {
            mvState->held.remove(input.virtualKey);
        } else {
            mvState->held.insert(input.virtualKey);
            if (input.virtualKey == 0x14)
                mvState->capsLock = !mvState->capsLock;
        }
        return true;
    }
    int keyForCharacter(QChar character) override
    {
        std::lock_guard<std::mutex> lock(mvState->mutex);
        return mvState->layout.value(character, -1);
    }
    // Scan codes are the virtual key plus 0x100, so that a record shows where one was looked up.
    int scanCode(int virtualKey) override { return virtualKey + 0x100; }
    bool isKeyDown(int virtualKey) override
    {
        std::lock_guard<std::mutex> lock(mvState->mutex);
        return mvState->held.contains(virtualKey);
    }
    bool isCapsLockOn() override
    {
        std::lock_guard<std::mutex> lock(mvState->mutex);
        return mvState->capsLock;
    }

private:
    std::shared_ptr<State> mvState;
};

} // namespace platform
