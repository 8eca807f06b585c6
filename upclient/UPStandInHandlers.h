#pragma once

#include "TVKCursor.h"

#include <QObject>

class UPServer;

namespace unifiedprotocol {
class PointerModuleClient;
class ResourceModuleClient;
} // namespace unifiedprotocol

// Stand-ins for the pointer and resource handlers, which come with the pointer side of the unified
// client. They keep what the session owner passes on and never touch their module. Live on the
// owner's thread.
class UPPointerProtocolHandler : public QObject
{
    Q_OBJECT
public:
    UPPointerProtocolHandler(UPServer *, unifiedprotocol::PointerModuleClient *module) : mvModule(module) {}

    void setPointerState(int x, int y, const TVKCursor &)
    {
        ++mvPointerStates;
        mvLastX = x;
        mvLastY = y;
    }
    void resetSentCursors() { ++mvResets; }

    bool hasModule() const { return mvModule != nullptr; }
    int pointerStates() const { return mvPointerStates; }
    int resets() const { return mvResets; }
    int lastX() const { return mvLastX; }
    int lastY() const { return mvLastY; }

private:
    unifiedprotocol::PointerModuleClient *mvModule;
    int mvPointerStates = 0;
    int mvResets = 0;
    int mvLastX = 0;
    int mvLastY = 0;
};

class UPResourceProtocolHandler : public QObject
{
    Q_OBJECT
public:
    UPResourceProtocolHandler(UPServer *, unifiedprotocol::ResourceModuleClient *module) : mvModule(module) {}

    bool hasModule() const { return mvModule != nullptr; }

private:
    unifiedprotocol::ResourceModuleClient *mvModule;
};
