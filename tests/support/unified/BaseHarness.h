/*
 * Lets a test drive the base module of a connected engine and inspect what it reports. The harness
 * connects the engine, fetches the module and registers the recorder; text passed to receive
 * enters through the engine's channel, and last returns what that channel gives as its latest
 * message. Each callback adds a name to one shared list, which gives the order across kinds, and
 * most also keep their argument for closer checks.
 */
#pragma once

#include "BaseModule.h"
#include "EngineHarness.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

// Records what the base module tells its listener, in order.
struct RecordingBaseListener : unifiedprotocol::BaseModule::BaseModuleEventListener
{
    void showMessageRequestEvent(
        std::shared_ptr<unifiedprotocol::BaseModule::IncomingShowMessage> request) override
    {
        events.push_back("showMessageRequest");
        // Holding the shared pointer keeps the request alive after the callback, so a test can
        // still use it later.
        showRequests.push_back(request);
    }
    void showMessageReplyEvent(unifiedprotocol::ReplyStatus status, int) override
    {
        events.push_back("showMessageReply");
        // Message and setup replies share this list, so the names in events are needed to tell
        // which status belongs to which.
        statuses.push_back(status);
    }
    void capsNotificationEvent(const unifiedprotocol::Capabilities &capabilities) override
    {
        events.push_back("caps");
        // Only the latest capabilities are kept; events shows how many notifications came.
        caps = capabilities;
    }
    void setupModulesRequestEvent(
        std::shared_ptr<unifiedprotocol::BaseModule::IncomingSetupModules> request) override
    {
        events.push_back("setupRequest");
        setupRequests.push_back(request);
    }
    void setupModulesReplyEvent(unifiedprotocol::ReplyStatus status, int) override
    {
        events.push_back("setupReply");
        statuses.push_back(status);
    }
    void modulesCreatedEvent(std::list<unifiedprotocol::CreatedModule> modules,
                             unifiedprotocol::RoleType) override
    {
        events.push_back("created");
        created = modules;
    }
    void closedModulesEvent(const unifiedprotocol::ClosedModules &modules, bool failed) override
    {
        // A failed close differs only in the recorded name; the modules are stored either way.
        events.push_back(failed ? "closedFailed" : "closed");
        closed = modules;
    }
    void moduleDestroyedEvent() override { events.push_back("destroyed"); }

    std::vector<std::string> events;
    std::vector<unifiedprotocol::ReplyStatus> statuses;
    std::vector<std::shared_ptr<unifiedprotocol::BaseModule::IncomingShowMessage>> showRequests;
    std::vector<std::shared_ptr<unifiedprotocol::BaseModule::IncomingSetupModules>> setupRequests;
    unifiedprotocol::Capabilities caps;
    std::list<unifiedprotocol::CreatedModule> created;
    unifiedprotocol::ClosedModules closed;
};

// A connected client engine whose base module reports to `events`.
struct BaseHarness
{
    BaseHarness()
    {
        // The engine is connected before the listener is set, so nothing reported during the
        // connect is recorded.
        engine.toConnected();
        base = engine.protocol.getBaseModule();
        base->setEventListener(&events);
    }
    ~BaseHarness()
    {
        // Members are destroyed in reverse order, so the recorder goes before the engine and must
        // be detached first. The module is asked for anew and checked, as it may be gone by then
        // and the stored pointer would not show it.
        if (engine.protocol.getBaseModule())
            engine.protocol.getBaseModule()->setEventListener(nullptr);
    }
    void receive(const std::string &text) { engine.channel.receive(text); }
    Json::Value last() const { return engine.channel.last(); }

    EngineHarness engine;
    RecordingBaseListener events;
    unifiedprotocol::BaseModule *base = nullptr;
};
