#pragma once

#include <QString>

// Where the sharing server hands the Base Unit's remote input once it has passed the server's checks
// (control allowed, point inside the capture region): the keyboard and mouse control thread.
class TVKInputSink
{
public:
    virtual ~TVKInputSink() = default;
    virtual void mpSendMouseEvent(bool left, bool middle, bool right, int x, int y, int wheelDelta,
                                  int screenWidth, int screenHeight) = 0;
    virtual void mpSendKeyEvent(int key, int modifiers, const QString &text, bool pressed) = 0;
    virtual void mpSimulateKeyCombination(const QString &combination) = 0;
};
