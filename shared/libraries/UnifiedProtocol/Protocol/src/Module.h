#pragma once

#include "ModuleType.h"
#include "Version.h"

#include <cstdint>
#include <string>

namespace unifiedprotocol {

class JsonRpcMessage;
class Platform;
class Protocol;

// Base of every module. The engine routes to a module the methods that begin with its name, and
// hands it the replies to the requests it sent. Platform and protocol are borrowed.
class Module
{
public:
    Module(Platform *platform, Protocol *protocol) : mPlatform(platform), mProtocol(protocol) {}
    virtual ~Module() = default;

    // The reply (type 3 or 4) to a request this module sent; method and context are the request's.
    virtual void handleResponse(const std::string &method, const JsonRpcMessage &reply, int context) = 0;
    // A request or notification for this module with the binary part of its packet.
    virtual void handleMessage(const JsonRpcMessage &message, const char *binary, uint32_t binaryLength) = 0;
    virtual void handleMessage(const JsonRpcMessage &message) = 0;
    // A platform timer registered through the engine with this module as context fired.
    virtual void timerEvent(int timerId) { (void)timerId; }

protected:
    Platform *mPlatform;
    Protocol *mProtocol;
};

// Base of the modules the application defines itself. The application chooses their method prefix
// and owns them; the engine only borrows them.
class ExtensionModule : public Module
{
public:
    ExtensionModule(Platform *platform, Protocol *protocol, const Version &version)
        : Module(platform, protocol), mVersion(version)
    {
    }

    const Version &getVersion() const { return mVersion; }

protected:
    Version mVersion;
};

} // namespace unifiedprotocol
