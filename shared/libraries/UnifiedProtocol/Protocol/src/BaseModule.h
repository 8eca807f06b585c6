#pragma once

#include "Capabilities.h"
#include "ErrorCodes.h"
#include "JsonRpcID.h"
#include "Module.h"

#include <json/value.h>

#include <list>
#include <map>
#include <memory>
#include <string>

namespace unifiedprotocol {

enum ShowLogLevel
{
    SHOW_LOG_INFO = 0,
    SHOW_LOG_WARNING = 1,
    SHOW_LOG_ERROR = 2,
};

struct ShowMessageParams
{
    std::string message;
    std::string title;
    ShowLogLevel level = SHOW_LOG_INFO;
};

// The module of the prefix "base": both ends announce their capabilities, agree on the optional
// and extension modules of the session, close modules and ask each other to show messages. The
// engine makes and owns it after a successful connect; the application borrows it.
class BaseModule : public Module
{
public:
    class IncomingShowMessage
    {
    public:
        IncomingShowMessage(const ShowMessageParams &params, BaseModule *module, const JsonRpcID &id)
            : mParams(params), mModule(module), mId(id)
        {
        }
        const ShowMessageParams &getParams() const { return mParams; }
        const JsonRpcID &getId() const { return mId; }

    private:
        ShowMessageParams mParams;
        BaseModule *mModule;
        JsonRpcID mId;
    };

    // A peer's "base.setupModules". Answered at most once; the base module must still exist.
    class IncomingSetupModules
    {
    public:
        IncomingSetupModules(const ModulesSetup &setup, BaseModule *module, const JsonRpcID &id)
            : mSetup(setup), mModule(module), mId(id)
        {
        }
        const ModulesSetup &getSetup() const { return mSetup; }
        // Refuses the set-up; InvalidOperationError when already answered.
        void sendError(ErrorCodes code);
        // Accepts the set-up with "OK" and creates this end's server halves of the agreed modules
        // (modulesCreatedEvent follows); InvalidOperationError when already answered.
        void sendOk();

    private:
        ModulesSetup mSetup;
        BaseModule *mModule;
        JsonRpcID mId;
    };

    class BaseModuleEventListener
    {
    public:
        virtual void showMessageRequestEvent(std::shared_ptr<IncomingShowMessage> request) = 0;
        virtual void showMessageReplyEvent(ReplyStatus status, int context) = 0;
        virtual void capsNotificationEvent(const Capabilities &capabilities) = 0;
        virtual void setupModulesRequestEvent(std::shared_ptr<IncomingSetupModules> request) = 0;
        virtual void setupModulesReplyEvent(ReplyStatus status, int context) = 0;
        virtual void modulesCreatedEvent(std::list<CreatedModule> modules, RoleType role) = 0;
        virtual void closedModulesEvent(const ClosedModules &closed, bool failed) = 0;
        virtual void moduleDestroyedEvent() = 0;
        virtual ~BaseModuleEventListener() = default;
    };

    BaseModule(Platform *platform, Protocol *protocol);
    ~BaseModule() override;

    void setEventListener(BaseModuleEventListener *listener);
    // Announces this end's capabilities; they count only once sent.
    void setCapability(const Capabilities &capabilities);
    // Checks the set-up against both ends' capabilities and requests it; throws before sending.
    void setupModules(const ModulesSetup &setup, int context);

    const Capabilities &getLocalCapabilities() const { return mLocalCapabilities; }
    const Capabilities &getPeerCapabilities() const { return mPeerCapabilities; }

    void sendErrorMessage(ErrorCodes code, const std::string &text, const JsonRpcID &id);
    void parseErrorReply(const JsonRpcMessage &reply, ReplyStatus &status);

    void handleResponse(const std::string &method, const JsonRpcMessage &reply, int context) override;
    void handleMessage(const JsonRpcMessage &message, const char *binary, uint32_t binaryLength) override;
    void handleMessage(const JsonRpcMessage &message) override { handleMessage(message, nullptr, 0); }

    static ShowLogLevel stringToShowLogLevel(const std::string &text, Platform *platform);
    static ModuleType stringToModule(const std::string &text, Platform *platform);
    static RoleType stringToSupportedRoleTypes(const std::string &text, Platform *platform);
    static std::string moduleToString(ModuleType type);
    static std::string supportedRoleTypesToString(RoleType role);

private:
    void handleRequest(const JsonRpcMessage &message);
    void handleNotification(const JsonRpcMessage &message);
    void handleShowMessageRequest(const JsonRpcMessage &message);
    void handleShowMessageReply(const JsonRpcMessage &reply, int context);
    void handleCapsNotification(const JsonRpcMessage &message);
    void handleSetupModulesRequest(const JsonRpcMessage &message);
    void handleSetupModulesReply(const JsonRpcMessage &reply, int context);
    void handleClosedModulesNotification(const JsonRpcMessage &message);
    Json::Value generateCapsNotificationParams(const Capabilities &capabilities);
    void parseCapsNotificationParams(const Json::Value &params, Capabilities &capabilities);
    void validateOptionalModule(ModuleType type);
    void validateExtensionModule(const ExtensionModuleSetup &setup);
    void createModulesAndNotify(const ModulesSetup &setup, RoleType role);
    bool deleteModules(const ClosedModules &closed);
    void sendClosedNotification(const ClosedModules &closed);
    void sendSetupAnswer(const JsonRpcID &id, const ModulesSetup &setup);

    BaseModuleEventListener *mListener = nullptr;
    Capabilities mLocalCapabilities;
    Capabilities mPeerCapabilities;
    std::map<JsonRpcID, ModulesSetup> mPendingSetups;
};

} // namespace unifiedprotocol
